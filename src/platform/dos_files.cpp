// Files of drive A: as host files of the disk directory. A small fixed table
// of handles, each with a read buffer so that reading line by line or record
// by record costs few system calls.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <climits>
#include <cstdio>
#include <cstring>
#include <strings.h>
#include <string>

#include "platform/dos.h"
#include "platform/terminal.h"

namespace {

struct OpenFile {
  // The descriptor, -1 when closed. Kept plus one, so that the table starts
  // all zeros and closed, in memory that start-up never writes.
  int fd() const { return fd_plus_one - 1; }
  void set_fd(int fd) { fd_plus_one = fd + 1; }
  // What every open and read touches comes first, on one page with the head
  // of the buffer, so that a short read touches no other.
  int fd_plus_one = 0;
  bool append = false;
  bool is_new = false;   // a file of dos_create_beside, at new_path
  bool keepable = false;  // a reader of a disk file, kept open when closed
  char name[16] = {};    // the DOS name it was opened by, for observers
  FileIdentity identity;  // of a keepable file, as it was opened
  int64_t position = 0;  // logical position of the next read or write
  int64_t buffer_start = 0;  // file offset of buffer[0]
  int32_t buffer_length = 0;
  // Large enough that a search over a record file pays about what one plain
  // pass of reads over it costs.
  char buffer[65536];
  DiskPath new_path;
};

constexpr int kMaxFiles = 8;
// Zeros in the executable's bss, initialised before any code runs (no
// constructor at start-up): the buffers are left out of any initialiser.
OpenFile files[kMaxFiles];

// A file one command reads, the next often reads again (a LOOKUPV per scan
// in the same table). A closed reader stays open here, and opening the same
// file, unchanged since, takes it up again instead of opening it anew. Its
// identity holds while it is kept: an open descriptor keeps the inode, and so
// its number, from going to another file. Most recently closed first.
struct KeptReader {
  int fd = -1;
  FileIdentity identity;
};
constexpr int kKeptReaders = 4;
KeptReader kept_readers[kKeptReaders];

void keep_reader(int fd, const FileIdentity& identity) {
  if (kept_readers[kKeptReaders - 1].fd >= 0) close(kept_readers[kKeptReaders - 1].fd);
  for (int i = kKeptReaders - 1; i > 0; --i) kept_readers[i] = kept_readers[i - 1];
  kept_readers[0] = KeptReader{fd, identity};
}

// The kept descriptor of the file identity names, taken out of the keep; -1
// when none is kept.
int take_kept_reader(const FileIdentity& identity) {
  for (int i = 0; i < kKeptReaders; ++i) {
    if (kept_readers[i].fd < 0 || !kept_readers[i].identity.same_file_unchanged(identity)) continue;
    const int fd = kept_readers[i].fd;
    for (int j = i; j + 1 < kKeptReaders; ++j) kept_readers[j] = kept_readers[j + 1];
    kept_readers[kKeptReaders - 1] = KeptReader{};
    return fd;
  }
  return -1;
}

// A file deleted or replaced gives its space back once no descriptor holds it.
void close_kept_readers() {
  for (KeptReader& k : kept_readers) {
    if (k.fd >= 0) close(k.fd);
    k = KeptReader{};
  }
}

OpenFile* file_of(int32_t handle) {
  if (handle < 0 || handle >= kMaxFiles || files[handle].fd() < 0) return nullptr;
  return &files[handle];
}

void keep_name(OpenFile& f, const char* name) {
  size_t n = 0;
  for (; name[n] != 0 && n + 1 < sizeof f.name; ++n) f.name[n] = name[n];
  f.name[n] = 0;
}

// Tells the observer, if any; errno is kept for the caller.
void report(FileAction action, const char* name, int64_t count, int64_t offset = -1, int32_t requested = 0,
            int error = 0, bool refused = false) {
  RunEvents* events = terminal().events;
  if (events == nullptr) return;
  const int saved = errno;
  events->file(FileEvent{action, name, count, offset, requested, error, refused});
  errno = saved;
}

void report_open(const char* name, int64_t size, bool kept, bool writing) {
  RunEvents* events = terminal().events;
  if (events == nullptr) return;
  const int saved = errno;
  FileEvent event{FileAction::Open, name, size};
  event.kept = kept;
  event.writing = writing;
  events->file(event);
  errno = saved;
}

// Removes a file the runtime made itself, through its folder opened beneath
// the disk; errno is kept for the caller's report.
void remove_entry(const DiskPath& path) {
  const int error = errno;
  const int folder = terminal().disk.open_folder(path);
  if (folder >= 0) {
    unlinkat(folder, path.name(), 0);
    close(folder);
  }
  errno = error;
}

void report_failure(FileAction action, const char* name, int error = errno) {
  report(action, name, 0, -1, 0, error);
}

bool has_free_handle() {
  for (const OpenFile& f : files) {
    if (f.fd() < 0) return true;
  }
  return false;
}

int32_t take_handle(int fd, bool append, const DiskPath* new_path = nullptr) {
  for (int32_t h = 0; h < kMaxFiles; ++h) {
    if (files[h].fd() < 0) {
      files[h].set_fd(fd);
      files[h].append = append;
      files[h].is_new = new_path != nullptr;
      files[h].keepable = false;
      if (new_path != nullptr) files[h].new_path = *new_path;
      files[h].position = append ? lseek(fd, 0, SEEK_END) : 0;
      files[h].buffer_length = 0;
      return h;
    }
  }
  close(fd);
  errno = EMFILE;
  return kDosNoFile;
}

int open_flags(DosOpen mode) {
  switch (mode) {
    case DosOpen::Read: return O_RDONLY;
    case DosOpen::ReadWrite: return O_RDWR;
    case DosOpen::Append: return O_WRONLY | O_APPEND | O_CREAT;
    // Emptied only once it is known to be a file this process may write.
    case DosOpen::Create: return O_WRONLY | O_CREAT;
  }
  return O_RDONLY;
}

// Another process's lock is waited for a little at a time, as a wait for a
// key is: a run asked to end (a signal, --timeout) ends during the wait
// instead of when the other process lets go.
bool lock_exclusively(int fd) {
  constexpr timespec kNap{0, 20'000'000};
  for (;;) {
    if (flock(fd, LOCK_EX | LOCK_NB) == 0) return true;
    if (errno != EWOULDBLOCK && errno != EINTR) return false;
    if (RunEvents* events = terminal().events) events->waiting();
    nanosleep(&kNap, nullptr);
  }
}

// Whether an opened file may be used: a regular file, and for writing one
// with a single name, so that a hard link to a file outside the disk cannot
// carry writes there. A writer takes the file's lock, held until it closes,
// so that appends and record writes of several processes (from the length
// they read to the cut-back of a failed write) do not interleave.
bool usable(int fd, bool writing, const struct stat& st) {
  if (!S_ISREG(st.st_mode)) {
    errno = ENXIO;
    return false;
  }
  if (!writing) return true;
  if (st.st_nlink > 1) {
    errno = EMLINK;
    return false;
  }
  return lock_exclusively(fd);
}

// Whether count bytes written now end within the 32-bit sizes the runtime
// works with; a file never grows past them, where its size could not be read.
bool within_reach(const OpenFile& f, int32_t count) {
  int64_t at = f.position;
  if (f.append) {
    struct stat st {};
    if (fstat(f.fd(), &st) != 0) return false;
    at = st.st_size;
  }
  return at + count <= INT32_MAX;
}

// Refills the buffer at the current position, with up to want bytes; false
// at the end or on error.
bool fill(OpenFile& f, size_t want = sizeof OpenFile::buffer) {
  if (want > sizeof f.buffer) want = sizeof f.buffer;
  ssize_t n;
  do {
    n = pread(f.fd(), f.buffer, want, f.position);
  } while (n < 0 && errno == EINTR);
  f.buffer_start = f.position;
  f.buffer_length = n > 0 ? static_cast<int32_t>(n) : 0;
  return n > 0;
}

bool in_buffer(const OpenFile& f) {
  return f.position >= f.buffer_start && f.position < f.buffer_start + f.buffer_length;
}

DiskFaults& faults() { return terminal().disk.faults; }

// False, with errno EROFS, when the disk refuses every change.
bool disk_writable() {
  if (!faults().read_only) return true;
  errno = EROFS;
  return false;
}

// Of count bytes to write at the file position, those that still fit on a
// disk with a limited space: all, fewer, or none (errno ENOSPC).
int32_t bytes_that_fit(const OpenFile& f, int32_t count) {
  const int64_t left = faults().space_left;
  if (left < 0 || count == 0) return count;
  struct stat st {};
  if (fstat(f.fd(), &st) != 0) return count;
  const int64_t at = f.append ? st.st_size : f.position;
  const int64_t growth = at + count - st.st_size;
  if (growth <= left) return count;
  const int64_t fit = st.st_size + left - at;
  if (fit > 0) return static_cast<int32_t>(fit);
  errno = ENOSPC;
  return -1;
}

// Space given back or taken by a file that changed its size by delta bytes.
void count_space(int64_t delta) {
  int64_t& left = faults().space_left;
  if (left >= 0) left = left - delta < 0 ? 0 : left - delta;
}

}  // namespace

