#pragma once
// The files a user names for a program to read: on the command line, in a
// script or a test, in a debugger's launch request. Only a regular file is
// taken: the open never waits (a FIFO would hold it up until a writer came),
// a FIFO, device or directory is refused by its kind (the null device is the
// empty file), and no input is read past the cap that fits what it is
// (/dev/zero behind "-" has no end). "-" is standard input, read up to the
// same cap.
#include <sys/stat.h>

#include <cstdint>
#include <optional>
#include <string>

namespace command_line {

struct InputCap {
  uint64_t bytes;    // the most such an input may hold
  const char* what;  // what it is, for the message: "a macro source"
};

// A program of 4096 bytes takes far less source than this.
constexpr InputCap kSourceCap{uint64_t{1} << 20, "a macro source"};
constexpr InputCap kScriptCap{uint64_t{64} << 20, "a script"};
// The bytes a host sends a terminal, whose disk holds far less.
constexpr InputCap kHostFileCap{uint64_t{64} << 20, "a file sent to the terminal"};
// The largest file the terminal's disk keeps.
constexpr InputCap kDiskFileCap{uint64_t{0x7FFFFFFF}, "a file of the disk"};
constexpr InputCap kRuntimeCap{uint64_t{256} << 20, "a runtime executable"};
constexpr InputCap kKeyMapCap{uint64_t{1} << 20, "a key map"};

// An input open for reading, closed with the object.
class NamedInput {
 public:
  // Nothing, with why set ("a FIFO, not a regular file", "No such file or
  // directory", "larger than 1 MiB, the most for a macro source"), when it
  // cannot be read; a regular file larger than cap.bytes is refused here.
  static std::optional<NamedInput> open(const std::string& path, InputCap cap, std::string& why);
  NamedInput(NamedInput&& other) noexcept;
  NamedInput& operator=(NamedInput&&) = delete;
  ~NamedInput();

  // Up to size bytes into data, fewer only at the end: how many, or nothing on
  // a read error (why set) or when standard input runs past the cap.
  std::optional<size_t> read(char* data, size_t size, std::string& why);
  // What a regular file holds when opened (nothing for standard input).
  std::optional<uint64_t> size() const { return size_; }

 private:
  NamedInput(int fd, bool owned, std::optional<uint64_t> size, InputCap cap)
      : fd_(fd), owned_(owned), size_(size), cap_(cap) {}
  int fd_;
  bool owned_;
  std::optional<uint64_t> size_;
  InputCap cap_;
  uint64_t taken_ = 0;
};

// The whole input, or nothing with why set.
std::optional<std::string> read_named_input(const std::string& path, InputCap cap, std::string& why);

// The first `head` bytes of an input (all of a shorter one), and how many it holds.
struct InputHead {
  std::string bytes;
  uint64_t size = 0;
};
std::optional<InputHead> read_input_head(const std::string& path, size_t head, InputCap cap, std::string& why);

// Empty for a regular file or the null device (read as empty, written as a
// sink), else what the file is: "a FIFO, not a regular file".
std::string kind_refused(const struct stat& st);
bool is_null_device(const struct stat& st);

// "1 MiB", "64 KiB", "10 bytes".
std::string size_text(uint64_t bytes);

}  // namespace command_line
