#include "platform/http.h"

#include <arpa/inet.h>
#include <curl/curl.h>
#include <netinet/in.h>
#include <openssl/ssl.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "core/text.h"

namespace corvane::platform {
namespace {

// libcurl's global state is set up once per process and never torn down:
// clients may live until exit.
CURLcode globalInit() {
  static std::once_flag once;
  static CURLcode result = CURLE_OK;
  std::call_once(once, [] { result = curl_global_init(CURL_GLOBAL_DEFAULT); });
  return result;
}

// One easy handle run through its own multi handle. The multi handle owns the
// connection and DNS caches, so a session handed back to the pool keeps its
// open connections for the next request. Running through the multi interface
// lets the transfer loop wake every few milliseconds to observe the Context.
struct Session {
  CURLM* multi = nullptr;
  CURL* easy = nullptr;

  Session() : multi(curl_multi_init()), easy(curl_easy_init()) {}
  ~Session() {
    if (easy != nullptr) curl_easy_cleanup(easy);
    if (multi != nullptr) curl_multi_cleanup(multi);
  }
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;
};

constexpr std::size_t kMaxIdleSessions = 8;
constexpr long kContextPollMs = 50;

bool isTokenChar(char c) {
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
  return std::strchr("!#$%&'*+-.^_`|~", c) != nullptr && c != '\0';
}

bool isToken(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), isTokenChar);
}

bool isSafeHeaderValue(std::string_view s) {
  return s.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos;
}

std::string_view trimOws(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n')) {
    s.remove_suffix(1);
  }
  return s;
}

class HeaderList {
 public:
  HeaderList() = default;
  ~HeaderList() { curl_slist_free_all(list_); }
  HeaderList(const HeaderList&) = delete;
  HeaderList& operator=(const HeaderList&) = delete;

  bool add(const std::string& line) {
    curl_slist* next = curl_slist_append(list_, line.c_str());
    if (next == nullptr) return false;
    list_ = next;
    return true;
  }
  curl_slist* get() const { return list_; }

 private:
  curl_slist* list_ = nullptr;
};

class UrlHandle {
 public:
  UrlHandle() : h_(curl_url()) {}
  ~UrlHandle() { curl_url_cleanup(h_); }
  UrlHandle(const UrlHandle&) = delete;
  UrlHandle& operator=(const UrlHandle&) = delete;
  CURLU* get() const { return h_; }

 private:
  CURLU* h_;
};

// What one transfer collects through libcurl's callbacks.
struct Transfer {
  const Context* ctx = nullptr;
  const HttpOptions* options = nullptr;
  const ChunkSink* sink = nullptr;
  HttpResponse response;
  int headStatus = 0;      // status line of the head being read
  bool headDone = false;   // a final (non-1xx) head has been read completely
  bool cut = false;        // a non-2xx body reached errorBodyLimit
  bool sinkStopped = false;
  bool socketOpened = false;  // the name was resolved and a connection begun
  bool tlsAlert = false;      // a fatal TLS alert was received or sent

  bool success() const { return response.status >= 200 && response.status <= 299; }
};

size_t onHeader(char* data, size_t size, size_t count, void* userdata) {
  auto* t = static_cast<Transfer*>(userdata);
  const size_t n = size * count;
  std::string_view line = trimOws(std::string_view(data, n));
  if (line.starts_with("HTTP/")) {
    // A new head (an interim 1xx head may come before the final one).
    t->response.headers.clear();
    t->headDone = false;
    t->headStatus = 0;
    const size_t sp = line.find(' ');
    if (sp != std::string_view::npos) {
      std::string_view rest = line.substr(sp + 1);
      int status = 0;
      for (size_t i = 0; i < rest.size() && i < 3 && rest[i] >= '0' && rest[i] <= '9'; ++i) {
        status = status * 10 + (rest[i] - '0');
      }
      t->headStatus = status;
    }
  } else if (line.empty()) {
    if (t->headStatus >= 200) {
      t->headDone = true;
      t->response.status = t->headStatus;
    }
  } else if (const size_t colon = line.find(':'); colon != std::string_view::npos) {
    t->response.headers.emplace_back(std::string(line.substr(0, colon)),
                                     std::string(trimOws(line.substr(colon + 1))));
  }
  return n;
}

