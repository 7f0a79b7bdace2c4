// corvane-teamd: the team service.
//
//   corvane-teamd --listen 127.0.0.1:8088 --db PATH [--demo] [--tls-cert F --tls-key F]
//
// Prints "listening on <url>" on standard output once the socket is bound
// (port 0 picks a free one); stops cleanly on SIGTERM or SIGINT.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include <pthread.h>

#include "auth.h"
#include "demo.h"
#include "server.h"
#include "service.h"
#include "store.h"

namespace {

using namespace corvane::teamd;

void usage() {
  std::fprintf(stderr,
               "usage: corvane-teamd [--listen HOST:PORT] [--db PATH] [--demo] [--tls-cert FILE --tls-key FILE]\n");
}

std::string defaultDbPath() {
  std::filesystem::path base;
  if (const char* x = std::getenv("XDG_DATA_HOME"); x && *x) {
    base = x;
  } else if (const char* h = std::getenv("HOME"); h && *h) {
    base = std::filesystem::path(h) / ".local" / "share";
  } else {
    base = ".";
  }
  return (base / "corvane-teamd" / "teamd.db").string();
}

bool parseListen(const std::string& v, ListenOptions& o) {
  std::string host;
  std::string port;
  if (!v.empty() && v[0] == '[') {
    auto close = v.find(']');
    if (close == std::string::npos || close + 1 >= v.size() || v[close + 1] != ':') return false;
    host = v.substr(1, close - 1);
    port = v.substr(close + 2);
  } else {
    auto colon = v.rfind(':');
    if (colon == std::string::npos) return false;
    host = v.substr(0, colon);
    port = v.substr(colon + 1);
  }
  if (host.empty() || port.empty() || port.find_first_not_of("0123456789") != std::string::npos ||
      port.size() > 5) {
    return false;
  }
  o.host = host;
  o.port = std::stoi(port);
  return o.port <= 65535;
}

}  // namespace

int main(int argc, char** argv) {
  ListenOptions listen;
  std::string dbPath;
  bool demo = false;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    auto value = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
    if (a == "--listen") {
      const char* v = value();
      if (!v || !parseListen(v, listen)) {
        std::fprintf(stderr, "corvane-teamd: --listen expects HOST:PORT\n");
        return 2;
      }
    } else if (a == "--db") {
      const char* v = value();
      if (!v) return usage(), 2;
      dbPath = v;
    } else if (a == "--demo") {
      demo = true;
    } else if (a == "--tls-cert") {
      const char* v = value();
      if (!v) return usage(), 2;
      listen.tlsCert = v;
    } else if (a == "--tls-key") {
      const char* v = value();
      if (!v) return usage(), 2;
      listen.tlsKey = v;
    } else {
      usage();
      return 2;
    }
  }
  if (dbPath.empty()) dbPath = defaultDbPath();

  // Signals are taken by one watcher thread; block them before any other thread starts.
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGTERM);
  sigaddset(&signals, SIGINT);
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);
  std::signal(SIGPIPE, SIG_IGN);

  if (auto st = initCrypto(); !st) {
    std::fprintf(stderr, "corvane-teamd: %s\n", st.error().text().c_str());
    return 1;
  }
  // Made now rather than at the first sign-in with an unknown name, which
  // would otherwise take measurably longer than later ones.
  if (dummyHash().empty()) {
    std::fprintf(stderr, "corvane-teamd: 无法初始化密码处理\n");
    return 1;
  }
  std::error_code ec;
  const auto parent = std::filesystem::path(dbPath).parent_path();
  if (!parent.empty()) std::filesystem::create_directories(parent, ec);
  auto store = Store::open(dbPath);
  if (!store) {
    std::fprintf(stderr, "corvane-teamd: %s\n", store.error().text().c_str());
    return 1;
  }
  if (demo) {
    if (auto st = seedDemo(**store, stdout); !st) {
      std::fprintf(stderr, "corvane-teamd: %s\n", st.error().text().c_str());
      return 1;
    }
  }

  Service service(std::move(*store));
  HttpServer server(service);
  auto port = server.bind(listen);
  if (!port) {
    std::fprintf(stderr, "corvane-teamd: %s\n", port.error().text().c_str());
    return 1;
  }
  const bool tls = !listen.tlsCert.empty();
  const std::string host = listen.host.find(':') != std::string::npos ? "[" + listen.host + "]" : listen.host;
  std::printf("listening on %s://%s:%d\n", tls ? "https" : "http", host.c_str(), *port);
  std::fflush(stdout);

  std::thread watcher([&] {
    int sig = 0;
    sigwait(&signals, &sig);
    server.stop();
  });
  server.run();
  // run() also returns when the listener fails; make sure the watcher ends.
  pthread_kill(watcher.native_handle(), SIGTERM);
  watcher.join();
  std::fprintf(stderr, "corvane-teamd: stopped\n");
  return 0;
}
