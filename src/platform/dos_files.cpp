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
#include <string>

#include "platform/dos.h"
#include "platform/terminal.h"

namespace {

struct OpenFile {
  int fd = -1;
  bool append = false;
  std::string new_path;  // set for a file of dos_create_beside
  int64_t position = 0;  // logical position of the next read or write
  char buffer[8192];
  int64_t buffer_start = 0;  // file offset of buffer[0]
  int32_t buffer_length = 0;
};

constexpr int kMaxFiles = 8;
OpenFile files[kMaxFiles];

OpenFile* file_of(int32_t handle) {
  if (handle < 0 || handle >= kMaxFiles || files[handle].fd < 0) return nullptr;
  return &files[handle];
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

// Refills the buffer at the current position; false at the end or on error.
bool fill(OpenFile& f) {
  ssize_t n;
  do {
    n = pread(f.fd, f.buffer, sizeof f.buffer, f.position);
  } while (n < 0 && errno == EINTR);
  f.buffer_start = f.position;
  f.buffer_length = n > 0 ? static_cast<int32_t>(n) : 0;
  return n > 0;
}

bool in_buffer(const OpenFile& f) {
  return f.position >= f.buffer_start && f.position < f.buffer_start + f.buffer_length;
}

}  // namespace

int32_t dos_open(const char* name, DosOpen mode) {
  const std::optional<std::string> path = terminal().disk.resolve(name);
  if (!path) return kDosNoFile;
  const int fd = open(path->c_str(), open_flags(mode) | O_CLOEXEC | O_NOFOLLOW, 0644);
  if (fd < 0) return kDosNoFile;
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    return kDosNoFile;
  }
  return take_handle(fd, mode == DosOpen::Append);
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
  return done;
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
  return done;
}

int32_t dos_read_at(int32_t handle, void* out, int32_t count, int32_t offset) {
  OpenFile* f = file_of(handle);
  if (f == nullptr || count < 0 || offset < 0) return -1;
  ssize_t n;
  do {
    n = pread(f->fd, out, count, offset);
  } while (n < 0 && errno == EINTR);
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
  if (n < 0) return -1;
  f->position = f->append ? lseek(f->fd, 0, SEEK_CUR) : f->position + n;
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
  return f != nullptr && fsync(f->fd) == 0 ? 1 : 0;
}

int dos_truncate(int32_t handle, int32_t length) {
  OpenFile* f = file_of(handle);
  if (f == nullptr || length < 0) return 0;
  f->buffer_length = 0;
  return ftruncate(f->fd, length) == 0 ? 1 : 0;
}

void dos_close(int32_t handle) {
  OpenFile* f = file_of(handle);
  if (f == nullptr) return;
  close(f->fd);
  f->fd = -1;
  f->new_path.clear();
}

int dos_delete(const char* name) {
  const std::optional<std::string> path = terminal().disk.resolve(name);
  if (!path) return 0;
  struct stat st {};
  if (lstat(path->c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return 0;
  return unlink(path->c_str()) == 0 ? 1 : 0;
}

int32_t dos_create_beside(const char* target) {
  terminal().disk.remove_stale_new_files(target);
  const std::optional<std::string> path = terminal().disk.new_file_beside(target);
  if (!path) return kDosNoFile;
  const int fd = open(path->c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644);
  if (fd < 0) return kDosNoFile;
  return take_handle(fd, false, *path);
}

int dos_replace(int32_t handle, const char* target) {
  OpenFile* f = file_of(handle);
  if (f == nullptr || f->new_path.empty()) return 0;
  const std::string new_path = f->new_path;
  const bool synced = fsync(f->fd) == 0;
  dos_close(handle);
  const std::optional<std::string> path = terminal().disk.resolve(target);
  if (synced && path && rename(new_path.c_str(), path->c_str()) == 0) return 1;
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
