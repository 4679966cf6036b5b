#pragma once
// Drive A: as a directory of the host. DOS names from macro programs are
// formed here as DOS forms them and resolved on the directory: upper case, a
// trailing point and trailing blanks dropped, the name cut to 8 characters and
// the extension to 3, characters DOS refuses refused; "A:" and backslashes
// accepted. A name that would leave the directory is refused like a missing
// file. Resolving allocates nothing: names go into fixed buffers and the
// directory is read into a fixed buffer of its own.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

// Which file an entry is and how it stood when it was looked at: equal
// identities mean the same file, unchanged since (a change of its data, mode
// or links moves its change time).
struct FileIdentity {
  uint64_t device = 0;
  uint64_t inode = 0;
  int64_t changed_s = 0;
  int64_t changed_ns = 0;
  int64_t size = 0;
  bool known = false;

  bool same_file_unchanged(const FileIdentity& other) const {
    return known && other.known && device == other.device && inode == other.inode &&
           changed_s == other.changed_s && changed_ns == other.changed_ns;
  }
};

struct stat;
FileIdentity identity_of(const struct stat& st);

// A host path in a fixed buffer, with what resolving learnt of its last entry.
struct DiskPath {
  static constexpr size_t kCapacity = 4096;
  enum class Entry : uint8_t { Missing, Regular, Directory, Other };
  char text[kCapacity];
  size_t length = 0;
  size_t name_offset = 0;  // where the last component begins
  size_t root_length = 0;  // the disk's directory, before the first component
  Entry entry = Entry::Missing;
  FileIdentity identity;  // known when the last entry was looked at under its own name

  const char* c_str() const { return text; }
  const char* name() const { return text + name_offset; }
};

// The longest DOS form of one component: 8 characters, a point, 3 characters.
constexpr size_t kDosNameCapacity = 13;

// The DOS form of one path component [begin, end) into out (NUL-terminated);
// false when DOS refuses the name (empty, a device, a refused character, more
// than one point, a point first).
bool form_dos_name(const char* begin, const char* end, char (&out)[kDosNameCapacity]);

// Failures of a disk, simulated for tests of a program's failure paths: the
// runtime meets them as it would on a real disk, with the same error codes.
struct DiskFaults {
  // Mounted read-only: opening to write, creating, deleting and renaming fail with EROFS.
  bool read_only = false;
  // Bytes the files may still grow by; a write past them is cut short, and
  // the next fails with ENOSPC. A deleted, replaced or cut-back file gives its
  // bytes back. Free space reads as at most this. -1: the host's disk as it is.
  int64_t space_left = -1;
};

class Disk {
 public:
  explicit Disk(std::string directory = ".");

  DiskFaults faults;

  const std::string& directory() const { return directory_; }
  // Resolves a DOS name into path; false (errno set) when the name is refused.
  // An existing entry is matched regardless of case; a new one takes the
  // upper-case DOS form. Symbolic links anywhere on the way are refused.
  bool resolve(const char* dos_name, DiskPath& path) const;
  // The same, as a string (tools and tests).
  std::optional<std::string> resolve(const char* dos_name) const;
  // The host path of a new file beside target that no DOS name reaches.
  bool new_file_beside(const char* dos_name, DiskPath& path) const;
  // Opens the entry of a resolved path, or the folder that holds it, from the
  // disk's directory one component at a time without following a link: a
  // folder swapped for a link since it was resolved is refused (ELOOP or
  // ENOTDIR), never followed out of the disk. -1 with errno set.
  int open_entry(const DiskPath& path, int flags, unsigned mode = 0) const;
  int open_folder(const DiskPath& path) const;
  // Removes the new files that killed runs left in the folder of dos_name (or
  // in the root of the disk for nullptr), whatever their target: a file whose
  // process is gone and whose lock nobody holds.
  void remove_stale_new_files(const char* dos_name = nullptr) const;

 private:
  std::string directory_;
};