const char* file_action_verb(FileAction action) {
  switch (action) {
    case FileAction::Open: return "open";
    case FileAction::Create: return "create";
    case FileAction::Read: return "read";
    case FileAction::Write: return "write";
    case FileAction::Commit: return "force to the disk";
    case FileAction::Truncate: return "cut back";
    case FileAction::Delete: return "delete";
    case FileAction::Rename: return "put in place";
  }
  return "use";
}

// The runtime loads its program by this name.
static bool is_program_name(const char* name) {
  if ((name[0] == 'A' || name[0] == 'a') && name[1] == ':') name += 2;
  if (*name == '\\') ++name;
  return strcasecmp(name, "MACRO") == 0;
}

static int32_t open_given_program(const char* name) {
  const int fd = terminal().open_program();
  if (fd < 0) return kDosNoFile;
  const int32_t handle = take_handle(fd, false);
  if (handle != kDosNoFile) keep_name(files[handle], name);
  return handle;
}

// A handle for a reader of a disk file, kept open when it is closed.
static int32_t take_reader(int fd, const FileIdentity& identity, const char* name, bool kept) {
  const int32_t handle = take_handle(fd, false);
  if (handle == kDosNoFile) {
    report_failure(FileAction::Open, name, EMFILE);
    return kDosNoFile;
  }
  files[handle].keepable = true;
  files[handle].identity = identity;
  keep_name(files[handle], name);
  report_open(name, identity.size, kept, false);
  return handle;
}

