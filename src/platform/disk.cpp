/*
 * Turns DOS names into host paths below one directory and opens what they name. Disk::resolve
 * splits a name at its separators, form_dos_name gives each part its DOS form, and append_entry
 * looks that form up and extends the DiskPath, recording the kind, offset and identity of the last
 * entry. open_entry and open_folder walk the resolved path again from the disk's directory through
 * folder handles, so they need a path that resolve or new_file_beside has filled. Resolving and
 * opening leave the reason for a failure in errno.
 */
#include "platform/disk.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

constexpr const char* kDeviceNames[] = {"CON", "PRN", "AUX", "NUL", "CLOCK$", "COM1", "COM2", "COM3",
                                        "COM4", "COM5", "COM6", "COM7", "COM8", "COM9", "LPT1",
                                        "LPT2", "LPT3", "LPT4", "LPT5", "LPT6", "LPT7", "LPT8", "LPT9"};
// Besides control characters and the blank (inside a name), DOS refuses these.
constexpr char kRefusedCharacters[] = "\"*+,/:;<=>?[\\]|";
constexpr size_t kBaseLength = 8;
constexpr size_t kExtensionLength = 3;
constexpr char kNewFilePrefix[] = ".dcterm-new-";

char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool same_ignoring_case(const char* a, const char* b) {
  for (; *a != 0 && *b != 0; ++a, ++b) {
    if (upper(*a) != upper(*b)) return false;
  }
  return *a == *b;
}

bool refused_character(unsigned char c) {
  return c < 32 || c == ' ' || c == 0x7F || std::strchr(kRefusedCharacters, c) != nullptr;
}

// stem is not terminated, so it is copied into a zeroed buffer first. The caller passes the name
// part without its extension, which makes CON.TXT a device while CONSOLE is an ordinary name.
bool is_device_stem(const char* stem, size_t length) {
  char text[kDosNameCapacity] = {};
  if (length >= sizeof text) return false;
  std::memcpy(text, stem, length);
  for (const char* device : kDeviceNames) {
    if (same_ignoring_case(text, device)) return true;
  }
  return false;
}

// Appends text to path; false when the buffer cannot take it.
bool append(DiskPath& path, const char* text, size_t length) {
  // The >= keeps one byte for the terminator; on failure path is unchanged.
  if (path.length + length >= DiskPath::kCapacity) return false;
  std::memcpy(path.text + path.length, text, length);
  path.length += length;
  path.text[path.length] = 0;
  return true;
}

bool append(DiskPath& path, const char* text) { return append(path, text, std::strlen(text)); }

DiskPath::Entry entry_kind(unsigned char type) {
  switch (type) {
    case DT_REG: return DiskPath::Entry::Regular;
    case DT_DIR: return DiskPath::Entry::Directory;
    default: return DiskPath::Entry::Other;
  }
}

DiskPath::Entry entry_of_mode(mode_t mode) {
  return S_ISREG(mode) ? DiskPath::Entry::Regular
         : S_ISDIR(mode) ? DiskPath::Entry::Directory : DiskPath::Entry::Other;
}

// One directory read through a fixed buffer with getdents64.
class DirectoryReader {
 public:
  explicit DirectoryReader(const char* path)
      : fd_(open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW)) {}
  DirectoryReader(const DirectoryReader&) = delete;
  DirectoryReader& operator=(const DirectoryReader&) = delete;
  ~DirectoryReader() {
    if (fd_ >= 0) close(fd_);
  }
  int fd() const { return fd_; }
  // The next entry, or nullptr at the end.
  const dirent64* next() {
    if (fd_ < 0) return nullptr;
    if (offset_ >= filled_) {
      const ssize_t n = getdents64(fd_, buffer_, sizeof buffer_);
      if (n <= 0) return nullptr;
      filled_ = static_cast<size_t>(n);
      offset_ = 0;
    }
    const auto* entry = reinterpret_cast<const dirent64*>(buffer_ + offset_);
    offset_ += entry->d_reclen;
    // Points into buffer_, so it holds only until a later call refills the buffer.
    return entry;
  }

 private:
  int fd_;
  alignas(dirent64) char buffer_[8192];
  size_t filled_ = 0;
  size_t offset_ = 0;
};

// The spelling DOS forms is the one new files get, so most names are found
// under it without reading the directory. False when there is no such entry
// (path is left as it was), or for a link with errno EACCES.
bool append_exact_entry(DiskPath& path, const char* dos_name, bool& refused) {
  const size_t length = path.length;
  if (!append(path, "/") || !append(path, dos_name)) {
    path.length = length;
    path.text[length] = 0;
    return false;
  }
  struct stat st {};
  if (lstat(path.text, &st) == 0) {
    // lstat looks at the link itself. A link returns true with refused set, which append_entry
    // turns into its failure without reading the directory.
    refused = S_ISLNK(st.st_mode);
    if (refused) errno = EACCES;
    path.name_offset = length + 1;
    path.entry = entry_of_mode(st.st_mode);
    path.identity = identity_of(st);
    return true;
  }
  path.length = length;
  path.text[length] = 0;
  return false;
}

