/*
 * Copies a folder tree by recursion: copy_disk checks the root, copy_folder makes each folder and
 * hands its entries to copy_entry, which goes back to copy_folder for subfolders and to copy_bytes
 * for plain file data. One Copied map serves a whole copy_disk call, so hard links are found
 * across folders. The first failure fills error and ends the copy; what was copied by then stays
 * in place.
 */
#include "sim/test_runner/disk_copy.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <utility>
#include <vector>

namespace {

constexpr int kDeepest = 64;  // folders within folders a fixture may hold

using Copied = std::map<std::pair<dev_t, ino_t>, std::string>;  // file -> its first copy

bool failed(std::string& error, const std::string& path, const char* what = nullptr) {
  error = path + ": " + (what != nullptr ? what : std::strerror(errno));
  return false;
}

bool copy_bytes(const std::string& from, const std::string& to, mode_t mode, std::string& error) {
  // The entry may change after lstat looked at it: O_NOFOLLOW refuses a link put there since, and
  // O_NONBLOCK keeps a FIFO from hanging the open.
  const int in = open(from.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (in < 0) return failed(error, from);
  const int out = open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode & 07777);
  if (out < 0) {
    close(in);
    return failed(error, to);
  }
  char block[65536];
  ssize_t n;
  bool ok = true;
  while (ok && (n = read(in, block, sizeof block)) != 0) {
    if (n < 0 && errno == EINTR) continue;
    ok = n > 0 && write(out, block, static_cast<size_t>(n)) == n;
  }
  if (!ok) failed(error, to);
  close(in);
  // A late write error may show only at close; it counts only if no earlier one is in error.
  if (close(out) != 0 && ok) ok = failed(error, to);
  return ok;
}

const char* refused_kind(mode_t mode) {
  if (S_ISFIFO(mode)) return "a FIFO, which no disk of the runtime holds";
  if (S_ISSOCK(mode)) return "a socket, which no disk of the runtime holds";
  return "a device, which no disk of the runtime holds";
}

bool copy_entry(const std::string& from, const std::string& to, Copied& copied, int depth, std::string& error);

bool copy_folder(const std::string& from, const std::string& to, mode_t mode, Copied& copied, int depth,
                 std::string& error) {
  // The root has depth 0, so a folder at depth 64 is still copied and one at 65 refused.
  if (depth > kDeepest) return failed(error, from, "folders nested too deep");
  // Made with 0700 so that entries can be written even when the source folder is read-only; its
  // own mode is set last.
  if (mkdir(to.c_str(), 0700) != 0) return failed(error, to);
  DIR* folder = opendir(from.c_str());
  if (folder == nullptr) return failed(error, from);
  // Names are gathered and the folder closed before the recursion, so nesting holds no directory
  // descriptors open.
  std::vector<std::string> names;
  while (const dirent* entry = readdir(folder))
    if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0) names.emplace_back(entry->d_name);
  closedir(folder);
  for (const std::string& name : names)
    if (!copy_entry(from + "/" + name, to + "/" + name, copied, depth + 1, error)) return false;
  return chmod(to.c_str(), mode & 07777) == 0 || failed(error, to);
}

bool copy_entry(const std::string& from, const std::string& to, Copied& copied, int depth, std::string& error) {
  struct stat st {};
  if (lstat(from.c_str(), &st) != 0) return failed(error, from);
  if (S_ISDIR(st.st_mode)) return copy_folder(from, to, st.st_mode, copied, depth, error);
  if (S_ISLNK(st.st_mode)) {
    std::vector<char> target(static_cast<size_t>(st.st_size) + 1 > 4096 ? static_cast<size_t>(st.st_size) + 1 : 4096);
    const ssize_t n = readlink(from.c_str(), target.data(), target.size() - 1);
    if (n < 0) return failed(error, from);
    target[static_cast<size_t>(n)] = 0;
    return symlink(target.data(), to.c_str()) == 0 || failed(error, to);
  }
  if (!S_ISREG(st.st_mode)) return failed(error, from, refused_kind(st.st_mode));
  if (st.st_nlink > 1) {
    // With a and b on one inode, a is copied and recorded, then b becomes a link to a's copy.
    const auto [at, first] = copied.try_emplace({st.st_dev, st.st_ino}, to);
    if (!first) return link(at->second.c_str(), to.c_str()) == 0 || failed(error, to);
  }
  return copy_bytes(from, to, st.st_mode, error);
}

}  // namespace

bool copy_disk(const std::string& from, const std::string& to, std::string& error) {
  Copied copied;
  struct stat st {};
  // stat, not lstat: the root itself may be a link to a folder.
  if (stat(from.c_str(), &st) != 0) return failed(error, from);
  if (!S_ISDIR(st.st_mode)) return failed(error, from, "not a folder");
  return copy_folder(from, to, st.st_mode, copied, 0, error);
}
