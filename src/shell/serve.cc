#include "shell/serve.h"

#include <arpa/inet.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>

#include <openssl/crypto.h>
#include <openssl/rand.h>

#include <cctype>
#include <charconv>
#include <chrono>
#include <mutex>
#include <thread>

#include <httplib.h>

#include "core/text.h"
#include "platform/bounded_server.h"

namespace corvane::shell {

namespace {

constexpr const char* kTokenHeader = "X-Corvane-Token";
constexpr const char* kJsonType = "application/json; charset=utf-8";
constexpr const char* kHtmlType = "text/html; charset=utf-8";
constexpr std::size_t kMaxBodyBytes = 16u << 20;

constexpr std::string_view kNotBuiltPage =
    "<!doctype html>\n<html lang=\"zh-CN\"><head><meta charset=\"utf-8\">"
    "<title>Corvane</title></head><body>"
    "<p>此程序没有内置界面文件，无法在浏览器中显示界面。</p>"
    "<p>请使用包含界面的构建版本。</p>"
    "</body></html>\n";

Result<std::string> randomToken() {
  unsigned char bytes[32];
  if (RAND_bytes(bytes, sizeof bytes) != 1) {
    return fail(Error::plain("无法生成浏览器外壳的随机令牌"));
  }
  return text::hex(bytes);
}

// Constant-time for equal lengths; the length of the token is no secret.
bool tokenMatches(const std::string& expected, const std::string& given) {
  return given.size() == expected.size() &&
         CRYPTO_memcmp(expected.data(), given.data(), expected.size()) == 0;
}

std::string errorBody(std::string_view text) {
  Json j = Json::object();
  j["ok"] = false;
  j["error"] = std::string(text);
  return dumpEscaped(j);
}

void setCommonHeaders(httplib::Response& res) {
  res.set_header("Cache-Control", "no-store");
  res.set_header("X-Content-Type-Options", "nosniff");
  // The page's own URL carries the token; never pass it on as a referrer.
  res.set_header("Referrer-Policy", "no-referrer");
}

void answerError(httplib::Response& res, int status, std::string_view text) {
  res.status = status;
  setCommonHeaders(res);
  res.set_content(errorBody(text), kJsonType);
}

}  // namespace

Result<ListenAddress> parseListenAddress(std::string_view address) {
  auto refuse = [&](std::string_view why) {
    return fail(Error::plain(std::string(why) + "：" + std::string(address)));
  };
  ListenAddress out;
  std::string_view host = address;
  const auto colon = address.rfind(':');
  if (colon != std::string_view::npos) {
    host = address.substr(0, colon);
    std::string_view portText = address.substr(colon + 1);
    int port = -1;
    auto [end, ec] = std::from_chars(portText.data(), portText.data() + portText.size(), port);
    if (portText.empty() || ec != std::errc() || end != portText.data() + portText.size() ||
        port < 0 || port > 65535) {
      return refuse("监听端口必须是 0 到 65535 之间的数字");
    }
    out.port = port;
  }
  in_addr addr{};
  const std::string hostText(host);
  if (inet_pton(AF_INET, hostText.c_str(), &addr) != 1 ||
      (ntohl(addr.s_addr) >> 24) != 127) {
    return refuse("浏览器外壳只能监听本机回环地址（例如 127.0.0.1:8090）");
  }
  out.host = hostText;
  return out;
}

std::string bridgeScript(const std::vector<std::string>& names) {
  Json list = Json::array();
  for (const auto& n : names) list.push_back(n);
  // The result and error travel as JSON data and are only ever parsed, never
  // evaluated: nothing an operation returns can become script.
  std::string js =
      "(() => {\n"
      "  \"use strict\";\n"
      "  const token = new URLSearchParams(window.location.search).get(\"token\") || \"\";\n"
      "  const names = ";
  js += dumpEscaped(list);
  js +=
      ";\n"
      "  const call = async (name, args) => {\n"
      "    const init = { method: \"POST\", headers: { \"X-Corvane-Token\": token }, cache: \"no-store\" };\n"
      "    if (args.length > 0 && args[0] !== undefined) {\n"
      "      init.headers[\"Content-Type\"] = \"application/json\";\n"
      "      init.body = JSON.stringify(args[0]);\n"
      "    }\n"
      "    let response;\n"
      "    try {\n"
      "      response = await fetch(\"/bridge/\" + encodeURIComponent(name), init);\n"
      "    } catch (err) {\n"
      "      throw \"无法连接本机后端：\" + String(err);\n"
      "    }\n"
      "    let payload;\n"
      "    try {\n"
      "      payload = await response.json();\n"
      "    } catch (err) {\n"
      "      throw \"本机后端的应答无法读取（HTTP \" + response.status + \"）\";\n"
      "    }\n"
      "    if (payload && payload.ok === true) return payload.result;\n"
      "    throw payload && typeof payload.error === \"string\" ? payload.error : \"操作失败，请重试\";\n"
      "  };\n"
      "  const api = {};\n"
      "  for (const name of names) api[name] = (...args) => call(name, args);\n"
      "  Object.defineProperty(window, \"corvane\", { value: Object.freeze(api), writable: false, configurable: false });\n"
      "})();\n";
  return js;
}

std::string injectBridge(std::string_view html) {
  static constexpr std::string_view kTag = "<script src=\"/corvane-bridge.js\"></script>";
  // Find the opening <head> tag (any case, possibly with attributes).
  for (std::size_t i = html.find('<'); i != std::string_view::npos; i = html.find('<', i + 1)) {
    if (html.size() - i < 6) break;
    const char next = html[i + 5];
    if (text::equalFoldAscii(html.substr(i + 1, 4), "head") && (next == '>' || next == ' ' || next == '\t' || next == '\n' ||
                           next == '\r' || next == '/')) {
      const auto close = html.find('>', i);
      if (close == std::string_view::npos) break;
      std::string out;
      out.reserve(html.size() + kTag.size());
      out.append(html.substr(0, close + 1));
      out.append(kTag);
      out.append(html.substr(close + 1));
      return out;
    }
  }
  // No <head>: a script at the very start still runs before anything else.
  std::string out(kTag);
  out.append(html);
  return out;
}

struct BrowserShell::Impl {
  const app::OperationTable* ops = nullptr;
  const EmbeddedAssets* assets = nullptr;
  std::string host;
  int port = 0;
  std::string token;
  std::string expectedHost;    // "127.0.0.1:PORT"
  std::string expectedOrigin;  // "http://127.0.0.1:PORT"
  std::string bridgeJs;
  std::unique_ptr<platform::BoundedServer> server;
  std::thread listener;
  std::mutex stopMu;  // guards `stopped` and the join of `listener`
  bool stopped = false;