int32_t dos_open(const char* name, DosOpen mode) {
  if (mode == DosOpen::Read && terminal().has_program() && is_program_name(name))
    return open_given_program(name);
  const bool creates = mode == DosOpen::Append || mode == DosOpen::Create;
  const FileAction action = creates ? FileAction::Create : FileAction::Open;
  // No file is created for a handle that cannot be had.
  if (!has_free_handle()) {
    report_failure(action, name, EMFILE);
    errno = EMFILE;
    return kDosNoFile;
  }
  DiskPath path;
  if (!terminal().disk.resolve(name, path)) {
    report(action, name, 0, -1, 0, errno, true);
    return kDosNoFile;
  }
  // Only regular files are files of the disk: a FIFO, socket or device is
  // refused before it is opened, and O_NONBLOCK keeps one that appeared
  // since from holding the open up.
  if (path.entry == DiskPath::Entry::Other || path.entry == DiskPath::Entry::Directory) {
    report(action, name, 0, -1, 0, path.entry == DiskPath::Entry::Directory ? EISDIR : ENXIO, true);
    errno = path.entry == DiskPath::Entry::Directory ? EISDIR : ENXIO;
    return kDosNoFile;
  }
  if (mode == DosOpen::Read) {
    const int kept = take_kept_reader(path.identity);
    if (kept >= 0) return take_reader(kept, path.identity, name, true);
  }
  const bool exists = path.entry == DiskPath::Entry::Regular;
  // A read-only disk refuses a write even to a missing file, as the system does.
  const bool refused = mode != DosOpen::Read && !disk_writable() && (exists || creates);
  const int fd = refused ? -1 : terminal().disk.open_entry(path, open_flags(mode) | O_NONBLOCK | O_NOCTTY, 0644);
  if (fd < 0) {
    report_failure(action, name);
    return kDosNoFile;
  }
  struct stat st {};
  if (fstat(fd, &st) != 0 || !usable(fd, mode != DosOpen::Read, st) ||
      (mode == DosOpen::Create && ftruncate(fd, 0) != 0)) {
    const int error = errno;
    close(fd);
    report(action, name, 0, -1, 0, error, error == ENXIO || error == EMLINK);
    errno = error;
    return kDosNoFile;
  }
  if (mode == DosOpen::Create) count_space(-st.st_size);
  if (mode == DosOpen::Read) return take_reader(fd, identity_of(st), name, false);
  if (mode == DosOpen::Create) st.st_size = 0;
  const int32_t handle = take_handle(fd, mode == DosOpen::Append);
  if (handle == kDosNoFile) {
    report_failure(action, name, EMFILE);
    return kDosNoFile;
  }
  keep_name(files[handle], name);
  if (action == FileAction::Open) report_open(name, st.st_size, false, true);
  else report(action, name, st.st_size);
  return handle;
}

