/*
 * Puts cpp-httplib in front of Service: bind() checks the options, sets up a bounded server with
 * its hooks and binds the socket, run() serves on it and stop() ends that. One lambda takes every
 * registered method, copies the request into an HttpRequest, calls Service::handle and copies the
 * answer back. The pre-routing hook and the logger share a per-thread start time to measure a
 * request. bind() must succeed before run(), which needs the server it creates.
 */
#include "server.h"

#include <chrono>
#include <cstdio>
#include <mutex>

#include <httplib.h>

#include "platform/bounded_server.h"
#include "util.h"

namespace corvane::teamd {

namespace {

// Set before routing and cleared by logLine on the same thread. The zero value means no start was
// recorded, as for a request refused before routing, and is logged as 0.0ms.
thread_local std::chrono::steady_clock::time_point tRequestStart{};

// Paths are client-chosen text: keep the log line one printable line.
std::string printable(const std::string& s) {
  // Cuts to 200 bytes and replaces control bytes, so a path "/a", newline, "b" is logged as
  // "/a?b". Bytes from 0x80 up pass, which keeps UTF-8 text readable.
  std::string out;
  for (char ch : s.substr(0, 200)) {
    const auto c = static_cast<unsigned char>(ch);
    out += (c < 0x20 || c == 0x7F) ? '?' : ch;
  }
  return out;
}

void logLine(const httplib::Request& req, const httplib::Response& res) {
  static std::mutex mu;
  double ms = 0;
  if (tRequestStart != std::chrono::steady_clock::time_point{}) {
    ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - tRequestStart).count();
  }
  // Cleared so that the thread's next request does not report this start if it never reaches the
  // pre-routing hook.
  tRequestStart = {};
  const std::string line = formatTime(nowMs()) + " " + printable(req.method) + " " + printable(req.path) + " " +
                           std::to_string(res.status);
  std::lock_guard<std::mutex> lock(mu);
  std::fprintf(stderr, "%s %.1fms\n", line.c_str(), ms);
}

const char* defaultMessage(int status) {
  switch (status) {
    case 400:
      return "请求无效";
    case 404:
      return "接口不存在";
    case 405:
      return "不支持该请求方法";
    case 413:
      return "请求内容过大";
    case 408:
      return "请求发送超时";
    case 414:
      return "请求地址过长";
    case 431:
      return "请求头过大";
    default:
      return status >= 500 ? "服务内部错误，请稍后重试" : "请求失败";
  }
}

}  // namespace

bool isLoopback(const std::string& host) {
  return host == "localhost" || host == "::1" || host.rfind("127.", 0) == 0;
}

HttpServer::HttpServer(Service& service) : service_(service) {}
HttpServer::~HttpServer() = default;

Result<int> HttpServer::bind(const ListenOptions& opts) {
  // Either option alone counts as asking for TLS, so a certificate without its key is refused
  // instead of being served as plain HTTP.
  const bool tls = !opts.tlsCert.empty() || !opts.tlsKey.empty();
  if (tls && (opts.tlsCert.empty() || opts.tlsKey.empty())) {
    return fail(Error::plain("--tls-cert 与 --tls-key 需要同时提供"));
  }
  if (!tls && !isLoopback(opts.host)) {
    return fail(Error::plain("拒绝在非本机地址 " + opts.host + " 上以明文 HTTP 监听；请提供 --tls-cert 和 --tls-key"));
  }
  platform::ServerLimits limits;
  limits.maxBodyBytes = kMaxBody;
  server_ = std::make_unique<platform::BoundedServer>(limits);
  if (tls) {
    if (auto st = server_->useTls(opts.tlsCert, opts.tlsKey); !st) return fail(st.error());
  }

  server_->set_tcp_nodelay(true);
  server_->set_pre_routing_handler([](const httplib::Request&, httplib::Response&) {
    tRequestStart = std::chrono::steady_clock::now();
    return httplib::Server::HandlerResponse::Unhandled;
  });
  server_->set_logger(logLine);
  // Answers the library produces itself (413, 400, ...) get a JSON error body too.
  server_->set_error_handler(httplib::Server::HandlerWithResponse([](const httplib::Request&, httplib::Response& res) {
    // The library also calls this for error statuses set by the handler below, so a body that
    // Service wrote is kept.
    if (res.body.empty()) {
      Json j = Json::object();
      j["error"] = defaultMessage(res.status);
      res.set_content(dumpEscaped(j), "application/json; charset=utf-8");
    }
    return httplib::Server::HandlerResponse::Handled;
  }));
  // Service::handle turns a std::exception into an answer itself; this covers what is thrown
  // around that call, such as while the request is copied.
  server_->set_exception_handler([](const httplib::Request&, httplib::Response& res, std::exception_ptr) {
    res.status = 500;
    res.set_content("{\"error\":\"服务内部错误，请稍后重试\"}", "application/json; charset=utf-8");
  });

  auto handler = [this](const httplib::Request& req, httplib::Response& res) {
    if (server_->bodyTooLarge(req)) {
      res.status = 413;
      res.set_content("{\"error\":\"请求内容过大\"}", "application/json; charset=utf-8");
      return;
    }
    HttpRequest r{req.method, req.path, req.body, req.get_header_value("Authorization"), req.remote_addr};
    HttpAnswer a = service_.handle(r);
    res.status = a.status;
    if (!a.allow.empty()) res.set_header("Allow", a.allow);
    if (a.status != 204) res.set_content(a.body, "application/json; charset=utf-8");
  };
  const std::string any = ".*";
  // The methods share one handler so that Service chooses between 404 and 405. Without a
  // registered handler the library would answer 404 by itself.
  server_->Get(any, handler);
  server_->Post(any, handler);
  server_->Put(any, handler);
  server_->Patch(any, handler);
  server_->Delete(any, handler);
  server_->Options(any, handler);

  // Only SO_REUSEADDR: the library's default also sets SO_REUSEPORT, which
  // would let a second process bind the same address and receive a share of
  // the connections (and their tokens).
  server_->set_socket_options([](socket_t sock) {
    int yes = 1;
    setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  });

  int port = opts.port;
  // Port 0 lets the system choose, and the chosen number is what the caller gets back.
  if (port == 0) {
    port = server_->bind_to_any_port(opts.host);
    if (port < 0) return fail(Error::plain("无法在 " + opts.host + " 上监听"));
  } else if (!server_->bind_to_port(opts.host, port)) {
    return fail(Error::plain("无法在 " + opts.host + ":" + std::to_string(port) + " 上监听"));
  }
  return port;
}

void HttpServer::run() { server_->listen_after_bind(); }

void HttpServer::stop() {
  if (server_) server_->stop();
}

}  // namespace corvane::teamd
