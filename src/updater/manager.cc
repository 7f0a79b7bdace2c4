/*
 * Checks the release origin for a newer version, downloads its disk image and turns it into a
 * verified application copy in a stage directory. A check validates the manifest before it stores
 * the accepted release; a download works on a copy of that release, streams the image through a
 * hashing writer thread, then runs external tools to verify, mount and copy the application.
 * begin() claims a busy phase under the mutex, and fail() or the final status update gives it up,
 * so the phase excludes other operations while the mutex is free. Stage, candidate and prepared
 * release change together, after every step has succeeded.
 */
#include "updater/manager.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <openssl/evp.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <filesystem>
#include <mutex>
#include <thread>
#include <utility>
#include <fstream>
#include <sstream>

#include "core/text.h"
#include "platform/unique_fd.h"
#include "platform/userdirs.h"
#include "updater/files.h"
#include "updater/child.h"
#include "updater/verify.h"

namespace corvane::updater {
namespace {

// Applied by Check to its own context, so it bounds the manifest request and not a download that
// follows in the same call.
constexpr auto kManifestLimit = std::chrono::seconds(20);
constexpr auto kExchangeLimit = std::chrono::seconds(300);

// These phases act as the lock between operations: a new one that must exclude the others has to
// be listed here, or begin() would let a second operation in.
bool isBusy(const std::string& phase) {
  return phase == "checking" || phase == "downloading" || phase == "installing";
}

// Notes are left out on purpose of the comparison: a manifest whose notes alone changed still
// matches the prepared image, so Check reports it ready and does not download it again.
bool sameImage(const Release& a, const Release& b) {
  return a.version == b.version && a.mac.url == b.mac.url && a.mac.sha256 == b.mac.sha256 &&
         a.mac.size == b.mac.size;
}

// Takes the errno value as an argument, so the caller picks it up before later calls can overwrite
// it.
Error sysError(std::string_view what, const std::string& path, int err) {
  return Error::plain(std::string(what) + " " + path + ": " + std::strerror(err));
}

platform::HttpOptions httpOptions(const Settings& s) {
  platform::HttpOptions o;
  o.timeout = kExchangeLimit;
  o.caFile = s.caFile;
  return o;
}

// SHA-256 over the pieces of a download.
class Sha256 {
 public:
  Sha256() : ctx_(EVP_MD_CTX_new()) { EVP_DigestInit_ex(ctx_, EVP_sha256(), nullptr); }
  ~Sha256() { EVP_MD_CTX_free(ctx_); }
  Sha256(const Sha256&) = delete;
  Sha256& operator=(const Sha256&) = delete;
  void update(std::string_view d) { EVP_DigestUpdate(ctx_, d.data(), d.size()); }
  // Finalises the context, so it can be called once and no update() may follow. The span covers
  // the n bytes that were filled in, 32 for SHA-256, and not the whole buffer.
  std::string hex() {
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int n = 0;
    EVP_DigestFinal_ex(ctx_, md, &n);
    return text::hex(std::span<const unsigned char>(md, n));
  }

 private:
  EVP_MD_CTX* ctx_;
};

// Hashes and writes a download on a thread of its own while the transfer
// receives the next block, so that receiving, hashing and writing overlap as
// in a pipe from a downloader into a hasher. Blocks of 1 MiB keep system calls
// few; each byte is copied once, into its block. Writeback of every block
// starts at once so that the final fsync has little left to wait for.
class BlockWriter {
 public:
  explicit BlockWriter(int fd) : fd_(fd), thread_([this] { run(); }) {}
  ~BlockWriter() { finish(); }
  BlockWriter(const BlockWriter&) = delete;
  BlockWriter& operator=(const BlockWriter&) = delete;

  // False once a write has failed (see finish()).
  bool add(std::string_view d) {
    // Cuts the input at block borders. With 1,000,000 bytes in block_ and 100,000 arriving, 48,576
    // fill the block to 1,048,576, it is handed over, and the other 51,424 start the next one.
    while (!d.empty()) {
      if (block_.capacity() < kBlock) block_.reserve(kBlock);
      const std::size_t n = std::min(d.size(), kBlock - block_.size());
      block_.append(d.data(), n);
      d.remove_prefix(n);
      if (block_.size() == kBlock && !hand()) return false;
    }
    return true;
  }

