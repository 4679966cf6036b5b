/*
 * Puts received bytes on disk so that a reader of the inbox never sees half a file. prepare comes
 * first: it makes the directory, takes the lock and only then clears leftovers, since nobody else
 * can be writing by then. keep makes the folder and passes the source's name and then the content
 * through write_whole, which creates, syncs and renames. The lock descriptor lives as long as the
 * Inbox, and threads share one atomic counter for hidden and final names. Failures travel as text
 * in error and as errno, which keep reads to tell a passing shortage from a lasting refusal.
 */
#include "collect/inbox.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace collect {

namespace {

constexpr const char* kIncomingPrefix = ".incoming-";
constexpr const char* kLockName = ".collect.lock";

// An existing path counts as success; if it is a plain file, opening the lock inside it fails
// next.
bool make_directory(const std::string& path) { return mkdir(path.c_str(), 0755) == 0 || errno == EEXIST; }

// A rename changes the directory, not the file, so the new name needs an fsync of its own. A
// failure here is not reported: keep still returns the path.
void sync_directory(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  fsync(fd);
  close(fd);
}

// write may take only part of the content, so the loop goes on with the rest. A return of 0 sets
// no errno; ENOSPC is put there so that callers have a reason to report and lacks_room counts it
// as passing.
bool write_all(int fd, std::string_view content) {
  while (!content.empty()) {
    const ssize_t n = write(fd, content.data(), content.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n == 0) errno = ENOSPC;
      return false;
    }
    content.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

// Run only under the inbox lock: the prefix alone decides, so a live writer's file would go too.
void remove_incoming_files(const std::string& folder) {
  DIR* dir = opendir(folder.c_str());
  if (dir == nullptr) return;
  for (dirent* entry; (entry = readdir(dir)) != nullptr;) {
    if (std::strncmp(entry->d_name, kIncomingPrefix, std::strlen(kIncomingPrefix)) == 0)
      unlinkat(dirfd(dir), entry->d_name, 0);
  }
  closedir(dir);
}

// Pads to six digits but never cuts: 42 gives "000042", 1234567 gives "1234567".
std::string sequence_text(uint64_t n) {
  char text[32];
  std::snprintf(text, sizeof text, "%06llu", static_cast<unsigned long long>(n));
  return text;
}

}  // namespace

// Closing the descriptor gives up the flock; the lock file itself stays for the next run.
Inbox::~Inbox() {
  if (lock_fd_ >= 0) close(lock_fd_);
}

bool Inbox::take(const std::string& holder, std::string& error) {
  const std::string path = directory_ + "/" + kLockName;
  // Opened without O_TRUNC, because the file may hold the text of a running collector, which a
  // refused one reads below.
  lock_fd_ = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (lock_fd_ < 0) return error = path + ": cannot open (" + std::strerror(errno) + ")", false;
  if (flock(lock_fd_, LOCK_EX | LOCK_NB) != 0) {
    char text[256] = {};
    const ssize_t n = pread(lock_fd_, text, sizeof text - 1, 0);
    std::string running = n > 0 ? std::string(text, static_cast<size_t>(n)) : "another collector";
    while (!running.empty() && running.back() == '\n') running.pop_back();
    error = directory_ + ": the inbox is served by " + running;
    return false;
  }
  // Written only once the lock is held, so the text of another holder is never overwritten.
  std::string text = "the collector with pid " + std::to_string(getpid());
  if (!holder.empty()) text += " (--name " + holder + ")";
  text += "\n";
  // Emptied first, or the tail of a longer earlier text would remain behind a shorter one.
  if (ftruncate(lock_fd_, 0) != 0 || pwrite(lock_fd_, text.data(), text.size(), 0) != static_cast<ssize_t>(text.size()))
    return error = path + ": cannot write (" + std::strerror(errno) + ")", false;
  return true;
}

bool Inbox::prepare(std::string& error, const std::string& holder) {
  if (!make_directory(directory_)) {
    error = directory_ + ": cannot create the inbox (" + std::strerror(errno) + ")";
    return false;
  }
  if (!take(holder, error)) return false;
  DIR* dir = opendir(directory_.c_str());
  if (dir == nullptr) {
    error = directory_ + ": cannot read the inbox (" + std::strerror(errno) + ")";
    return false;
  }
  for (dirent* entry; (entry = readdir(dir)) != nullptr;) {
    // The dot test skips ".", ".." and the lock file; rejected/ is cleaned like the source
    // folders.
    if (entry->d_name[0] != '.') remove_incoming_files(directory_ + "/" + entry->d_name);
  }
  closedir(dir);
  return true;
}

namespace {

// Space or descriptors, which come back; a file size limit (EFBIG) stays:
// that file never fits, and it is refused.
bool lacks_room(int error) { return error == ENOSPC || error == EDQUOT || error == EMFILE || error == ENFILE; }

}  // namespace

// Under a hidden name, forced to the disk, then renamed to name (never over
// a file there); false with errno set.
bool Inbox::write_whole(const std::string& folder_path, std::string_view content, const std::string& name,
                        bool numbered, std::string& final_name, std::string& error) {
  // The pid and a fresh number keep the hidden names of concurrent threads apart.
  const std::string incoming =
      folder_path + "/" + kIncomingPrefix + std::to_string(getpid()) + "-" + std::to_string(++sequence_);
  const int fd = open(incoming.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) {
    error = incoming + ": cannot create (" + std::strerror(errno) + ")";
    return false;
  }
  // The content must be on the disk before the rename, or a crash could leave the final name on an
  // incomplete file.
  const bool written = write_all(fd, content) && fsync(fd) == 0;
  // Saved because close may overwrite errno; the first failure is the one reported.
  const int write_errno = errno;
  if (close(fd) != 0 || !written) {
    const int failure = written ? errno : write_errno;
    error = folder_path + ": cannot write " + std::to_string(content.size()) + " bytes (" + std::strerror(failure) + ")";
    unlink(incoming.c_str());
    errno = failure;
    return false;
  }
  // A run started within the same second may have used the number: the
  // rename never replaces, the next number is tried instead.
  for (;;) {
    // Hidden names draw on the same counter, so numbers have gaps: in a fresh run the first file
    // of a new folder takes 1 for the source's hidden file, 2 for its own, and ends in -000003.
    final_name = numbered ? name + "-" + sequence_text(++sequence_) : name;
    if (renameat2(AT_FDCWD, incoming.c_str(), AT_FDCWD, (folder_path + "/" + final_name).c_str(), RENAME_NOREPLACE) ==
        0)
      return true;
    const int failure = errno;
    if (failure != EEXIST || !numbered) {
      unlink(incoming.c_str());
      errno = failure;
      if (failure == EEXIST) return true;  // the folder's source file is there already
      error = folder_path + "/" + final_name + ": cannot rename (" + std::strerror(failure) + ")";
      return false;
    }
  }
}

std::optional<std::string> Inbox::keep(const std::string& folder, const std::string& source, std::string_view content,
                                       const std::string& stamp, std::string& error, bool* no_room) {
  const std::string folder_path = directory_ + "/" + folder;
  // Remembers whether this call made the folder, as only then may the failure path below remove
  // it.
  const bool made = mkdir(folder_path.c_str(), 0755) == 0;
  if (!made && errno != EEXIST) {
    if (no_room != nullptr) *no_room = lacks_room(errno);
    error = folder_path + ": cannot create (" + std::strerror(errno) + ")";
    return std::nullopt;
  }
  std::string name;
  // The source file goes first, so a transfer is not placed in a folder whose source could not be
  // written. Two threads may both find it absent; the loser's rename meets EEXIST, which
  // write_whole takes as success for an unnumbered name.
  const bool kept = (source.empty() || access((folder_path + "/" + kSourceFile).c_str(), F_OK) == 0 ||
                     write_whole(folder_path, source.substr(0, kSourceFileLimit), kSourceFile, false, name, error)) &&
                    write_whole(folder_path, content, stamp, true, name, error);
  if (!kept) {
    // Read before the clean-up, whose unlink and rmdir may change errno.
    const int failure = errno;
    if (no_room != nullptr) *no_room = lacks_room(failure);
    // Only a folder still empty but for its source file goes.
    if (made) unlink((folder_path + "/" + kSourceFile).c_str()), rmdir(folder_path.c_str());
    return std::nullopt;
  }
  // One sync after both renames covers the source file's name and the transfer's.
  sync_directory(folder_path);
  return folder + "/" + name;
}

bool is_transfer_file_name(const std::string& name) {
  // A 9 stands for any digit, the other characters for themselves. "20261224T011500Z-1234567"
  // passes, its seventh digit being checked against '9'; a shorter number fails on length.
  constexpr std::string_view kPattern = "99999999T999999Z-999999";
  if (name.size() < kPattern.size()) return false;
  for (size_t i = 0; i < name.size(); ++i) {
    const char expected = i < kPattern.size() ? kPattern[i] : '9';  // the sequence may grow past six digits
    if (expected == '9' ? (name[i] < '0' || name[i] > '9') : name[i] != expected) return false;
  }
  return true;
}

// Not reversible: "a/b" and "a_b" share the folder "a_b". Leading '_' and '.' are stripped so that
// the result is neither hidden nor a step upwards: "../x" becomes ".._x", then "x".
std::string folder_for_source(const std::string& source) {
  std::string folder;
  for (const char c : source) {
    const bool kept = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                      c == '-' || c == '_';
    folder += kept ? c : '_';
  }
  while (!folder.empty() && (folder[0] == '_' || folder[0] == '.')) folder.erase(0, 1);
  // "///" leaves nothing and gives "source_"; a source called "rejected" gives "source_rejected",
  // apart from the refused transfers.
  if (folder.empty() || folder == kRejectedFolder) folder = "source_" + folder;
  return folder;
}

}  // namespace collect