size_t onBody(char* data, size_t size, size_t count, void* userdata) {
  auto* t = static_cast<Transfer*>(userdata);
  const size_t n = size * count;
  if (t->success()) {
    if (t->sink != nullptr) {
      if (!(*t->sink)(std::string_view(data, n))) {
        t->sinkStopped = true;
        return 0;  // aborts the transfer
      }
      return n;
    }
    t->response.body.append(data, n);
    return n;
  }
  // A refusal's body is only read up to the limit; past it the transfer is
  // stopped so a huge error page costs neither memory nor time.
  const size_t limit = t->options->errorBodyLimit;
  const size_t room = limit > t->response.body.size() ? limit - t->response.body.size() : 0;
  if (n <= room) {
    t->response.body.append(data, n);
    return n;
  }
  t->response.body.append(data, room);
  t->cut = true;
  return 0;
}

int onSocketOptions(void* userdata, curl_socket_t, curlsocktype) {
  static_cast<Transfer*>(userdata)->socketOpened = true;
  return CURL_SOCKOPT_OK;
}

// The transfer running on this thread; the TLS layer reports alerts from
// inside libcurl's calls on the same thread. A connection kept for reuse
// keeps its callback but sees only the transfer then running.
thread_local Transfer* currentTransfer = nullptr;

class CurrentTransfer {
 public:
  explicit CurrentTransfer(Transfer* t) { currentTransfer = t; }
  ~CurrentTransfer() { currentTransfer = nullptr; }
  CurrentTransfer(const CurrentTransfer&) = delete;
  CurrentTransfer& operator=(const CurrentTransfer&) = delete;
};

void onTlsInfo(const SSL*, int where, int value) {
  if ((where & SSL_CB_ALERT) == 0 || currentTransfer == nullptr) return;
  // value: level in the high byte, description in the low one. A closing
  // notice is the peer's orderly goodbye, not a failure.
  const int level = (value >> 8) & 0xff;
  const int description = value & 0xff;
  if (level == SSL3_AL_FATAL && description != SSL_AD_CLOSE_NOTIFY) currentTransfer->tlsAlert = true;
}

CURLcode onSslContext(CURL*, void* sslContext, void*) {
  SSL_CTX_set_info_callback(static_cast<SSL_CTX*>(sslContext), onTlsInfo);
  return CURLE_OK;
}

// The OS error a failed transfer reports only in libcurl's message: "...,
// errno N" after a TLS read or write, or the system's text for the error
// after a failed TLS handshake. 0 when none is named.
int osErrorInMessage(std::string_view text) {
  if (const auto at = text.rfind("errno "); at != std::string_view::npos) {
    const int n = std::atoi(std::string(text.substr(at + 6)).c_str());
    if (n > 0) return n;
  }
  for (int candidate : {ECONNRESET, ECONNABORTED, EPIPE, ECONNREFUSED, ENETUNREACH, EHOSTUNREACH,
                        ETIMEDOUT}) {
    char buf[256];
    const char* name = strerror_r(candidate, buf, sizeof buf);
    if (name != nullptr && *name != '\0' && text.find(name) != std::string_view::npos) return candidate;
  }
  return 0;
}

bool systemCallFailure(CURLcode result) {
  switch (result) {
    case CURLE_COULDNT_CONNECT:
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_OPERATION_TIMEDOUT:
      return true;
    default:
      return false;
  }
}

int onProgress(void* userdata, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  auto* t = static_cast<Transfer*>(userdata);
  return t->ctx->done() ? 1 : 0;
}

Error badRequest(std::string_view id, std::string text) {
  return Error::plain(std::move(text)).withId(std::string(id));
}

// True for "localhost" and the IPv4 and IPv6 loopback addresses, as libcurl
// writes the host of a parsed URL (IPv6 in brackets).
bool isLoopbackHost(std::string_view host) {
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') {
    host = host.substr(1, host.size() - 2);
  }
  if (text::equalFoldAscii(host, "localhost") || text::equalFoldAscii(host, "localhost.")) return true;
  const std::string h(host);
  in_addr a4{};
  if (inet_pton(AF_INET, h.c_str(), &a4) == 1) return (ntohl(a4.s_addr) >> 24) == 127;
  in6_addr a6{};
  if (inet_pton(AF_INET6, h.c_str(), &a6) == 1) {
    return IN6_IS_ADDR_LOOPBACK(&a6) || (IN6_IS_ADDR_V4MAPPED(&a6) && a6.s6_addr[12] == 127);
  }
  return false;
}