  // Writes what is left and ends the thread. Returns the errno of a failed
  // write, else 0; hex() is then the SHA-256 of every byte written.
  int finish() {
    // A joined thread is no longer joinable, so a repeated call just returns the same result;
    // fetch() calls this twice and the destructor once more. The partly filled last block must be
    // queued before closed_ is set, since the thread may leave as soon as it finds the queue
    // empty.
    if (thread_.joinable()) {
      if (!block_.empty()) hand();
      {
        std::lock_guard lock(mu_);
        closed_ = true;
      }
      ready_.notify_all();
      thread_.join();
    }
    return err_;
  }
  std::string hex() { return digest_.hex(); }

 private:
  static constexpr std::size_t kBlock = 1u << 20;
  static constexpr std::size_t kDepth = 4;  // blocks waiting, at most

  // Queues the full block and takes an emptied one in exchange, whose capacity spares add() a new
  // allocation. Blocks while four are waiting, which bounds memory when the disk is slower than
  // the network; a write error also ends the wait, so the receiver cannot hang on a queue of no
  // further use.
  bool hand() {
    std::unique_lock lock(mu_);
    room_.wait(lock, [&] { return full_.size() < kDepth || err_ != 0; });
    if (err_ != 0) return false;
    full_.push_back(std::move(block_));
    // A moved-from string has an unspecified value; clearing it gives add() a known empty block
    // when there is no spare.
    block_.clear();
    if (!spare_.empty()) {
      block_ = std::move(spare_.back());
      spare_.pop_back();
      block_.clear();
    }
    ready_.notify_one();
    return true;
  }

  // Holds the mutex except while it hashes and writes, so the receiving side can queue blocks in
  // the meantime. One thread takes blocks from the front, which keeps digest and file in the order
  // of arrival.
  void run() {
    std::unique_lock lock(mu_);
    for (;;) {
      ready_.wait(lock, [&] { return !full_.empty() || closed_; });
      // closed_ alone does not end the loop: blocks queued before the close are still written, and
      // the thread leaves once the queue is empty.
      if (full_.empty()) return;
      std::string b = std::move(full_.front());
      full_.pop_front();
      room_.notify_one();
      // After a failure the remaining blocks are taken and dropped, so the queue still drains and
      // finish() can join.
      if (err_ != 0) continue;
      lock.unlock();
      digest_.update(b);
      int e = 0;
      // write() may take less than it was given: if 600,000 of 1,048,576 bytes go out, the next
      // turn writes the other 448,576. An interrupted call is repeated with the same offset.
      for (std::size_t off = 0; off < b.size();) {
        const ssize_t n = write(fd_, b.data() + off, b.size() - off);
        if (n < 0) {
          if (errno == EINTR) continue;
          e = errno;
          break;
        }
        off += static_cast<std::size_t>(n);
      }
      if (e == 0) {
        (void)sync_file_range(fd_, static_cast<off64_t>(offset_), static_cast<off64_t>(b.size()),
                              SYNC_FILE_RANGE_WRITE);
        offset_ += b.size();
      }
      lock.lock();
      if (e != 0) {
        // Set under the mutex and announced, because hand() may be asleep on a full queue and must
        // see the error to return false.
        err_ = e;
        room_.notify_all();
      }
      spare_.push_back(std::move(b));
    }
  }

