#include "shell/window.h"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "core/json.h"

namespace corvane::shell {
namespace {

constexpr const char* kScheme = "corvane";
constexpr const char* kOrigin = "corvane://app/";
constexpr const char* kHandler = "corvane";
constexpr const char* kContentSecurityPolicy =
    "default-src 'self'; script-src 'self'; style-src 'self' 'unsafe-inline'; "
    "img-src 'self' data:; font-src 'self' data:; connect-src 'none'; object-src 'none'; "
    "base-uri 'none'; form-action 'none'; frame-ancestors 'none'";

// Runs bound operations off the GTK thread. A thread is started only when a
// call arrives and no worker is free, up to `maxThreads`; a window that makes
// few calls at once keeps few threads. Joined when the window has closed,
// after the window context was cancelled, so in-flight requests end promptly.
class WorkerPool {
 public:
  explicit WorkerPool(unsigned maxThreads) : max_(maxThreads) {}
  ~WorkerPool() { stop(); }
  void post(std::function<void()> job) {
    {
      std::lock_guard lock(mu_);
      jobs_.push_back(std::move(job));
      if (!stopping_ && jobs_.size() > idle_ && threads_.size() < max_) {
        threads_.emplace_back([this] { loop(); });
      }
    }
    cv_.notify_one();
  }
  void stop() {
    std::vector<std::thread> threads;
    {
      std::lock_guard lock(mu_);
      stopping_ = true;
      threads.swap(threads_);
    }
    cv_.notify_all();
    for (auto& t : threads) {
      if (t.joinable()) t.join();
    }
  }