// Checks that `url` is an absolute http(s) URL libcurl can use; sets
// `loopback` when its host is this machine.
std::optional<Error> checkURL(const std::string& url, bool& loopback) {
  UrlHandle u;
  if (u.get() == nullptr) return Error::plain("http: out of memory");
  const CURLUcode rc = curl_url_set(u.get(), CURLUPART_URL, url.c_str(), 0);
  if (rc != CURLUE_OK) {
    return badRequest(kErrBadRequestURL,
                      "parse \"" + url + "\": " + curl_url_strerror(rc));
  }
  char* scheme = nullptr;
  if (curl_url_get(u.get(), CURLUPART_SCHEME, &scheme, 0) != CURLUE_OK) {
    return badRequest(kErrBadRequestURL, "parse \"" + url + "\": missing scheme");
  }
  const std::string s = scheme;
  curl_free(scheme);
  if (s != "http" && s != "https") {
    return badRequest(kErrBadRequestURL, "unsupported protocol scheme \"" + s + "\"");
  }
  char* host = nullptr;
  loopback = false;
  if (curl_url_get(u.get(), CURLUPART_HOST, &host, 0) == CURLUE_OK) {
    loopback = isLoopbackHost(host);
    curl_free(host);
  }
  return std::nullopt;
}

// Checks what can be checked before anything is sent: the method, the URL
// (setting `loopback` when its host is this machine) and every header, which
// go into `headers` as libcurl wants them.
std::optional<Error> prepareRequest(const HttpRequest& request, bool& loopback, HeaderList& headers) {
  if (!isToken(request.method)) {
    return badRequest(kErrBadRequest, "net/http: invalid method \"" + request.method + "\"");
  }
  if (auto err = checkURL(request.url, loopback)) return err;
  bool hasAccept = false;
  bool hasContentType = false;
  bool hasExpect = false;
  for (const auto& [name, value] : request.headers) {
    if (!isToken(name)) {
      return badRequest(kErrBadRequest, "net/http: invalid header field name \"" + name + "\"");
    }
    if (!isSafeHeaderValue(value)) {
      return badRequest(kErrBadRequest, "net/http: invalid header field value for \"" + name + "\"");
    }
    hasAccept = hasAccept || text::equalFoldAscii(name, "Accept");
    hasContentType = hasContentType || text::equalFoldAscii(name, "Content-Type");
    hasExpect = hasExpect || text::equalFoldAscii(name, "Expect");
    // "Name;" is libcurl's way of sending a header with an empty value.
    if (!headers.add(value.empty() ? name + ";" : name + ": " + value)) {
      return Error::plain("http: out of memory");
    }
  }
  // Suppress what libcurl would add on its own: the request carries exactly
  // the headers given (plus Host and, with a body, Content-Length).
  if ((!hasAccept && !headers.add("Accept:")) || (!hasExpect && !headers.add("Expect:")) ||
      (!hasContentType && !headers.add("Content-Type:"))) {
    return Error::plain("http: out of memory");
  }
  return std::nullopt;
}

// How long the whole exchange may take: our own limit or the caller's
// deadline, whichever is nearer (zero: no limit).
struct TimeLimit {
  std::chrono::milliseconds limit{0};
  bool deadlineBinds = false;  // the caller's deadline is the nearer one
};

Result<TimeLimit> timeLimit(const Context& ctx, std::chrono::milliseconds own) {
  if (auto err = ctx.err()) return fail(*err);
  TimeLimit t{own, false};
  if (auto deadline = ctx.deadline()) {
    const auto remaining = std::chrono::ceil<std::chrono::milliseconds>(*deadline - Context::Clock::now());
    if (remaining.count() <= 0) return fail(deadlineExceededError());
    if (own.count() <= 0 || remaining < own) t = {remaining, true};
  }
  return t;
}

void setMethodAndBody(CURL* e, const HttpRequest& request) {
  const std::string& method = request.method;
  const bool bodyMethod = method == "POST" || method == "PUT" || method == "PATCH";
  if (request.body || bodyMethod) {
    // POSTFIELDS with an explicit size: binary-safe, and an empty body still
    // sends "Content-Length: 0".
    static const char kEmpty[] = "";
    const char* data = request.body ? request.body->data() : kEmpty;
    const curl_off_t size = request.body ? static_cast<curl_off_t>(request.body->size()) : 0;
    curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, size);
    curl_easy_setopt(e, CURLOPT_POSTFIELDS, data);
    if (method != "POST") curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, method.c_str());
  } else if (method == "HEAD") {
    curl_easy_setopt(e, CURLOPT_NOBODY, 1L);
  } else {
    curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);
    if (method != "GET") curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, method.c_str());
  }
}