  const int fd_;
  Sha256 digest_;                // used by the thread, then by hex()
  std::uint64_t offset_ = 0;     // used by the thread
  std::string block_;            // used by the receiving side
  std::mutex mu_;
  std::condition_variable ready_;  // a block is waiting, or closed_
  std::condition_variable room_;   // a block was taken, or err_
  std::deque<std::string> full_;   // guarded by mu_
  std::vector<std::string> spare_; // guarded by mu_
  bool closed_ = false;            // guarded by mu_
  int err_ = 0;                    // guarded by mu_ (read by finish() after the join)
  // Declared last so that it starts after every other member is constructed; run() uses the mutex,
  // the queue and the digest at once.
  std::thread thread_;
};

}  // namespace

// Other 3xx answers, such as 304, are not matched here and fail the callers' test for status 200
// instead.
bool isRedirect(int status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// client_ is built from the member settings_, as the parameter has been moved from by then. This
// relies on settings_ being declared before client_.
Manager::Manager(Settings settings, std::string prefsPath)
    : settings_(std::move(settings)), config_(std::move(prefsPath)), client_(httpOptions(settings_)) {
  status_.currentVersion = settings_.currentVersion;
}

Result<std::shared_ptr<Manager>> Manager::create(Settings settings, std::string prefsPath) {
  std::shared_ptr<Manager> m(new Manager(std::move(settings), std::move(prefsPath)));
  std::ifstream in(m->config_, std::ios::binary);
  if (!in) {
    // No preferences file yet is a normal state: the manager starts with the defaults.
    if (errno == ENOENT) return m;
    return corvane::fail(sysError("open", m->config_, errno));
  }
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad()) return corvane::fail(sysError("read", m->config_, errno));
  auto j = parseJson(text.str());
  Preferences prefs;  // the defaults; keys that are missing keep them
  if (j) {
    try {
      // A JSON null counts as an empty file and keeps the defaults. A decoding exception is turned
      // into a failed j, so that bad syntax and bad types end in the same message below.
      if (!j->is_null()) from_json(*j, prefs);
    } catch (const std::exception&) {
      j = corvane::fail(Error::plain("decode"));
    }
  }
  if (!j) return corvane::fail(Error::plain("更新设置文件损坏，请检查updates.json"));
  // Needs no lock, since the manager has not been handed to anyone yet.
  m->status_.preferences = prefs;
  return m;
}

Status Manager::GetStatus() const {
  std::lock_guard lock(mu_);
  return status_;
}

// The notice lives outside status_, so GetStatus() does not show it and does not use it up. The
// exchange under the mutex lets just one of several concurrent callers receive it.
Status Manager::TakeStatus() {
  std::lock_guard lock(mu_);
  Status s = status_;
  s.notice = std::exchange(notice_, {});
  return s;
}

void Manager::setNotice(std::string notice) {
  std::lock_guard lock(mu_);
  notice_ = std::move(notice);
}

std::string Manager::stage() const {
  std::lock_guard lock(mu_);
  return stage_;
}

std::string Manager::candidate() const {
  std::lock_guard lock(mu_);
  return candidate_;
}

// Does not touch the phase, so preferences can be saved while an update operation runs. The status
// takes the new values after the file is in place, so memory does not run ahead of the disk.
StatusResult Manager::SetPreferences(const Preferences& prefs) {
  std::lock_guard lock(mu_);
  // Every directory made on the way is private (0700), like the file.
  const std::string dir = parentDir(config_);
  std::vector<std::string> missing;
  // Collects missing directories from the innermost outwards and then creates them in reverse,
  // parents first. For /a/b/c with only /a present, the list is /a/b/c, /a/b and mkdir runs on
  // /a/b, then /a/b/c. EEXIST is accepted because another process may have created one in between.
  for (std::string d = dir; !d.empty() && d != "/" && d != "."; d = parentDir(d)) {
    struct stat st;
    if (stat(d.c_str(), &st) == 0) break;
    missing.push_back(d);
  }
  for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
    if (mkdir(it->c_str(), 0700) != 0 && errno != EEXIST) {
      return {status_, sysError("mkdir", *it, errno)};
    }
  }
  std::string data = encode(prefs).dump();
  if (auto w = writeFileAtomic(config_, data, "updates-", ".json"); !w) {
    return {status_, w.error()};
  }
  status_.preferences = prefs;
  return {status_, std::nullopt};
}

// Test and claim happen under one lock, so of two simultaneous callers one gets the phase and the
// other the busy error. Whoever succeeds must move the phase on at every exit, or all later
// operations are refused.
Result<void> Manager::begin(const std::string& phase) {
  std::lock_guard lock(mu_);
  if (isBusy(status_.phase)) return corvane::fail(Error::plain(kMsgBusy));
  status_.phase = phase;
  status_.message.clear();
  return {};
}

// Takes mu_ itself, and the mutex is not recursive, so call it with the lock released. Leaving the
// busy phase here is what allows a retry.
StatusResult Manager::fail(const Error& err) {
  std::lock_guard lock(mu_);
  status_.phase = "error";
  status_.message = err.text();
  return {status_, err};
}

