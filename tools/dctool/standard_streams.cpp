#include "dctool/standard_streams.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "host/file_access.h"

namespace dctool {

std::optional<std::string> read_input(const std::string& path) {
  if (path != "-") return host::read_file(path);
  std::string content;
  char block[65536];
  for (;;) {
    const ssize_t n = read(0, block, sizeof block);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return std::nullopt;
    if (n == 0) return content;
    if (content.size() + static_cast<size_t>(n) > kInputLimit) return std::nullopt;
    content.append(block, static_cast<size_t>(n));
  }
}

bool write_output(const std::string& path, const std::string& content) {
  if (path != "-") return host::write_file(path, content);
  return std::fwrite(content.data(), 1, content.size(), stdout) == content.size() && std::fflush(stdout) == 0;
}

std::string input_name(const std::string& path) { return path == "-" ? "standard input" : path; }
std::string output_name(const std::string& path) { return path == "-" ? "standard output" : path; }

}  // namespace dctool