int32_t dos_read(int32_t handle, void* out, int32_t count) {
  OpenFile* f = file_of(handle);
  if (f == nullptr || count < 0) return -1;
  auto* bytes = static_cast<char*>(out);
  int32_t done = 0;
  while (done < count) {
    if (!in_buffer(*f) && !fill(*f)) break;
    const int64_t offset = f->position - f->buffer_start;
    int32_t n = static_cast<int32_t>(f->buffer_length - offset);
    if (n > count - done) n = count - done;
    std::memcpy(bytes + done, f->buffer + offset, n);
    done += n;
    f->position += n;
  }
  report(FileAction::Read, f->name, done, f->position - done, count);
  return done;
}

int32_t dos_read_in_place(int32_t handle, const char** bytes, int32_t block_size, int32_t limit) {
  OpenFile* f = file_of(handle);
  if (f == nullptr || block_size <= 0 || limit < 0) return -1;
  if (block_size > static_cast<int32_t>(sizeof f->buffer)) return 0;
  const int64_t buffered = in_buffer(*f) ? f->buffer_start + f->buffer_length - f->position : 0;
  // A small request (a few records) reads no more than it needs.
  if (buffered < block_size && !fill(*f, static_cast<size_t>(limit > block_size ? limit : block_size))) return 0;
  const int64_t offset = f->position - f->buffer_start;
  int64_t n = f->buffer_length - offset;
  if (n > limit) n = limit;
  n -= n % block_size;
  *bytes = f->buffer + offset;
  f->position += n;
  report(FileAction::Read, f->name, n, f->position - n, limit);
  return static_cast<int32_t>(n);
}

int32_t dos_read_line(int32_t handle, char* out, int32_t limit) {
  OpenFile* f = file_of(handle);
  if (f == nullptr || limit <= 0) return 0;
  int32_t done = 0;
  while (done + 1 < limit) {
    if (!in_buffer(*f) && !fill(*f)) break;
    const char c = f->buffer[f->position - f->buffer_start];
    out[done++] = c;
    ++f->position;
    if (c == '\n') break;
  }
  out[done] = 0;
  report(FileAction::Read, f->name, done, f->position - done, limit - 1);
  return done;
}

int32_t dos_read_at(int32_t handle, void* out, int32_t count, int32_t offset) {
  OpenFile* f = file_of(handle);
  if (f == nullptr || count < 0 || offset < 0) return -1;
  ssize_t n;
  do {
    n = pread(f->fd(), out, count, offset);
  } while (n < 0 && errno == EINTR);
  if (n < 0) report_failure(FileAction::Read, f->name);
  else report(FileAction::Read, f->name, n, offset, count);
  return n < 0 ? -1 : static_cast<int32_t>(n);
}