// Appends to path the entry of its directory that matches the DOS name (the
// exact spelling first, else any case), or the DOS name itself when none does.
// False for a link: it could lead out of the disk.
bool append_entry(DiskPath& path, const char* dos_name) {
  bool refused = false;
  if (append_exact_entry(path, dos_name, refused)) return !refused;
  DirectoryReader directory(path.length == 0 ? "." : path.text);
  char found[256] = {};
  unsigned char found_type = DT_UNKNOWN;
  while (const dirent64* entry = directory.next()) {
    if (std::strcmp(entry->d_name, dos_name) == 0) {
      std::strcpy(found, entry->d_name);
      found_type = entry->d_type;
      break;
    }
    // Keeps the first match in another case but reads on, since an exact spelling found later
    // replaces it.
    if (found[0] == 0 && same_ignoring_case(entry->d_name, dos_name)) {
      std::strcpy(found, entry->d_name);  // as long as dos_name, which fits
      found_type = entry->d_type;
    }
  }
  const bool exists = found[0] != 0;
  DiskPath::Entry kind = DiskPath::Entry::Missing;
  if (exists) {
    bool link = found_type == DT_LNK;
    kind = entry_kind(found_type);
    // Some file systems do not report a type with the entry, so it is looked up here without
    // following a link.
    if (found_type == DT_UNKNOWN) {
      struct stat st {};
      if (fstatat(directory.fd(), found, &st, AT_SYMLINK_NOFOLLOW) != 0) return false;
      link = S_ISLNK(st.st_mode);
      kind = entry_of_mode(st.st_mode);
    }
    if (link) {
      errno = EACCES;
      return false;
    }
  }
  path.name_offset = path.length + 1;
  path.entry = kind;
  // An entry found by reading the directory gets no known identity, so same_file_unchanged is
  // false for it.
  path.identity = FileIdentity{};
  if (!append(path, "/") || !append(path, exists ? found : dos_name)) {
    errno = ENAMETOOLONG;
    return false;
  }
  return true;
}

bool is_separator(char c) { return c == '\\' || c == '/'; }

}  // namespace

FileIdentity identity_of(const struct stat& st) {
  return FileIdentity{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino),
                      static_cast<int64_t>(st.st_ctim.tv_sec), static_cast<int64_t>(st.st_ctim.tv_nsec),
                      static_cast<int64_t>(st.st_size), true};
}

// Trims, checks, cuts and then copies: "readme.text" becomes README.TEX and "ab  .c" becomes AB.C.
// The names "." and ".." lose all their points and are refused as empty, so no component can climb
// out of the directory.
bool form_dos_name(const char* begin, const char* end, char (&out)[kDosNameCapacity]) {
  // Trailing points and blanks carry no meaning: "ART." and "ART " are ART.
  while (end > begin && (end[-1] == '.' || end[-1] == ' ')) --end;
  const char* point = std::find(begin, end, '.');
  if (point == end) point = nullptr;
  const char* base_end = point != nullptr ? point : end;
  const char* extension = point != nullptr ? point + 1 : end;
  // Blanks before the point pad the name part, as in a directory entry.
  while (base_end > begin && base_end[-1] == ' ') --base_end;
  if (base_end == begin) return false;
  for (const char* c = begin; c < end; ++c) {
    // Skips the point and the padding blanks before it. Any other point or blank is refused, even
    // beyond the 8 and 3 characters that are kept.
    if (c == point || (c >= base_end && c < extension)) continue;
    if (*c == '.' || refused_character(static_cast<unsigned char>(*c))) return false;
  }
  const size_t base_length = std::min<size_t>(base_end - begin, kBaseLength);
  const size_t extension_length = std::min<size_t>(end - extension, kExtensionLength);
  if (is_device_stem(begin, base_length)) return false;
  size_t n = 0;
  for (size_t i = 0; i < base_length; ++i) out[n++] = upper(begin[i]);
  if (extension_length > 0) {
    out[n++] = '.';
    for (size_t i = 0; i < extension_length; ++i) out[n++] = upper(extension[i]);
  }
  out[n] = 0;
  return true;
}

Disk::Disk(std::string directory) : directory_(directory.empty() ? "." : std::move(directory)) {}