// Sets a freshly reset handle up for one request; `t` and `errbuf` receive
// what the transfer reports and must outlive it.
void setUpHandle(CURL* e, const HttpRequest& request, const HeaderList& headers, const HttpOptions& options,
                 std::chrono::milliseconds limit, bool loopback, Transfer& t, char* errbuf) {
  curl_easy_setopt(e, CURLOPT_URL, request.url.c_str());
  curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(e, CURLOPT_HTTPHEADER, headers.get());
  curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, onHeader);
  curl_easy_setopt(e, CURLOPT_HEADERDATA, &t);
  curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, onBody);
  curl_easy_setopt(e, CURLOPT_WRITEDATA, &t);
  curl_easy_setopt(e, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(e, CURLOPT_XFERINFOFUNCTION, onProgress);
  curl_easy_setopt(e, CURLOPT_XFERINFODATA, &t);
  curl_easy_setopt(e, CURLOPT_ERRORBUFFER, errbuf);
  curl_easy_setopt(e, CURLOPT_SOCKOPTFUNCTION, onSocketOptions);
  curl_easy_setopt(e, CURLOPT_SOCKOPTDATA, &t);
  curl_easy_setopt(e, CURLOPT_SSL_CTX_FUNCTION, onSslContext);
  if (limit.count() > 0) curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, static_cast<long>(limit.count()));
  if (!options.caFile.empty()) curl_easy_setopt(e, CURLOPT_CAINFO, options.caFile.c_str());
  // A request to this machine never leaves it: an environment proxy would
  // otherwise receive passwords and tokens sent in clear text to a local
  // service. Other hosts keep the platform's proxy settings.
  if (loopback) curl_easy_setopt(e, CURLOPT_PROXY, "");
  setMethodAndBody(e, request);
}

// How a transfer ended, read from the handle before it goes back to the pool.
struct Ending {
  CURLcode result = CURLE_OK;
  long osErrno = 0;
  curl_off_t pretransfer = 0;  // time to the start of the transfer; 0: none began
};

// Runs the handle, already added to the session's multi handle, until it
// ends or the Context is done, then takes it out again.
Ending runTransfer(Session& session, const Context& ctx) {
  CURL* e = session.easy;
  Ending end;
  for (;;) {
    int running = 0;
    if (curl_multi_perform(session.multi, &running) != CURLM_OK) {
      end.result = CURLE_FAILED_INIT;
      break;
    }
    if (running == 0) {
      int queued = 0;
      end.result = CURLE_FAILED_INIT;
      while (CURLMsg* msg = curl_multi_info_read(session.multi, &queued)) {
        if (msg->msg == CURLMSG_DONE && msg->easy_handle == e) end.result = msg->data.result;
      }
      break;
    }
    if (ctx.done()) {
      end.result = CURLE_ABORTED_BY_CALLBACK;
      break;
    }
    curl_multi_poll(session.multi, nullptr, 0, kContextPollMs, nullptr);
  }
  curl_easy_getinfo(e, CURLINFO_OS_ERRNO, &end.osErrno);
  curl_easy_getinfo(e, CURLINFO_PRETRANSFER_TIME_T, &end.pretransfer);
  curl_multi_remove_handle(session.multi, e);
  return end;
}

// The error for a transfer that failed, with its libcurl code and system
// error, and the identity of where it went wrong.
Error transferError(const Transfer& t, const Ending& end, const Context& ctx, bool deadlineBinds,
                    const char* errbuf) {
  std::string text = "curl: (" + std::to_string(static_cast<int>(end.result)) + ") " +
                     (errbuf[0] != '\0' ? std::string(errbuf) : curl_easy_strerror(end.result));
  std::optional<Error> ctxErr = ctx.err();
  if (!ctxErr && end.result == CURLE_OPERATION_TIMEDOUT && deadlineBinds) {
    // The limit that ran out was the caller's deadline; libcurl's clock may
    // be a hair ahead of ours.
    ctxErr = deadlineExceededError();
  }
  // libcurl keeps a handle's last system error across transfers and sets it
  // only where a system call failed, so a pooled handle may still hold an
  // earlier transfer's; an error that no system call raised carries none.
  long osErrno = systemCallFailure(end.result) ? end.osErrno : 0;
  if (osErrno == 0) osErrno = osErrorInMessage(text);
  Error err = ctxErr ? Error::wrap(std::move(text), *ctxErr) : Error::plain(std::move(text));
  err.withTransport(static_cast<int>(end.result), static_cast<int>(osErrno));
  // Where it went wrong matters more than libcurl's code: a time-out before
  // any connection was begun (none reused either) is the name lookup's, and
  // a TLS alert makes a broken read a TLS failure, not a lost connection.
  if (end.result == CURLE_OPERATION_TIMEDOUT && !t.socketOpened && end.pretransfer == 0) {
    err.withId(std::string(kErrNameLookup));
  } else if (t.tlsAlert) {
    err.withId(std::string(kErrTlsAlert));
  }
  return err;
}

