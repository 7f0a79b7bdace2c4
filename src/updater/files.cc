/*
 * Wraps POSIX file calls so that a failure comes back as an error naming the step, the path and
 * the system's reason. The path helpers work on text alone after one shared clean-up and look at
 * no links, so resolvePath has to come first where two paths are compared by location.
 */
#include "updater/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

namespace corvane::updater {
namespace fs = std::filesystem;
namespace {

Error sysError(std::string_view what, const std::string& path, int err) {
  return Error::plain(std::string(what) + " " + path + ": " + std::strerror(err));
}

// lexically_normal keeps a trailing slash, which would leave baseName with an empty name, so it is
// stripped: "/a//b/../c/" becomes "/a/c/" and then "/a/c". The size test keeps the root "/"
// itself.
std::string cleaned(std::string_view p) {
  std::string s = fs::path(p).lexically_normal().string();
  while (s.size() > 1 && s.back() == '/') s.pop_back();
  return s;
}

}  // namespace

Result<std::string> makeTempDir(const std::string& parent, std::string_view prefix) {
  std::string tmpl = joinPath(parent, std::string(prefix) + "XXXXXX");
  std::vector<char> buf(tmpl.begin(), tmpl.end());
  buf.push_back('\0');
  if (mkdtemp(buf.data()) == nullptr) return fail(sysError("mkdir", tmpl, errno));
  return std::string(buf.data());
}

Result<void> removeTree(const std::string& path) {
  struct stat st;
  if (lstat(path.c_str(), &st) != 0) {
    if (errno == ENOENT) return ok();
    return fail(sysError("remove", path, errno));
  }
  if (S_ISDIR(st.st_mode)) {
    // Directories need write and search permission to have entries removed.
    std::error_code ec;
    // The top directory must be opened up before the iterator reads it. Those below get the same
    // change when the walk reaches them, before increment descends into them: mode 0555 becomes
    // 0755.
    if ((st.st_mode & 0700) != 0700) chmod(path.c_str(), (st.st_mode & 07777) | 0700);
    for (fs::recursive_directory_iterator it(path, fs::directory_options::none, ec), end;
         !ec && it != end; it.increment(ec)) {
      if (it->is_directory(ec) && !it->is_symlink(ec)) {
        struct stat ds;
        if (lstat(it->path().c_str(), &ds) == 0 && (ds.st_mode & 0700) != 0700) {
          chmod(it->path().c_str(), (ds.st_mode & 07777) | 0700);
        }
      }
    }
  }
  std::error_code ec;
  // Errors of the walk above are dropped; this removal alone decides the result.
  fs::remove_all(path, ec);
  if (ec) return fail(Error::plain("remove " + path + ": " + ec.message()));
  return ok();
}

Result<void> writeFileAtomic(const std::string& path, std::string_view data,
                       std::string_view tempPrefix, std::string_view tempSuffix) {
  std::string tmpl = joinPath(parentDir(path), std::string(tempPrefix) + "XXXXXX" +
                                                   std::string(tempSuffix));
  std::vector<char> buf(tmpl.begin(), tmpl.end());
  buf.push_back('\0');
  // mkstemps needs the suffix length to find the X characters, which it replaces inside buf.
  int fd = mkstemps(buf.data(), static_cast<int>(tempSuffix.size()));
  if (fd < 0) return fail(sysError("create", tmpl, errno));
  std::string tmp(buf.data());
  fchmod(fd, 0600);
  std::size_t done = 0;
  while (done < data.size()) {
    ssize_t n = write(fd, data.data() + done, data.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      // Saved first, since close and unlink may overwrite errno.
      int e = errno;
      close(fd);
      unlink(tmp.c_str());
      return fail(sysError("write", tmp, e));
    }
    // write may take less than it was given: if 6 of 10 bytes are taken, the next round offers the
    // remaining 4.
    done += static_cast<std::size_t>(n);
  }
  // Some write errors surface only at close, so the rename waits for it and `path` keeps its old
  // content on failure.
  if (close(fd) != 0) {
    int e = errno;
    unlink(tmp.c_str());
    return fail(sysError("close", tmp, e));
  }
  if (rename(tmp.c_str(), path.c_str()) != 0) {
    int e = errno;
    unlink(tmp.c_str());
    return fail(sysError("rename", tmp, e));
  }
  return ok();
}

Result<std::string> resolvePath(const std::string& path) {
  char out[PATH_MAX];
  if (realpath(path.c_str(), out) == nullptr) return fail(sysError("resolve", path, errno));
  return std::string(out);
}

Result<std::string> executablePath() {
  char buf[PATH_MAX];
  // readlink adds no terminator, so the string is built from the returned length.
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n < 0) return fail(sysError("readlink", "/proc/self/exe", errno));
  return std::string(buf, static_cast<std::size_t>(n));
}

// A bare name such as "a" has the parent ".", and "/a" has the parent "/".
std::string parentDir(std::string_view path) {
  std::string s = cleaned(path);
  auto slash = s.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return s.substr(0, slash);
}

std::string baseName(std::string_view path) {
  std::string s = cleaned(path);
  auto slash = s.rfind('/');
  return slash == std::string::npos ? s : s.substr(slash + 1);
}

std::string joinPath(std::string_view dir, std::string_view name) {
  return cleaned(std::string(dir) + "/" + std::string(name));
}

}  // namespace corvane::updater