  void routes();
  void serveAsset(const std::string& path, httplib::Response& res) const;
};

// The window's policy, except that the page fetches the bridge from its own
// origin: no other origin can be reached, no inline or foreign script runs.
constexpr const char* kPagePolicy =
    "default-src 'self'; script-src 'self'; style-src 'self' 'unsafe-inline'; "
    "img-src 'self' data:; font-src 'self' data:; connect-src 'self'; object-src 'none'; "
    "base-uri 'none'; form-action 'none'; frame-ancestors 'none'";

void BrowserShell::Impl::serveAsset(const std::string& path, httplib::Response& res) const {
  setCommonHeaders(res);
  res.set_header("Content-Security-Policy", kPagePolicy);
  if (path.empty() || path == "index.html") {
    auto index = assets->find("index.html");
    if (!index) {
      res.status = 200;
      res.set_content(std::string(kNotBuiltPage), kHtmlType);
      return;
    }
    res.status = 200;
    res.set_content(injectBridge(index->bytes), std::string(index->contentType));
    return;
  }
  auto file = assets->find(path);
  if (!file) {
    res.status = 404;
    res.set_content("未找到", "text/plain; charset=utf-8");
    return;
  }
  res.status = 200;
  res.set_content(std::string(file->bytes), std::string(file->contentType));
}

void BrowserShell::Impl::routes() {
  // Answers are written as head and body; without this, Nagle and delayed
  // acknowledgements add tens of milliseconds to every call.
  server->set_tcp_nodelay(true);
  // httplib's default also sets SO_REUSEPORT, which would let a second
  // process (ours or another of the same user) bind the same port and take
  // a share of the connections, tokens included. The shell owns its port:
  // only SO_REUSEADDR, so a restart is not blocked by TIME_WAIT.
  server->set_socket_options([](socket_t sock) {
    int yes = 1;
    setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  });

  // Host and Origin are checked for every request, pages included, and the
  // token for every bridge call, before any routing and before any body is
  // read: a page of another origin, one reached through a rebinding host
  // name, or a caller without the token gets nothing and sends nothing. The
  // connection then closes, as the unread body must not be taken for the
  // next request.
  server->set_pre_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
    const bool hostOk = req.get_header_value("Host") == expectedHost;
    const bool originOk =
        !req.has_header("Origin") || req.get_header_value("Origin") == expectedOrigin;
    const bool tokenOk = !req.path.starts_with("/bridge/") || req.method != "POST" ||
                         tokenMatches(token, req.get_header_value(kTokenHeader));
    if (!hostOk || !originOk || !tokenOk) {
      answerError(res, 403, "请求未通过本机校验");
      platform::BoundedServer::closeAfterAnswer(res);
      return httplib::Server::HandlerResponse::Handled;
    }
    return httplib::Server::HandlerResponse::Unhandled;
  });
  // Answers the library or the server's limits produce (400, 408, 413, 431)
  // carry the bridge's error shape.
  server->set_error_handler([](const httplib::Request&, httplib::Response& res) {
    if (res.body.empty()) {
      const char* text = res.status == 413   ? "请求内容过大"
                         : res.status == 431 ? "请求头过大"
                         : res.status == 408 ? "请求发送超时"
                                             : "请求无效";
      setCommonHeaders(res);
      res.set_content(errorBody(text), kJsonType);
    }
    return httplib::Server::HandlerResponse::Handled;
  });

  server->Post(R"(/bridge/(.*))", [this](const httplib::Request& req, httplib::Response& res) {
    if (server->bodyTooLarge(req)) {
      answerError(res, 413, "请求内容过大");
      return;
    }
    const std::string name = req.matches[1];
    if (!ops->contains(name)) {
      answerError(res, 404, app::unknownOperationText(name));
      return;
    }
    auto result = ops->invokeText(name, std::string_view(req.body));
    if (!result) {
      answerError(res, 200, result.error().text());
      return;
    }
    // The result is JSON text already (dumpEscaped's form): placed as it is.
    std::string body;
    body.reserve(result->size() + 24);
    body.append(R"({"ok":true,"result":)").append(*result).append("}");
    res.status = 200;
    setCommonHeaders(res);
    res.set_content(body, kJsonType);
  });
  auto notAllowed = [](const httplib::Request&, httplib::Response& res) {
    res.set_header("Allow", "POST");
    answerError(res, 405, "只接受 POST 请求");
  };
  server->Get(R"(/bridge/.*)", notAllowed);
  server->Put(R"(/bridge/.*)", notAllowed);
  server->Patch(R"(/bridge/.*)", notAllowed);
  server->Delete(R"(/bridge/.*)", notAllowed);
  server->Options(R"(/bridge/.*)", notAllowed);

  server->Get("/corvane-bridge.js", [this](const httplib::Request&, httplib::Response& res) {
    setCommonHeaders(res);
    res.set_content(bridgeJs, "text/javascript; charset=utf-8");
  });
  server->Get(R"(/(.*))", [this](const httplib::Request& req, httplib::Response& res) {
    serveAsset(req.matches[1], res);
  });
}