// The accepted release changes only after decoding and validation, so a failed check keeps the
// earlier one. A prepared candidate for the same image leads straight to phase ready.
StatusResult Manager::Check(const Context& ctx) {
  if (auto b = begin("checking"); !b) return {GetStatus(), b.error()};
  Context limited = ctx.withTimeout(kManifestLimit);

  platform::HttpRequest req{"GET", settings_.origin + "/release.json",
                            {{"Cache-Control", "no-cache"}}, std::nullopt};
  std::string body;
  bool tooLarge = false;
  auto res = client_.send(limited, req, [&](std::string_view chunk) {
    // Keeps at most one byte over the limit, enough to tell too large from exactly full. With
    // 65,000 bytes held and 1,000 arriving, room is 537, the body reaches 65,537 and the transfer
    // stops. Each earlier return of true means at most 65,536 bytes, so room is at least 1.
    std::size_t room = kMaxManifestBytes + 1 - body.size();
    body.append(chunk.substr(0, room));
    if (body.size() > kMaxManifestBytes) {
      tooLarge = true;
      return false;
    }
    return true;
  });
  if (!res) return fail(res.error());
  // The status is judged before size and body errors, so a long or broken error page is reported
  // by its status.
  if (isRedirect(res->status)) return fail(Error::plain(kMsgRedirect));
  if (res->status != 200) return fail(Error::plain("暂时无法读取发布信息"));
  if (tooLarge) return fail(Error::plain("发布信息过大"));
  if (res->bodyError) return fail(*res->bodyError);

  auto release = decodeRelease(body);
  if (!release) return fail(release.error());
  if (auto v = validateRelease(*release); !v) return fail(v.error());

  bool autoDownload = false;
  {
    std::lock_guard lock(mu_);
    // The candidate counts only if it came from this very image; a republished image with the same
    // version but another checksum has to be downloaded again.
    const bool prepared = !candidate_.empty() && prepared_ && sameImage(*release, *prepared_);
    release_ = *release;
    status_.version = release->version;
    status_.available = newer(release->version, settings_.currentVersion);
    status_.notes = release->notes;
    if (!status_.available) {
      status_.phase = "current";
    } else if (prepared) {
      status_.phase = "ready";
      status_.message = kMsgReady;
    } else {
      status_.phase = "available";
    }
    autoDownload = status_.preferences.autoDownload && status_.available && !prepared;
  }
  // The window context without the manifest deadline.
  if (autoDownload) return Download(ctx);
  return {GetStatus(), std::nullopt};
}

// Called from the transfer callback for each accepted chunk, so status readers see the count grow
// during the download.
void Manager::progress(std::size_t n) {
  std::lock_guard lock(mu_);
  status_.downloaded += static_cast<std::int64_t>(n);
}

// Builds the new stage beside the old one and swaps them at the end, so a failure leaves an
// earlier prepared update usable.
StatusResult Manager::Download(const Context& ctx) {
  if (auto b = begin("downloading"); !b) return {GetStatus(), b.error()};
  std::optional<Release> release;
  bool available = false;
  {
    std::lock_guard lock(mu_);
    // Works on a copy, so the lock need not be held during the transfer and later steps all use
    // the same release.
    release = release_;
    available = status_.available;
    status_.downloaded = 0;
    status_.total = release ? release->mac.size : 0;
  }
  if (!release || !available || !validateRelease(*release)) {
    return fail(Error::plain("请先检查可用更新"));
  }
  auto tmp = platform::tempDir();
  if (!tmp) return fail(tmp.error());
  auto stage = makeTempDir(*tmp, "corvane-update-");
  if (!stage) return fail(stage.error());

  auto failAndClean = [&](const Error& e) {
    // Cleans up before the phase leaves downloading. The image is already detached here, since
    // prepareCandidate() does that on its own return and the mount point lies inside this tree.
    removeTree(*stage);
    return fail(e);
  };
  if (auto f = fetch(ctx, joinPath(*stage, "update.dmg"), *release); !f) {
    return failAndClean(f.error());
  }
  auto candidate = prepareCandidate(ctx, joinPath(*stage, "update.dmg"), *stage, release->version);
  if (!candidate) return failAndClean(candidate.error());

  std::string previous;
  Status done;
  {
    std::lock_guard lock(mu_);
    // These fields describe one prepared update and must change under one lock, or a reader could
    // pair a candidate with another release. The status is copied here too, so the result shows
    // this download even if another operation starts right away.
    previous = stage_;
    stage_ = *stage;
    candidate_ = *candidate;
    prepared_ = *release;
    status_.phase = "ready";
    status_.message = kMsgReady;
    done = status_;
  }
  // The old tree goes after the switch and outside the lock: nothing in the manager points to it
  // any more, and deleting files may be slow.
  if (!previous.empty() && previous != *stage) removeTree(previous);
  return {done, std::nullopt};
}

