/* The bare engine, as a yardstick for the client's window: one GTK window,
 * one WebKit view, one small page whose script makes one request to the team
 * service's sign-in state path. The window has the client's size by default,
 * so that both draw the same number of pixels.
 *
 *   bare_window SERVICE_URL [WIDTHxHEIGHT]   (e.g. http://127.0.0.1:8088 1280x800)
 */
#include <stdio.h>

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

static const char kPage[] =
    "<!doctype html><html><head><meta charset=\"utf-8\"><title>bare</title></head>"
    "<body><div id=\"out\">…</div><script>"
    "fetch('/api/v1/setup/status').then(r => r.text()).then(t => {"
    "document.getElementById('out').textContent = t; });"
    "</script></body></html>";

int main(int argc, char** argv) {
  gtk_init(&argc, &argv);
  if (argc < 2) {
    g_printerr("usage: bare_window SERVICE_URL [WIDTHxHEIGHT]\n");
    return 2;
  }
  int width = 1586;
  int height = 992;
  if (argc > 2 && sscanf(argv[2], "%dx%d", &width, &height) != 2) {
    g_printerr("bare_window: size must look like 1586x992\n");
    return 2;
  }
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), width, height);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), NULL);
  GtkWidget* view = webkit_web_view_new();
  gtk_container_add(GTK_CONTAINER(window), view);
  gchar* base = g_strconcat(argv[1], "/", NULL);
  webkit_web_view_load_html(WEBKIT_WEB_VIEW(view), kPage, base);
  g_free(base);
  gtk_widget_show_all(window);
  gtk_main();
  return 0;
}
