/*
 * Copies a directory tree without following symbolic links. copyTree checks both ends, then
 * copyEntry handles one path by its type and calls itself for the entries of a directory, leaving
 * regular files to copyFile. The first error stops the copy and is passed up, and what was copied
 * by then stays at the destination.
 */
#include "copytree.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <vector>

namespace corvane::tools {
namespace {

Error sysError(const std::string& what, const std::string& path) {
  return Error::plain(what + " " + path + ": " + std::strerror(errno));
}

Result<void> copyFile(const std::string& from, const std::string& to, const struct stat& st) {
  // O_NOFOLLOW makes the open fail if the path has become a link since copyEntry examined it.
  int in = open(from.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (in < 0) return fail(sysError("open", from));
  int out = open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (out < 0) {
    close(in);
    return fail(sysError("create", to));
  }
  std::vector<char> buf(1 << 16);
  while (true) {
    ssize_t n = read(in, buf.data(), buf.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      close(in);
      close(out);
      return fail(sysError("read", from));
    }
    if (n == 0) break;
    // One write may take only part of the buffer: if 40000 of 65536 bytes are written, the next
    // call starts at offset 40000 with 25536 left.
    ssize_t off = 0;
    while (off < n) {
      ssize_t w = write(out, buf.data() + off, static_cast<std::size_t>(n - off));
      if (w < 0 && errno == EINTR) continue;
      if (w < 0) {
        close(in);
        close(out);
        return fail(sysError("write", to));
      }
      off += w;
    }
  }
  close(in);
  // Set explicitly because the file was created as 0600; the open descriptor stays writable even
  // if the new mode has no write bit.
  fchmod(out, st.st_mode & 0777);
  // The times come after the last write, which would otherwise replace the modification time.
  struct timespec times[2] = {st.st_atim, st.st_mtim};
  futimens(out, times);
  if (close(out) != 0) return fail(sysError("close", to));
  return {};
}

Result<void> copyEntry(const std::string& from, const std::string& to) {
  struct stat st;
  if (lstat(from.c_str(), &st) != 0) return fail(sysError("stat", from));
  if ((st.st_mode & (S_ISUID | S_ISGID)) != 0) {
    return fail(Error::plain(from + ": set-id bits are not copied"));
  }
  if (S_ISREG(st.st_mode)) return copyFile(from, to, st);
  if (S_ISLNK(st.st_mode)) {
    char buf[PATH_MAX];
    // readlink adds no terminator, so one byte is kept free for it.
    ssize_t n = readlink(from.c_str(), buf, sizeof buf - 1);
    if (n < 0) return fail(sysError("readlink", from));
    buf[n] = '\0';
    if (symlink(buf, to.c_str()) != 0) return fail(sysError("symlink", to));
    return {};
  }
  if (!S_ISDIR(st.st_mode)) return fail(Error::plain(from + ": device files, pipes and sockets are not copied"));
  // Owner access is needed while entries are created, even when the source directory is read-only.
  if (mkdir(to.c_str(), 0700) != 0) return fail(sysError("mkdir", to));
  DIR* d = opendir(from.c_str());
  if (d == nullptr) return fail(sysError("opendir", from));
  std::vector<std::string> names;
  while (dirent* e = readdir(d)) {
    std::string name = e->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  closedir(d);
  // The names are collected and the directory closed before recursing, so deep trees do not hold
  // one open descriptor per level.
  for (const auto& name : names) {
    if (auto r = copyEntry(from + "/" + name, to + "/" + name); !r) return r;
  }
  // Applied once the entries exist; a source mode of 0555 becomes 0755.
  chmod(to.c_str(), (st.st_mode & 0777) | 0200);
  return {};
}

}  // namespace

Result<void> copyTree(const std::string& source, const std::string& destination) {
  struct stat st;
  if (lstat(source.c_str(), &st) != 0) return fail(sysError("stat", source));
  if (!S_ISDIR(st.st_mode)) return fail(Error::plain(source + ": not a directory"));
  // lstat also finds a dangling link at the destination and counts it as existing.
  if (lstat(destination.c_str(), &st) == 0) return fail(Error::plain(destination + ": already exists"));
  return copyEntry(source, destination);
}

}  // namespace corvane::tools
