/*
 * Replaces the content of a file as a whole, or prints it when the path is "-". write_whole_file
 * settles what the path names, following a symbolic link to its file, then picks one of two ways:
 * rewrite_in_place for a file with several hard links, else a new file named by name_beside that
 * is written, synced and renamed over the target. Failures go through failed, which reads errno
 * and so must run before another call can change it.
 */
#include "sim/output_file.h"

#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>

namespace {

bool write_all(int fd, std::string_view text) {
  // write may take only part of the text, so done moves on by what was taken; a call broken off by
  // a signal (EINTR) is repeated.
  for (size_t done = 0; done < text.size();) {
    const ssize_t n = write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

bool failed(std::string& error, const std::string& path, int fd = -1) {
  error = path + ": " + std::strerror(errno);
  if (fd >= 0) close(fd);
  return false;
}

// A name no other writer uses: the target's folder, a leading point, random letters.
std::string name_beside(const std::string& target) {
  static std::mt19937_64 random{std::random_device{}()};
  const size_t slash = target.rfind('/');
  const std::string folder = slash == std::string::npos ? "" : target.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
  char tail[20];
  std::snprintf(tail, sizeof tail, ".%012llx", static_cast<unsigned long long>(random() & 0xFFFFFFFFFFFFull));
  return folder + "." + name + tail;
}

bool rewrite_in_place(const std::string& path, std::string_view text, std::string& error) {
  const int fd = open(path.c_str(), O_WRONLY | O_CLOEXEC);
  if (fd < 0) return failed(error, path);
  if (ftruncate(fd, 0) != 0 || !write_all(fd, text) || fsync(fd) != 0) return failed(error, path, fd);
  return close(fd) == 0 || failed(error, path);
}

}  // namespace

bool write_whole_file(const std::string& path, std::string_view text, std::string& error) {
  if (path == "-") {
    if (std::fwrite(text.data(), 1, text.size(), stdout) == text.size() && std::fflush(stdout) == 0) return true;
    return failed(error, "standard output");
  }
  std::string target = path;
  struct stat st {};
  const bool exists = lstat(path.c_str(), &st) == 0;
  if (exists && S_ISLNK(st.st_mode)) {
    char real[PATH_MAX];
    if (realpath(path.c_str(), real) == nullptr) return failed(error, path);
    target = real;
    if (stat(target.c_str(), &st) != 0) return failed(error, path);
  }
  // lstat succeeded, so errno holds no reason of its own and EINVAL is set for the message.
  if (exists && !S_ISREG(st.st_mode)) return errno = EINVAL, failed(error, path);
  // A rename would give the new content to this name only and leave the other links on the old.
  if (exists && st.st_nlink > 1) return rewrite_in_place(target, text, error);
  const std::string fresh = name_beside(target);
  const int fd = open(fresh.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0) return failed(error, path);
  // The umask cuts down the 0666 given to open, so the mode of an existing file is set explicitly.
  const bool written = (!exists || fchmod(fd, st.st_mode & 07777) == 0) && write_all(fd, text) && fsync(fd) == 0;
  const int write_error = errno;
  if (close(fd) != 0 || !written || std::rename(fresh.c_str(), target.c_str()) != 0) {
    // close may change errno, so the value of a failed write is put back; otherwise the reason is
    // that of close or rename.
    errno = written ? errno : write_error;
    const bool reported = failed(error, path);
    unlink(fresh.c_str());
    return reported;
  }
  return true;
}