int32_t dos_write(int32_t handle, const void* in, int32_t count) {
  OpenFile* f = file_of(handle);
  if (f == nullptr || count < 0) return -1;
  if (!within_reach(*f, count)) {
    report(FileAction::Write, f->name, 0, f->position, count, EFBIG);
    errno = EFBIG;
    return -1;
  }
  f->buffer_length = 0;
  struct stat before {};
  if (faults().space_left >= 0) fstat(f->fd(), &before);
  const int32_t fit = bytes_that_fit(*f, count);
  ssize_t n = fit;
  if (fit > 0) {
    do {
      n = f->append ? write(f->fd(), in, fit) : pwrite(f->fd(), in, fit, f->position);
    } while (n < 0 && errno == EINTR);
  }
  if (n < 0) {
    report(FileAction::Write, f->name, 0, f->position, count, errno);
    return -1;
  }
  f->position = f->append ? lseek(f->fd(), 0, SEEK_CUR) : f->position + n;
  if (faults().space_left >= 0 && f->position > before.st_size) count_space(f->position - before.st_size);
  report(FileAction::Write, f->name, n, f->position - n, count);
  // A new file is put in place after an fsync; starting the disk on it while
  // it grows leaves that fsync little to do.
  constexpr int64_t kWritebackStep = 1 << 20;
  if (f->is_new && f->position / kWritebackStep != (f->position - n) / kWritebackStep)
    sync_file_range(f->fd(), 0, 0, SYNC_FILE_RANGE_WRITE);
  return static_cast<int32_t>(n);
}

int32_t dos_seek(int32_t handle, int32_t offset, DosSeek whence) {
  OpenFile* f = file_of(handle);
  if (f == nullptr) return -1;
  int64_t base = 0;
  if (whence == DosSeek::Current) base = f->position;
  if (whence == DosSeek::End) {
    struct stat st {};
    if (fstat(f->fd(), &st) != 0) return -1;
    // A file of 2 GiB or more reports the largest size a 32-bit program
    // can hold, so that it still counts as holding data.
    base = st.st_size > INT32_MAX ? INT32_MAX : st.st_size;
  }
  const int64_t target = base + offset;
  if (target < 0 || target > INT32_MAX) return -1;
  f->position = target;
  return static_cast<int32_t>(target);
}

int dos_commit(int32_t handle) {
  OpenFile* f = file_of(handle);
  if (f == nullptr) return 0;
  if (fsync(f->fd()) != 0) {
    report_failure(FileAction::Commit, f->name);
    return 0;
  }
  report(FileAction::Commit, f->name, 0);
  return 1;
}

int dos_truncate(int32_t handle, int32_t length) {
  OpenFile* f = file_of(handle);
  if (f == nullptr || length < 0) return 0;
  // The end of a larger file is out of reach: a cut-back to a length read
  // through the clamped size would remove its data.
  struct stat st {};
  if (fstat(f->fd(), &st) != 0) {
    report_failure(FileAction::Truncate, f->name);
    return 0;
  }
  if (st.st_size > INT32_MAX) {
    report_failure(FileAction::Truncate, f->name, EFBIG);
    errno = EFBIG;
    return 0;
  }
  f->buffer_length = 0;
  const bool no_room = faults().space_left >= 0 && length - st.st_size > faults().space_left;
  if (no_room) errno = ENOSPC;
  if (no_room || ftruncate(f->fd(), length) != 0) {
    report_failure(FileAction::Truncate, f->name);
    return 0;
  }
  count_space(length - st.st_size);
  report(FileAction::Truncate, f->name, length);
  return 1;
}

void dos_close(int32_t handle) {
  OpenFile* f = file_of(handle);
  if (f == nullptr) return;
  if (f->keepable) keep_reader(f->fd(), f->identity);
  else close(f->fd());
  f->set_fd(-1);
  f->keepable = false;
  f->is_new = false;
  f->name[0] = 0;
}

