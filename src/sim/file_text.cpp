#include "sim/file_text.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <limits>

namespace {

// Read straight into the text, sized by the file's size and grown as more
// comes (a pipe says 0): no buffer of its own on the stack.
std::optional<std::string> read_up_to(const std::string& path, size_t most) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  struct stat st {};
  const size_t expected = fstat(fd, &st) == 0 && st.st_size > 0 ? static_cast<size_t>(st.st_size) : 0;
  std::string text(std::min(most, expected + 1), '\0');
  size_t done = 0;
  while (done < most) {
    if (done == text.size()) text.resize(std::min(most, text.size() * 2 + 4096));
    const ssize_t n = read(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      close(fd);
      return std::nullopt;
    }
    if (n == 0) break;
    done += static_cast<size_t>(n);
  }
  close(fd);
  text.resize(done);
  return text;
}

}  // namespace

std::optional<std::string> read_file_text(const std::string& path) {
  return read_up_to(path, std::numeric_limits<size_t>::max());
}

std::optional<std::string> read_file_head(const std::string& path, size_t size) { return read_up_to(path, size); }