// Extends path one component at a time: with the directory /disk, "a:\sub\art.text" gives
// /disk/SUB/ART.TEX when neither entry exists yet. After a failure path may still hold the
// components resolved so far.
bool Disk::resolve(const char* dos_name, DiskPath& path) const {
  path.length = 0;
  path.text[0] = 0;
  path.entry = DiskPath::Entry::Missing;
  path.identity = FileIdentity{};
  if (!append(path, directory_.c_str())) {
    errno = ENAMETOOLONG;
    return false;
  }
  path.root_length = path.length;
  const char* name = dos_name;
  // Only A: is dropped. With another drive letter the colon reaches form_dos_name, which refuses
  // it, and the result is EINVAL.
  if ((name[0] == 'a' || name[0] == 'A') && name[1] == ':') name += 2;
  bool any = false;
  // A leading backslash names the root of the disk; empty components are skipped.
  for (const char* at = name; *at != 0;) {
    if (is_separator(*at)) {
      ++at;
      continue;
    }
    const char* end = at;
    while (*end != 0 && !is_separator(*end)) ++end;
    char component[kDosNameCapacity];
    // A missing folder does not stop the resolving; opening such a path fails later in
    // open_folder. An existing entry that is not a directory is refused here as soon as another
    // component follows it.
    if (any && path.entry != DiskPath::Entry::Directory && path.entry != DiskPath::Entry::Missing) {
      errno = ENOTDIR;
      return false;
    }
    if (!form_dos_name(at, end, component)) {
      errno = EINVAL;
      return false;
    }
    if (!append_entry(path, component)) return false;
    any = true;
    at = end;
  }
  if (!any) errno = ENOENT;
  return any;
}

// The caller owns the returned handle. The text from root_length to name_offset is walked: in
// /disk/SUB/ART.TXT these are 5 and 10, so SUB is opened from the handle of /disk, and the next
// round finds only the slash and stops.
int Disk::open_folder(const DiskPath& path) const {
  int folder = open(directory_.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  // Each component between the disk's directory and the entry's name.
  for (size_t at = path.root_length; folder >= 0 && at < path.name_offset;) {
    while (at < path.name_offset && path.text[at] == '/') ++at;
    size_t end = at;
    while (end < path.name_offset && path.text[end] != '/') ++end;
    if (end == at) break;
    char component[256];
    if (end - at >= sizeof component) {
      close(folder);
      errno = ENAMETOOLONG;
      return -1;
    }
    std::memcpy(component, path.text + at, end - at);
    component[end - at] = 0;
    const int next = openat(folder, component, O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    // close may overwrite errno, so the value from openat is kept across it. A failed openat
    // leaves -1 in folder, which ends the loop.
    const int error = errno;
    close(folder);
    errno = error;
    folder = next;
    at = end;
  }
  return folder;
}

int Disk::open_entry(const DiskPath& path, int flags, unsigned mode) const {
  const int folder = open_folder(path);
  if (folder < 0) return -1;
  const int fd = openat(folder, path.name(), flags | O_NOFOLLOW | O_CLOEXEC, static_cast<mode_t>(mode));
  const int error = errno;
  close(folder);
  errno = error;
  return fd;
}

std::optional<std::string> Disk::resolve(const char* dos_name) const {
  DiskPath path;
  if (!resolve(dos_name, path)) return std::nullopt;
  return std::string(path.text, path.length);
}

// Gives ART.TXT a neighbour such as .dcterm-new-4711-ART.TXT. A DOS form cannot begin with a
// point, which keeps the file out of a program's reach, and the process number lets
// remove_stale_new_files tell whose it is.
bool Disk::new_file_beside(const char* dos_name, DiskPath& path) const {
  if (!resolve(dos_name, path)) return false;
  char name[kDosNameCapacity + 1];
  // Copied out first, because the appends below overwrite the place where it stands.
  std::strcpy(name, path.name());  // an entry that matches a DOS form is as short as it
  char pid[24];
  const int pid_length = std::snprintf(pid, sizeof pid, "%ld-", static_cast<long>(getpid()));
  // name_offset stays as it is, so name() and open_entry work on the new name.
  path.length = path.name_offset;
  path.text[path.length] = 0;
  path.entry = DiskPath::Entry::Missing;
  path.identity = FileIdentity{};
  if (!append(path, kNewFilePrefix) || !append(path, pid, pid_length) || !append(path, name)) {
    errno = ENAMETOOLONG;
    return false;
  }
  return true;
}

void Disk::remove_stale_new_files(const char* dos_name) const {
  DiskPath folder;
  if (dos_name != nullptr) {
    if (!resolve(dos_name, folder)) return;
    folder.length = folder.name_offset - 1;
    folder.text[folder.length] = 0;
  } else if (!append(folder, directory_.c_str())) {
    return;
  }
  DirectoryReader directory(folder.text);
  constexpr size_t prefix = sizeof kNewFilePrefix - 1;
  while (const dirent64* entry = directory.next()) {
    if (std::strncmp(entry->d_name, kNewFilePrefix, prefix) != 0) continue;
    char* end = nullptr;
    const long pid = std::strtol(entry->d_name + prefix, &end, 10);
    // The number must end at the dash. This process's own files are passed over, as it may still
    // be writing them.
    if (pid <= 0 || *end != '-' || pid == getpid()) continue;
    // A live process may be writing it (or a process of another PID space,
    // which its lock tells).
    if (kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH) continue;
    // O_NONBLOCK keeps the open from waiting when the entry is a FIFO.
    const int fd = openat(directory.fd(), entry->d_name, O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat st {};
    // LOCK_NB gives up at once when the lock is held elsewhere. The file is removed while this
    // lock is held, and the close below releases it.
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && flock(fd, LOCK_EX | LOCK_NB) == 0)
      unlinkat(directory.fd(), entry->d_name, 0);
    close(fd);
  }
}
