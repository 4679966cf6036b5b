// Scanner input on arbitrary bytes, delivered in pieces of arbitrary sizes
// through a pipe: every code is one whole line of at most kMaxScanCode bytes,
// without line ends or NUL bytes.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "sim/window/scanner_feed.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) std::abort();
  ScannerFeed feed;
  std::string error;
  if (!feed.open("/proc/self/fd/" + std::to_string(fds[0]), error)) std::abort();
  close(fds[0]);
  auto check = [](const std::vector<std::string>& codes) {
    for (const std::string& code : codes) {
      if (code.empty() || code.size() > kMaxScanCode || code.find_first_of(std::string("\r\n\0", 3)) != std::string::npos)
        std::abort();
    }
  };
  // The first byte of each piece gives the size of the piece behind it.
  for (size_t at = 0; at < size;) {
    const size_t piece = 1 + data[at++] % 64;
    const size_t n = piece < size - at ? piece : size - at;
    if (n > 0 && write(fds[1], data + at, n) != static_cast<ssize_t>(n)) std::abort();
    at += n;
    check(feed.poll());
    feed.take_warnings();
  }
  close(fds[1]);  // the writer goes: a last line without its end counts
  for (int i = 0; i < 2; ++i) check(feed.poll());
  return 0;
}
