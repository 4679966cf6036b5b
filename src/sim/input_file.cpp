#include "sim/input_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <limits>

namespace {

// Read straight into the text, sized by the file's size and grown as more
// comes (a pipe says 0): no buffer of its own on the stack.
std::optional<std::string> read_up_to(int fd, size_t most) {
  struct stat st {};
  const size_t expected = fstat(fd, &st) == 0 && st.st_size > 0 ? static_cast<size_t>(st.st_size) : 0;
  std::string text(std::min(most, expected + 1), '\0');
  size_t done = 0;
  while (done < most) {
    if (done == text.size()) text.resize(std::min(most, text.size() * 2 + 4096));
    const ssize_t n = read(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return std::nullopt;
    if (n == 0) break;
    done += static_cast<size_t>(n);
  }
  text.resize(done);
  return text;
}

std::optional<std::string> read_file(const std::string& path, size_t most) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::optional<std::string> text = read_up_to(fd, most);
  close(fd);
  return text;
}

}  // namespace

std::optional<std::string> read_input(const std::string& path) {
  constexpr size_t kAll = std::numeric_limits<size_t>::max();
  return path == "-" ? read_up_to(0, kAll) : read_file(path, kAll);
}

std::optional<std::string> read_file_head(const std::string& path, size_t size) { return read_file(path, size); }

std::string input_name(const std::string& path) { return path == "-" ? "<stdin>" : path; }