// The callback fills the file while the writer thread hashes it; length and checksum are judged
// after that thread has ended. Partial files are mostly left for Download() to remove with the
// stage.
Result<void> Manager::fetch(const Context& ctx, const std::string& imagePath,
                            const Release& release) {
  const std::uint64_t size = static_cast<std::uint64_t>(release.mac.size);
  platform::UniqueFd file;
  std::uint64_t copied = 0;
  bool capped = false;
  std::optional<Error> writeError;
  std::optional<BlockWriter> writer;  // after `file`: its thread ends before the file closes

  auto openFile = [&]() -> bool {
    file.reset(open(imagePath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (!file) {
      writeError = sysError("open", imagePath, errno);
      return false;
    }
    writer.emplace(file.get());
    return true;
  };

  platform::HttpRequest req{"GET", settings_.origin + release.mac.url, {}, std::nullopt};
  auto res = client_.send(ctx, req, [&](std::string_view chunk) {
    if (!file && !openFile()) return false;
    // Accepts one byte more than announced, so an overlong body shows up as a wrong length. For
    // size 1000 with 990 copied and a chunk of 50, it keeps 11 bytes, copied becomes 1001 and the
    // transfer stops.
    if (copied + chunk.size() > size + 1) {
      chunk = chunk.substr(0, static_cast<std::size_t>(size + 1 - copied));
      capped = true;
    }
    if (!writer->add(chunk)) return false;  // the write error comes from finish()
    copied += chunk.size();
    progress(chunk.size());
    return !capped;
  });
  // The thread must end before its error is read, whatever the transfer's outcome. An error from
  // opening the file came first and is kept.
  if (writer) {
    if (const int e = writer->finish(); e != 0 && !writeError) writeError = sysError("write", imagePath, e);
  }
  // A local write failure stops the transfer from the callback, so it is reported in preference to
  // the client's error.
  if (!res) return corvane::fail(writeError ? *writeError : res.error());
  if (isRedirect(res->status)) return corvane::fail(Error::plain(kMsgRedirect));
  if (res->status != 200) {
    // The callback does not know the status, so the body of an error answer has been written under
    // the image's name.
    if (file) unlink(imagePath.c_str());
    return corvane::fail(Error::plain("更新包下载失败"));
  }
  if (writeError) return corvane::fail(*writeError);
  // After a stop at the size cap the length check below gives the verdict, not the interrupted
  // body.
  if (res->bodyError && !capped) return corvane::fail(*res->bodyError);
  // No chunk arrived, so neither file nor writer exists yet; both are needed below, where a copied
  // count of 0 fails against a validated size of at least 1.
  if (!file && !openFile()) return corvane::fail(*writeError);  // an empty body
  writer->finish();
  if (copied != size || writer->hex() != release.mac.sha256) {
    return corvane::fail(Error::plain("更新包完整性校验失败，已拒绝安装"));
  }
  // Comes after finish(), when the thread has written its last block; a failure here or on close
  // means the image may not be on disk.
  if (fsync(file.get()) != 0) return corvane::fail(sysError("fsync", imagePath, errno));
  if (file.close() != 0) return corvane::fail(sysError("close", imagePath, errno));
  return {};
}

Result<std::string> Manager::prepareCandidate(const Context& ctx, const std::string& image,
                                              const std::string& stage,
                                              const std::string& version) {
  // The signature is checked before the image is mounted. The leading "=" tells codesign that the
  // requirement is given as text and not as a file name.
  if (auto r = command(ctx, settings_.tools.codesign,
                       {"--verify", "--strict", "-R", "=" + imageRequirement(settings_), image});
      !r) {
    return corvane::fail(r.error());
  }
  const std::string mount = joinPath(stage, "mount");
  if (mkdir(mount.c_str(), 0700) != 0) return corvane::fail(sysError("mkdir", mount, errno));
  if (auto r = command(ctx, settings_.tools.hdiutil,
                       {"attach", "-readonly", "-nobrowse", "-noautoopen", "-mountpoint", mount,
                        image});
      !r) {
    return corvane::fail(r.error());
  }
  // Detached however this ends, also when the context has ended.
  struct Detach {
    const Manager* m;
    std::string mount;
    // Declared after a successful attach, so it runs just when there is something to detach. Its
    // destructor cannot return an error, and the result is dropped.
    ~Detach() { (void)runTool(Context::background(), m->settings_.tools.hdiutil, {"detach", mount}); }
  } detach{this, mount};

  const std::string mounted = joinPath(mount, "Corvane.app");
  struct stat st;
  // lstat does not follow links, so a symbolic link named Corvane.app is refused and not resolved
  // to a place outside the image.
  if (lstat(mounted.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    return corvane::fail(Error::plain("更新包没有有效的Corvane应用"));
  }
  if (auto r = verifyApp(ctx, settings_, mounted, version); !r) return corvane::fail(r.error());
  const std::string copy = joinPath(stage, "Corvane.app");
  if (auto r = copyApplication(ctx, settings_, mounted, copy); !r) {
    return corvane::fail(r.error());
  }
  // Verified again because the copy, not the mounted original, is what the caller gets, and the
  // image is detached on return.
  if (auto r = verifyApp(ctx, settings_, copy, version); !r) return corvane::fail(r.error());
  return copy;
}

}  // namespace corvane::updater
