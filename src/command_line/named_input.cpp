/*
 * Opens a path or standard input, refuses anything but a regular file or the null device, and
 * reads it under a byte cap. NamedInput::open() checks the kind both before and after opening, and
 * read() counts its bytes over successive calls against the cap. The free readers each hold a
 * NamedInput of their own, so an early return closes the descriptor too. Failure is an empty
 * optional with the reason in why.
 */
#include "command_line/named_input.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <cstring>

namespace command_line {

namespace {

std::string too_large(InputCap cap) { return "larger than " + size_text(cap.bytes) + ", the most for " + cap.what; }

}  // namespace

bool is_null_device(const struct stat& st) { return S_ISCHR(st.st_mode) && st.st_rdev == makedev(1, 3); }

std::string kind_refused(const struct stat& st) {
  if (S_ISREG(st.st_mode) || is_null_device(st)) return "";
  const mode_t mode = st.st_mode;
  const char* kind = S_ISFIFO(mode) ? "a FIFO" : S_ISDIR(mode) ? "a directory" : S_ISSOCK(mode) ? "a socket"
                     : S_ISCHR(mode) || S_ISBLK(mode) ? "a device" : "no file";
  return std::string(kind) + ", not a regular file";
}

// Only an exact multiple gets a unit, so nothing is rounded: 65536 gives "64 KiB", 65537 gives
// "65537 bytes".
std::string size_text(uint64_t bytes) {
  if (bytes >= (uint64_t{1} << 30) && bytes % (uint64_t{1} << 30) == 0) return std::to_string(bytes >> 30) + " GiB";
  if (bytes >= (uint64_t{1} << 20) && bytes % (uint64_t{1} << 20) == 0) return std::to_string(bytes >> 20) + " MiB";
  if (bytes >= (uint64_t{1} << 10) && bytes % (uint64_t{1} << 10) == 0) return std::to_string(bytes >> 10) + " KiB";
  return std::to_string(bytes) + " bytes";
}

std::optional<NamedInput> NamedInput::open(const std::string& path, InputCap cap, std::string& why) {
  // Descriptor 0 is not owned, so it stays open afterwards; without a size, only the count in
  // read() bounds it.
  if (path == "-") return NamedInput(0, false, std::nullopt, cap);
  // Told by name first, so that no device is opened at all.
  struct stat st {};
  if (stat(path.c_str(), &st) == 0 && !(why = kind_refused(st)).empty()) return std::nullopt;
  // O_NONBLOCK keeps a FIFO put there since the stat() from holding up the open.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return why = std::strerror(errno), std::nullopt;
  // From here the object owns fd, and the refusals below close it.
  NamedInput input(fd, true, std::nullopt, cap);
  if (fstat(fd, &st) != 0) return why = std::strerror(errno), std::nullopt;
  // Swapped for another kind between the two looks: refused all the same.
  if (!(why = kind_refused(st)).empty()) return std::nullopt;
  if (static_cast<uint64_t>(st.st_size) > cap.bytes) return why = too_large(cap), std::nullopt;
  input.size_ = static_cast<uint64_t>(st.st_size);
  return input;
}

NamedInput::NamedInput(NamedInput&& other) noexcept
    : fd_(other.fd_), owned_(other.owned_), size_(other.size_), cap_(other.cap_), taken_(other.taken_) {
  // Both objects hold the same descriptor now; only the new one may close it.
  other.owned_ = false;
}

NamedInput::~NamedInput() {
  if (owned_) ::close(fd_);
}

// Loops over short reads, as a pipe gives them, so a count below size means the end of the input.
// Callers rely on that to stop.
std::optional<size_t> NamedInput::read(char* data, size_t size, std::string& why) {
  size_t done = 0;
  while (done < size) {
    const ssize_t n = ::read(fd_, data + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return why = std::strerror(errno), std::nullopt;
    if (n == 0) break;
    done += static_cast<size_t>(n);
    taken_ += static_cast<uint64_t>(n);
    // Standard input has no size to refuse at the open; a file may grow while it is read.
    if (taken_ > cap_.bytes) return why = too_large(cap_), std::nullopt;
  }
  return done;
}

std::optional<std::string> read_named_input(const std::string& path, InputCap cap, std::string& why) {
  std::optional<NamedInput> input = NamedInput::open(path, cap, why);
  if (!input) return std::nullopt;
  std::string content;
  constexpr size_t kBlock = 64 * 1024;
  // A regular file is read in one piece of its size; standard input block by block.
  for (size_t block = input->size() ? static_cast<size_t>(*input->size()) + 1 : kBlock;;) {
    const size_t at = content.size();
    content.resize(at + block);
    const std::optional<size_t> n = input->read(content.data() + at, block, why);
    if (!n) return std::nullopt;
    content.resize(at + *n);
    if (*n < block) return content;
    block = kBlock;
  }
}

std::optional<InputHead> read_input_head(const std::string& path, size_t head, InputCap cap, std::string& why) {
  std::optional<NamedInput> input = NamedInput::open(path, cap, why);
  if (!input) return std::nullopt;
  InputHead result;
  result.bytes.resize(head);
  const std::optional<size_t> n = input->read(result.bytes.data(), head, why);
  if (!n) return std::nullopt;
  result.bytes.resize(*n);
  result.size = *n;
  if (input->size()) {
    // The file may have grown since the open, so the size is never less than the bytes returned.
    result.size = std::max<uint64_t>(*input->size(), *n);
    return result;
  }
  // Standard input is counted to its end (within the cap).
  char block[64 * 1024];
  // A head that came up short has already met the end, so the loop is skipped. Otherwise full
  // blocks are counted until a short one.
  for (size_t more = *n == head ? sizeof block : 0; more == sizeof block;) {
    const std::optional<size_t> got = input->read(block, sizeof block, why);
    if (!got) return std::nullopt;
    result.size += *got;
    more = *got;
  }
  return result;
}

}  // namespace command_line