 private:
  void loop() {
    std::unique_lock lock(mu_);
    for (;;) {
      ++idle_;
      cv_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
      --idle_;
      if (jobs_.empty()) return;
      std::function<void()> job = std::move(jobs_.front());
      jobs_.pop_front();
      lock.unlock();
      job();
      lock.lock();
    }
  }
  const unsigned max_;
  std::mutex mu_;  // guards jobs_, idle_, stopping_, threads_
  std::condition_variable cv_;
  std::deque<std::function<void()>> jobs_;
  std::size_t idle_ = 0;  // workers waiting for a job
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};

struct Shell {
  const app::OperationTable* operations = nullptr;
  const EmbeddedAssets* assets = nullptr;
  Context ctx = Context::background().withCancel();
  GtkWidget* window = nullptr;
  std::unique_ptr<WorkerPool> pool;
  std::atomic<bool> closed{false};
};

bool developerTools() {
  const char* flag = std::getenv("CORVANE_DEVTOOLS");
  return flag != nullptr && std::string_view(flag) == "1";
}

std::mutex g_quitMu;       // guards g_quitWindow
GtkWidget* g_quitWindow = nullptr;

// A reply travelling back to the GTK thread.
struct PendingReply {
  WebKitScriptMessageReply* reply;
  JSCContext* js;
  std::string text;
};

gboolean deliverReply(gpointer data) {
  auto* p = static_cast<PendingReply*>(data);
  JSCValue* value = jsc_value_new_string(p->js, p->text.c_str());
  webkit_script_message_reply_return_value(p->reply, value);
  g_object_unref(value);
  webkit_script_message_reply_unref(p->reply);
  g_object_unref(p->js);
  delete p;
  return G_SOURCE_REMOVE;
}

// The result arrives as JSON text and is placed into the reply as it is.
std::string replyText(const Result<std::string>& r) {
  if (r) {
    std::string out;
    out.reserve(r->size() + 24);
    out.append(R"({"ok":true,"result":)").append(*r).append("}");
    return out;
  }
  Json out = Json::object();
  out["ok"] = false;
  out["error"] = r.error().text();
  return out.dump(-1, ' ', false, Json::error_handler_t::replace);
}

gboolean onScriptMessage(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                         gpointer data) {
  auto* shell = static_cast<Shell*>(data);
  auto* pending = new PendingReply{webkit_script_message_reply_ref(reply),
                                   JSC_CONTEXT(g_object_ref(jsc_value_get_context(value))), {}};
  std::string message;
  if (jsc_value_is_string(value)) {
    gchar* s = jsc_value_to_string(value);
    message = s;
    g_free(s);
  }
  // Message form: "<operation>\n<argument JSON or empty>".
  const auto nl = message.find('\n');
  std::string op = message.substr(0, nl);
  std::string arg = nl == std::string::npos ? std::string() : message.substr(nl + 1);
  shell->pool->post([shell, pending, op = std::move(op), arg = std::move(arg)] {
    Result<std::string> r = shell->operations->invokeText(op, arg);
    pending->text = replyText(r);
    g_main_context_invoke(nullptr, deliverReply, pending);
  });
  return TRUE;
}

void onSchemeRequest(WebKitURISchemeRequest* request, gpointer data) {
  auto* shell = static_cast<Shell*>(data);
  std::string_view path = webkit_uri_scheme_request_get_path(request);
  while (path.starts_with('/')) path.remove_prefix(1);
  if (path.empty()) path = "index.html";
  std::optional<Asset> asset;
  if (shell->assets != nullptr &&
      std::string_view(webkit_uri_scheme_request_get_uri(request)).starts_with(kOrigin)) {
    asset = shell->assets->find(path);
  }
  if (!asset) {
    GError* error = g_error_new_literal(g_quark_from_static_string("corvane-shell"), 404, "not found");
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
    return;
  }
  GInputStream* stream = g_memory_input_stream_new_from_data(asset->bytes.data(),
                                                             static_cast<gssize>(asset->bytes.size()), nullptr);
  WebKitURISchemeResponse* response =
      webkit_uri_scheme_response_new(stream, static_cast<gint64>(asset->bytes.size()));
  // WebKit expects a bare MIME type here; parameters such as a charset
  // would make the style sheet fail the strict MIME check.
  const std::string contentType(asset->contentType.substr(0, asset->contentType.find(';')));
  webkit_uri_scheme_response_set_content_type(response, contentType.c_str());
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  // The content type is repeated here: replacing the headers would drop it.
  soup_message_headers_append(headers, "Content-Type", contentType.c_str());
  soup_message_headers_append(headers, "Content-Security-Policy", kContentSecurityPolicy);
  soup_message_headers_append(headers, "X-Content-Type-Options", "nosniff");
  soup_message_headers_append(headers, "Cache-Control", "no-store");
  webkit_uri_scheme_response_set_http_headers(response, headers);  // takes ownership
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
}

gboolean onDecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer) {
  switch (type) {
    case WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION: {
      auto* nav = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
      WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(nav);
      WebKitURIRequest* req = webkit_navigation_action_get_request(action);
      const char* uri = webkit_uri_request_get_uri(req);
      if (uri != nullptr && std::string_view(uri).starts_with(kOrigin)) {
        webkit_policy_decision_use(decision);
      } else {
        webkit_policy_decision_ignore(decision);
      }
      return TRUE;
    }
    case WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION:
      webkit_policy_decision_ignore(decision);
      return TRUE;
    default:
      return FALSE;
  }
}

// The page's alert and confirmation questions as the window's own dialog:
// titled "Corvane", Chinese buttons, "确定" focused (WebKit's built-in one
// names the page's address and speaks English).
gboolean onScriptDialog(WebKitWebView* view, WebKitScriptDialog* dialog, gpointer) {
  const WebKitScriptDialogType type = webkit_script_dialog_get_dialog_type(dialog);
  const bool confirm = type == WEBKIT_SCRIPT_DIALOG_CONFIRM;
  if (!confirm && type != WEBKIT_SCRIPT_DIALOG_ALERT) return FALSE;
  GtkWidget* top = gtk_widget_get_toplevel(GTK_WIDGET(view));
  GtkWidget* box = gtk_message_dialog_new(gtk_widget_is_toplevel(top) ? GTK_WINDOW(top) : nullptr,
                                          static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
                                          confirm ? GTK_MESSAGE_QUESTION : GTK_MESSAGE_INFO, GTK_BUTTONS_NONE, "%s",
                                          webkit_script_dialog_get_message(dialog));
  gtk_window_set_title(GTK_WINDOW(box), "Corvane");
  gtk_window_set_position(GTK_WINDOW(box), GTK_WIN_POS_CENTER_ON_PARENT);
  if (confirm) gtk_dialog_add_button(GTK_DIALOG(box), "取消", GTK_RESPONSE_CANCEL);
  GtkWidget* ok = gtk_dialog_add_button(GTK_DIALOG(box), "确定", GTK_RESPONSE_OK);
  gtk_dialog_set_default_response(GTK_DIALOG(box), GTK_RESPONSE_OK);
  gtk_widget_grab_focus(ok);
  // Held across the run: closing the window meanwhile destroys the dialog with it.
  g_object_ref(box);
  const int response = gtk_dialog_run(GTK_DIALOG(box));
  gtk_widget_destroy(box);
  g_object_unref(box);
  if (confirm) webkit_script_dialog_confirm_set_confirmed(dialog, response == GTK_RESPONSE_OK);
  return TRUE;
}

gboolean onContextMenu(WebKitWebView*, WebKitContextMenu*, GdkEvent*, WebKitHitTestResult*, gpointer) {
  return TRUE;  // no context menu
}

void onDestroy(GtkWidget*, gpointer data) {
  auto* shell = static_cast<Shell*>(data);
  {
    std::lock_guard lock(g_quitMu);
    g_quitWindow = nullptr;
  }
  shell->closed = true;
  shell->ctx.cancel();
  gtk_main_quit();
}

gboolean closeWindow(gpointer) {
  std::lock_guard lock(g_quitMu);
  if (g_quitWindow != nullptr) gtk_window_close(GTK_WINDOW(g_quitWindow));
  return G_SOURCE_REMOVE;
}

}  // namespace

