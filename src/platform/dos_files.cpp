// Files of drive A: as host files of the disk directory. A small fixed table
// of handles, each with a read buffer so that reading line by line or record
// by record costs few system calls.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <strings.h>
#include <string>

#include "platform/dos.h"
#include "platform/terminal.h"

namespace {

struct OpenFile {
  int fd = -1;
  bool append = false;
  std::string new_path;  // set for a file of dos_create_beside
  char name[16] = {};    // the DOS name it was opened by, for observers
  int64_t position = 0;  // logical position of the next read or write
  // Large enough that a search over a record file pays about what one plain
  // pass of reads over it costs.
  char buffer[65536];
  int64_t buffer_start = 0;  // file offset of buffer[0]
  int32_t buffer_length = 0;
};

constexpr int kMaxFiles = 8;
OpenFile files[kMaxFiles];

OpenFile* file_of(int32_t handle) {
  if (handle < 0 || handle >= kMaxFiles || files[handle].fd < 0) return nullptr;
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
  Terminal& t = terminal();
  if (t.events == nullptr) return;
  const int saved = errno;
  t.report(FileEvent{action, name, count, offset, requested, error, refused});
  errno = saved;
}

void report_failure(FileAction action, const char* name, int error = errno) {
  report(action, name, 0, -1, 0, error);
}

int32_t take_handle(int fd, bool append, std::string new_path = {}) {
  for (int32_t h = 0; h < kMaxFiles; ++h) {
    if (files[h].fd < 0) {
      files[h].fd = fd;
      files[h].append = append;
      files[h].new_path = std::move(new_path);
      files[h].position = append ? lseek(fd, 0, SEEK_END) : 0;
      files[h].buffer_length = 0;
      return h;
    }
  }
  close(fd);
  return kDosNoFile;
}

int open_flags(DosOpen mode) {
  switch (mode) {
    case DosOpen::Read: return O_RDONLY;
    case DosOpen::ReadWrite: return O_RDWR;
    case DosOpen::Append: return O_WRONLY | O_APPEND | O_CREAT;
    case DosOpen::Create: return O_WRONLY | O_CREAT | O_TRUNC;
  }
  return O_RDONLY;
}

// Refills the buffer at the current position, with up to want bytes; false
// at the end or on error.
bool fill(OpenFile& f, size_t want = sizeof OpenFile::buffer) {
  if (want > sizeof f.buffer) want = sizeof f.buffer;
  ssize_t n;
  do {
    n = pread(f.fd, f.buffer, want, f.position);
  } while (n < 0 && errno == EINTR);
  f.buffer_start = f.position;
  f.buffer_length = n > 0 ? static_cast<int32_t>(n) : 0;
  return n > 0;
}

bool in_buffer(const OpenFile& f) {
  return f.position >= f.buffer_start && f.position < f.buffer_start + f.buffer_length;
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

int32_t dos_open(const char* name, DosOpen mode) {
  if (mode == DosOpen::Read && terminal().has_program() && is_program_name(name))
    return open_given_program(name);
  const bool creates = mode == DosOpen::Append || mode == DosOpen::Create;
  const FileAction action = creates ? FileAction::Create : FileAction::Open;
  const std::optional<std::string> path = terminal().disk.resolve(name);
  if (!path) {
    report(action, name, 0, -1, 0, ENOENT, true);
    return kDosNoFile;
  }
  const int fd = open(path->c_str(), open_flags(mode) | O_CLOEXEC | O_NOFOLLOW, 0644);
  if (fd < 0) {
    report_failure(action, name);
    return kDosNoFile;
  }
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    report(action, name, 0, -1, 0, ENOENT, true);
    return kDosNoFile;
  }
  const int32_t handle = take_handle(fd, mode == DosOpen::Append);
  if (handle == kDosNoFile) {
    report_failure(action, name, EMFILE);
    return kDosNoFile;
  }
  keep_name(files[handle], name);
  report(action, name, st.st_size);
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
    n = pread(f->fd, out, count, offset);
  } while (n < 0 && errno == EINTR);
  if (n < 0) report_failure(FileAction::Read, f->name);
  else report(FileAction::Read, f->name, n, offset, count);
  return n < 0 ? -1 : static_cast<int32_t>(n);
}