BrowserShell::BrowserShell(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

BrowserShell::~BrowserShell() { stop(); }

Result<std::unique_ptr<BrowserShell>> BrowserShell::start(const app::OperationTable& ops,
                                                          const ServeOptions& options) {
  auto addr = parseListenAddress(options.address);
  if (!addr) return fail(addr.error());
  auto token = randomToken();
  if (!token) return fail(token.error());

  auto impl = std::make_unique<Impl>();
  impl->ops = &ops;
  impl->assets = options.assets != nullptr ? options.assets : &builtInAssets();
  impl->host = addr->host;
  impl->token = std::move(*token);
  impl->bridgeJs = bridgeScript(ops.names());
  platform::ServerLimits limits;
  limits.maxBodyBytes = kMaxBodyBytes;
  if (options.threads > 0) limits.threads = options.threads;
  impl->server = std::make_unique<platform::BoundedServer>(limits);
  impl->routes();

  int port = addr->port;
  if (port == 0) {
    port = impl->server->bind_to_any_port(addr->host);
  } else if (!impl->server->bind_to_port(addr->host, port)) {
    port = -1;
  }
  if (port <= 0) {
    return fail(Error::plain("浏览器外壳无法监听 " + addr->host + ":" +
                             std::to_string(addr->port) + "（端口可能已被占用）"));
  }
  impl->port = port;
  impl->expectedHost = addr->host + ":" + std::to_string(port);
  impl->expectedOrigin = "http://" + impl->expectedHost;
  Impl* raw = impl.get();
  {
    // The server's threads (the listener and the pool it creates) start with
    // SIGPIPE blocked: a client hanging up mid-answer then yields EPIPE on
    // that write instead of ending the process.
    sigset_t pipe;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    sigset_t previous;
    pthread_sigmask(SIG_BLOCK, &pipe, &previous);
    impl->listener = std::thread([raw] { raw->server->listen_after_bind(); });
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  }
  // stop() is only effective once the loop runs; wait for it so a shell
  // stopped right after start does not keep listening.
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!impl->server->is_running() && std::chrono::steady_clock::now() < giveUp) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return std::unique_ptr<BrowserShell>(new BrowserShell(std::move(impl)));
}

const std::string& BrowserShell::host() const { return impl_->host; }
int BrowserShell::port() const { return impl_->port; }
const std::string& BrowserShell::token() const { return impl_->token; }
std::string BrowserShell::url() const {
  return "http://" + impl_->expectedHost + "/?token=" + impl_->token;
}

void BrowserShell::stop() {
  if (!impl_) return;
  std::lock_guard<std::mutex> lock(impl_->stopMu);
  if (impl_->stopped) return;
  impl_->stopped = true;
  impl_->server->stop();
  if (impl_->listener.joinable()) impl_->listener.join();
}

Status serveUntilSignal(const app::OperationTable& ops, const ServeOptions& options,
                        std::ostream& out, const std::function<void()>& onStop) {
  // Taking the signals synchronously with sigwait keeps all stopping work
  // out of a signal handler; the mask is inherited by the server's threads.
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  sigset_t previous;
  pthread_sigmask(SIG_BLOCK, &signals, &previous);

  auto shell = BrowserShell::start(ops, options);
  if (!shell) {
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    return fail(shell.error());
  }
  out << "CORVANE_SERVE_URL=" << (*shell)->url() << '\n';
  out.flush();

  int sig = 0;
  sigwait(&signals, &sig);
  if (onStop) onStop();
  (*shell)->stop();
  return ok();
}

}  // namespace corvane::shell