std::string windowBridgeScript(const std::vector<std::string>& operationNames) {
  Json names = Json::array();
  for (const auto& n : operationNames) names.push_back(n);
  // The names are data (a JSON array), so no operation name can become code.
  std::string script = "(() => {\n  const names = ";
  script += dumpEscaped(names);
  script += R"JS(;
  const handler = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.corvane;
  const call = (op, args) => {
    if (!handler) return Promise.reject('bridge unavailable');
    let text = '';
    try {
      text = args.length === 0 || args[0] === undefined ? '' : JSON.stringify(args[0]);
    } catch (e) {
      return Promise.reject(String(e && e.message ? e.message : e));
    }
    return handler.postMessage(op + '\n' + text).then(
      (reply) => {
        const r = JSON.parse(reply);
        if (r.ok) return r.result;
        throw r.error;
      },
      (e) => { throw String(e && e.message ? e.message : e); });
  };
  const api = {};
  for (const name of names) api[name] = (...args) => call(name, args);
  Object.defineProperty(window, 'corvane', { value: Object.freeze(api), writable: false, configurable: false });
})();
)JS";
  return script;
}

void requestQuit() { g_idle_add(closeWindow, nullptr); }


namespace {

constexpr const char* kStartPage = "corvane://app/index.html";

// The web context: the app scheme, registered as secure and CORS-enabled,
// and a cache model for one local document.
WebKitWebContext* configureWebContext(Shell& shell) {
  WebKitWebContext* web = webkit_web_context_get_default();
  webkit_web_context_set_cache_model(web, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
  webkit_web_context_register_uri_scheme(web, kScheme, onSchemeRequest, &shell, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(web);
  webkit_security_manager_register_uri_scheme_as_secure(security, kScheme);
  // The page loads its module script with the crossorigin attribute.
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, kScheme);
  return web;
}

// The bridge: the message handler that receives calls, and the user script
// that defines `window.corvane` before any script of the page runs.
WebKitUserContentManager* makeBridge(Shell& shell) {
  WebKitUserContentManager* content = webkit_user_content_manager_new();
  g_signal_connect(content, "script-message-with-reply-received::corvane", G_CALLBACK(onScriptMessage), &shell);
  webkit_user_content_manager_register_script_message_handler_with_reply(content, kHandler, nullptr);
  const std::string script = windowBridgeScript(shell.operations->names());
  WebKitUserScript* userScript =
      webkit_user_script_new(script.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(content, userScript);
  webkit_user_script_unref(userScript);
  // With developer tools on, CORVANE_DEVTOOLS_SCRIPT may name a script run
  // after the page loaded (measurements and experiments in the real window).
  const char* extraScript = std::getenv("CORVANE_DEVTOOLS_SCRIPT");
  if (developerTools() && extraScript != nullptr) {
    gchar* text = nullptr;
    if (g_file_get_contents(extraScript, &text, nullptr, nullptr)) {
      WebKitUserScript* extra = webkit_user_script_new(text, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                       WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_END, nullptr, nullptr);
      webkit_user_content_manager_add_script(content, extra);
      webkit_user_script_unref(extra);
      g_free(text);
    }
  }
  return content;
}

// The web view: its settings, the background shown before the interface
// paints, the navigation and context-menu policies and the page's dialogs.
GtkWidget* makeWebView(WebKitWebContext* web, WebKitUserContentManager* content, const WindowOptions& options) {
  GtkWidget* view = GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", web, "user-content-manager",
                                            content, nullptr));
  WebKitSettings* settings = webkit_web_view_get_settings(WEBKIT_WEB_VIEW(view));
  const bool debugging = developerTools();
  webkit_settings_set_enable_developer_extras(settings, debugging);
  webkit_settings_set_enable_write_console_messages_to_stdout(settings, debugging);
  webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
  const GdkRGBA bg{options.background[0] / 255.0, options.background[1] / 255.0, options.background[2] / 255.0,
                   options.background[3] / 255.0};
  webkit_web_view_set_background_color(WEBKIT_WEB_VIEW(view), &bg);
  g_signal_connect(view, "decide-policy", G_CALLBACK(onDecidePolicy), nullptr);
  g_signal_connect(view, "context-menu", G_CALLBACK(onContextMenu), nullptr);
  g_signal_connect(view, "script-dialog", G_CALLBACK(onScriptDialog), nullptr);
  return view;
}

// The top-level window around the view: title, sizes, background, and the
// destroy handler that ends the window context and the main loop.
GtkWidget* makeWindow(Shell& shell, const WindowOptions& options, GtkWidget* view) {
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  shell.window = window;
  gtk_window_set_title(GTK_WINDOW(window), options.title.c_str());
  gtk_window_set_default_size(GTK_WINDOW(window), options.width, options.height);
  gtk_window_set_resizable(GTK_WINDOW(window), TRUE);
  GdkGeometry hints{};
  hints.min_width = options.minWidth;
  hints.min_height = options.minHeight;
  gtk_window_set_geometry_hints(GTK_WINDOW(window), nullptr, &hints, GDK_HINT_MIN_SIZE);
  GtkCssProvider* css = gtk_css_provider_new();
  char cssText[96];
  std::snprintf(cssText, sizeof cssText, "window { background-color: #%02X%02X%02X; }", options.background[0],
                options.background[1], options.background[2]);
  gtk_css_provider_load_from_data(css, cssText, -1, nullptr);
  gtk_style_context_add_provider(gtk_widget_get_style_context(window), GTK_STYLE_PROVIDER(css),
                                 GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  g_object_unref(css);
  gtk_container_add(GTK_CONTAINER(window), view);
  g_signal_connect(window, "destroy", G_CALLBACK(onDestroy), &shell);
  {
    std::lock_guard lock(g_quitMu);
    g_quitWindow = window;
  }
  return window;
}

// After the main loop ended (the window is destroyed, its context
// cancelled): running calls finish, replies they queued are dropped, then
// the shut-down hook runs.
void closeDown(Shell& shell, WebKitUserContentManager* content, const WindowOptions& options) {
  shell.pool->stop();
  // Replies queued by the last workers refer to a view that no longer exists.
  while (g_main_context_pending(nullptr)) g_main_context_iteration(nullptr, FALSE);
  g_object_unref(content);
  if (options.onShutdown) options.onShutdown(shell.ctx);
}

}  // namespace

Status runWindow(const WindowOptions& options, const app::OperationTable& operations) {
  if (!gtk_init_check(nullptr, nullptr)) {
    return fail(Error::plain("无法启动窗口：没有可用的图形显示（DISPLAY 未设置或无法连接）"));
  }
  Shell shell;
  shell.operations = &operations;
  shell.assets = options.assets;
  // Calls may each wait up to a service time limit; enough workers that a
  // slow call does not hold back the screen's other requests.
  shell.pool = std::make_unique<WorkerPool>(16);

  WebKitWebContext* web = configureWebContext(shell);
  WebKitUserContentManager* content = makeBridge(shell);
  GtkWidget* view = makeWebView(web, content, options);
  GtkWidget* window = makeWindow(shell, options, view);
  // The web process starts and the page begins to load before the back
  // end's set-up, which runs meanwhile. No call can reach an operation
  // before that set-up has finished: calls are dispatched by the main loop,
  // which starts after it.
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), kStartPage);
  gtk_widget_show_all(window);
  if (options.onStartup) options.onStartup(shell.ctx);
  gtk_main();

  closeDown(shell, content, options);
  return ok();
}

}  // namespace corvane::shell