int32_t dos_write(int32_t handle, const void* in, int32_t count) {
  OpenFile* f = file_of(handle);
  if (f == nullptr || count < 0) return -1;
  f->buffer_length = 0;
  ssize_t n;
  do {
    n = f->append ? write(f->fd, in, count) : pwrite(f->fd, in, count, f->position);
  } while (n < 0 && errno == EINTR);
  if (n < 0) {
    report(FileAction::Write, f->name, 0, f->position, count, errno);
    return -1;
  }
  f->position = f->append ? lseek(f->fd, 0, SEEK_CUR) : f->position + n;
  report(FileAction::Write, f->name, n, f->position - n, count);
  // A new file is put in place after an fsync; starting the disk on it while
  // it grows leaves that fsync little to do.
  constexpr int64_t kWritebackStep = 1 << 20;
  if (!f->new_path.empty() && f->position / kWritebackStep != (f->position - n) / kWritebackStep)
    sync_file_range(f->fd, 0, 0, SYNC_FILE_RANGE_WRITE);
  return static_cast<int32_t>(n);
}

int32_t dos_seek(int32_t handle, int32_t offset, DosSeek whence) {
  OpenFile* f = file_of(handle);
  if (f == nullptr) return -1;
  int64_t base = 0;
  if (whence == DosSeek::Current) base = f->position;
  if (whence == DosSeek::End) {
    struct stat st {};
    if (fstat(f->fd, &st) != 0) return -1;
    base = st.st_size;
  }
  const int64_t target = base + offset;
  if (target < 0 || target > INT32_MAX) return -1;
  f->position = target;
  return static_cast<int32_t>(target);
}

int dos_commit(int32_t handle) {
  OpenFile* f = file_of(handle);
  if (f == nullptr) return 0;
  if (fsync(f->fd) != 0) {
    report_failure(FileAction::Commit, f->name);
    return 0;
  }
  report(FileAction::Commit, f->name, 0);
  return 1;
}

int dos_truncate(int32_t handle, int32_t length) {
  OpenFile* f = file_of(handle);
  if (f == nullptr || length < 0) return 0;
  f->buffer_length = 0;
  if (ftruncate(f->fd, length) != 0) {
    report_failure(FileAction::Truncate, f->name);
    return 0;
  }
  report(FileAction::Truncate, f->name, length);
  return 1;
}

void dos_close(int32_t handle) {
  OpenFile* f = file_of(handle);
  if (f == nullptr) return;
  close(f->fd);
  f->fd = -1;
  f->new_path.clear();
  f->name[0] = 0;
}

int dos_delete(const char* name) {
  const std::optional<std::string> path = terminal().disk.resolve(name);
  if (!path) {
    report(FileAction::Delete, name, 0, -1, 0, ENOENT, true);
    return 0;
  }
  struct stat st {};
  if (lstat(path->c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
    report_failure(FileAction::Delete, name, ENOENT);
    return 0;
  }
  if (unlink(path->c_str()) != 0) {
    report_failure(FileAction::Delete, name);
    return 0;
  }
  report(FileAction::Delete, name, st.st_size);
  return 1;
}

int32_t dos_create_beside(const char* target) {
  terminal().disk.remove_stale_new_files(target);
  const std::optional<std::string> path = terminal().disk.new_file_beside(target);
  if (!path) {
    report(FileAction::Create, target, 0, -1, 0, ENOENT, true);
    return kDosNoFile;
  }
  const int fd = open(path->c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644);
  if (fd < 0) {
    report_failure(FileAction::Create, target);
    return kDosNoFile;
  }
  const int32_t handle = take_handle(fd, false, *path);
  if (handle == kDosNoFile) {
    report_failure(FileAction::Create, target, EMFILE);
    return kDosNoFile;
  }
  keep_name(files[handle], target);
  report(FileAction::Create, target, 0);
  return handle;
}

int dos_replace(int32_t handle, const char* target) {
  OpenFile* f = file_of(handle);
  if (f == nullptr || f->new_path.empty()) return 0;
  const std::string new_path = f->new_path;
  const bool synced = fsync(f->fd) == 0;
  const int sync_error = errno;
  dos_close(handle);
  const std::optional<std::string> path = terminal().disk.resolve(target);
  if (!synced) {
    report_failure(FileAction::Commit, target, sync_error);
  } else if (!path) {
    report(FileAction::Rename, target, 0, -1, 0, ENOENT, true);
  } else if (rename(new_path.c_str(), path->c_str()) == 0) {
    report(FileAction::Rename, target, 0);
    return 1;
  } else {
    report_failure(FileAction::Rename, target);
  }
  unlink(new_path.c_str());
  return 0;
}

void dos_discard_new(int32_t handle) {
  OpenFile* f = file_of(handle);
  if (f == nullptr) return;
  const std::string new_path = f->new_path;
  dos_close(handle);
  if (!new_path.empty()) unlink(new_path.c_str());
}