int dos_delete(const char* name) {
  DiskPath path;
  if (!terminal().disk.resolve(name, path)) {
    report(FileAction::Delete, name, 0, -1, 0, errno, true);
    return 0;
  }
  struct stat st {};
  const int folder = path.entry == DiskPath::Entry::Regular ? terminal().disk.open_folder(path) : -1;
  if (folder < 0 || fstatat(folder, path.name(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) {
    const int error = path.entry == DiskPath::Entry::Missing ? ENOENT : ENXIO;
    if (folder >= 0) close(folder);
    report_failure(FileAction::Delete, name, error);
    errno = error;
    return 0;
  }
  const bool removed = disk_writable() && unlinkat(folder, path.name(), 0) == 0;
  const int error = errno;
  close(folder);
  if (!removed) {
    report_failure(FileAction::Delete, name, error);
    return 0;
  }
  count_space(-st.st_size);
  close_kept_readers();
  report(FileAction::Delete, name, st.st_size);
  return 1;
}

int32_t dos_create_beside(const char* target) {
  if (!has_free_handle()) {
    report_failure(FileAction::Create, target, EMFILE);
    errno = EMFILE;
    return kDosNoFile;
  }
  terminal().disk.remove_stale_new_files(target);
  DiskPath path;
  if (!terminal().disk.new_file_beside(target, path)) {
    report(FileAction::Create, target, 0, -1, 0, errno, true);
    return kDosNoFile;
  }
  if (!disk_writable()) {
    report_failure(FileAction::Create, target);
    return kDosNoFile;
  }
  // A leftover of an earlier process with this PID is never written through.
  remove_entry(path);
  const int fd = terminal().disk.open_entry(path, O_WRONLY | O_CREAT | O_EXCL, 0644);
  if (fd < 0) {
    report_failure(FileAction::Create, target);
    return kDosNoFile;
  }
  // Its lock tells other processes that the file is in use, whatever its PID.
  flock(fd, LOCK_EX | LOCK_NB);
  const int32_t handle = take_handle(fd, false, &path);
  if (handle == kDosNoFile) {
    remove_entry(path);
    report_failure(FileAction::Create, target, EMFILE);
    errno = EMFILE;
    return kDosNoFile;
  }
  keep_name(files[handle], target);
  report(FileAction::Create, target, 0);
  return handle;
}

namespace {

void remove_new_file(const OpenFile& f) {
  struct stat st {};
  if (fstat(f.fd(), &st) == 0) count_space(-st.st_size);
  remove_entry(f.new_path);
}

// Puts the new file of f in place of target while its lock is still held;
// reports what failed.
bool put_in_place(const OpenFile& f, const char* target) {
  if (fsync(f.fd()) != 0) {
    report_failure(FileAction::Commit, target);
    return false;
  }
  DiskPath path;
  if (!terminal().disk.resolve(target, path)) {
    report(FileAction::Rename, target, 0, -1, 0, errno, true);
    return false;
  }
  if (path.entry != DiskPath::Entry::Missing && path.entry != DiskPath::Entry::Regular) {
    errno = ENXIO;
    report(FileAction::Rename, target, 0, -1, 0, ENXIO, true);
    return false;
  }
  const int64_t replaced_size = path.entry == DiskPath::Entry::Regular && path.identity.known ? path.identity.size : 0;
  const int from = terminal().disk.open_folder(f.new_path);
  const int to = from >= 0 ? terminal().disk.open_folder(path) : -1;
  const bool renamed = to >= 0 && renameat(from, f.new_path.name(), to, path.name()) == 0;
  const int error = errno;
  if (from >= 0) close(from);
  if (to >= 0) close(to);
  if (!renamed) {
    report_failure(FileAction::Rename, target, error);
    return false;
  }
  count_space(-replaced_size);
  close_kept_readers();
  report(FileAction::Rename, target, 0);
  return true;
}

}  // namespace

int dos_replace(int32_t handle, const char* target) {
  OpenFile* f = file_of(handle);
  if (f == nullptr || !f->is_new) return 0;
  const bool replaced = put_in_place(*f, target);
  const int error = errno;
  if (!replaced) remove_new_file(*f);
  dos_close(handle);
  errno = error;
  return replaced ? 1 : 0;
}

void dos_discard_new(int32_t handle) {
  OpenFile* f = file_of(handle);
  if (f == nullptr) return;
  if (f->is_new) remove_new_file(*f);
  dos_close(handle);
}