// What the caller gets: the answer (with a body error when only the body
// failed) or the transfer's error.
Result<HttpResponse> outcome(Transfer& t, const Ending& end, const Context& ctx, bool deadlineBinds,
                             const char* errbuf) {
  HttpResponse& response = t.response;
  if (end.result == CURLE_OK || (end.result == CURLE_WRITE_ERROR && t.cut)) {
    if (!t.headDone) {
      // Nothing but interim heads: treat as an interrupted exchange.
      return fail(Error::plain("http: server closed the connection without a response")
                      .withTransport(CURLE_GOT_NOTHING, 0));
    }
    return std::move(response);
  }
  if (end.result == CURLE_WRITE_ERROR && t.sinkStopped) {
    response.bodyError = badRequest(kErrReceiverStopped, "http: the receiver stopped reading the body");
    return std::move(response);
  }
  Error err = transferError(t, end, ctx, deadlineBinds, errbuf);
  if (t.headDone) {
    response.bodyError = std::move(err);
    return std::move(response);
  }
  return fail(std::move(err));
}

}  // namespace

struct HttpClient::Pool {
  std::mutex mu;
  std::vector<std::unique_ptr<Session>> idle;  // guarded by mu

  std::unique_ptr<Session> acquire() {
    {
      std::lock_guard<std::mutex> lock(mu);
      if (!idle.empty()) {
        auto s = std::move(idle.back());
        idle.pop_back();
        return s;
      }
    }
    auto s = std::make_unique<Session>();
    if (s->multi == nullptr || s->easy == nullptr) return nullptr;
    return s;
  }

  void release(std::unique_ptr<Session> s) {
    std::lock_guard<std::mutex> lock(mu);
    if (idle.size() < kMaxIdleSessions) idle.push_back(std::move(s));
  }
};

HttpClient::HttpClient(HttpOptions options)
    : options_(std::move(options)), pool_(std::make_unique<Pool>()) {
  globalInit();
}

HttpClient::~HttpClient() = default;

Result<HttpResponse> HttpClient::send(const Context& ctx, const HttpRequest& request) const {
  return perform(ctx, request, nullptr);
}

Result<HttpResponse> HttpClient::send(const Context& ctx, const HttpRequest& request,
                                      const ChunkSink& onChunk) const {
  return perform(ctx, request, &onChunk);
}

Result<HttpResponse> HttpClient::perform(const Context& ctx, const HttpRequest& request,
                                         const ChunkSink* onChunk) const {
  if (globalInit() != CURLE_OK) return fail(Error::plain("http: libcurl could not be initialised"));

  // Everything that can be checked before sending is checked first.
  bool loopback = false;
  HeaderList headers;
  if (auto err = prepareRequest(request, loopback, headers)) return fail(*err);
  auto limit = timeLimit(ctx, options_.timeout);
  if (!limit) return fail(limit.error());

  std::unique_ptr<Session> session = pool_->acquire();
  if (!session) return fail(Error::plain("http: out of memory"));
  curl_easy_reset(session->easy);
  Transfer t;
  t.ctx = &ctx;
  t.options = &options_;
  t.sink = onChunk;
  char errbuf[CURL_ERROR_SIZE] = {0};
  setUpHandle(session->easy, request, headers, options_, limit->limit, loopback, t, errbuf);

  CurrentTransfer current(&t);
  if (curl_multi_add_handle(session->multi, session->easy) != CURLM_OK) {
    return fail(Error::plain("http: could not start the transfer"));
  }
  const Ending end = runTransfer(*session, ctx);
  // Drop references to this call's locals before the handle is pooled.
  curl_easy_reset(session->easy);
  pool_->release(std::move(session));
  return outcome(t, end, ctx, limit->deadlineBinds, errbuf);
}

std::optional<std::string> findHeader(const HttpHeaders& headers, std::string_view name) {
  for (const auto& [k, v] : headers) {
    if (text::equalFoldAscii(k, name)) return v;
  }
  return std::nullopt;
}

}  // namespace corvane::platform
