/*
 * Collects bytes into a partial line across polls and hands it on when a line end arrives, so a
 * code split between two reads comes out whole. Closing forgets the partial line and restores a
 * device's settings. Opening closes first, so one feed can change its source.
 */
#include "sim/window/scanner_feed.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

bool ScannerFeed::open(const std::string& path, std::string& error) {
  close();
  fd_ = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY);
  if (fd_ < 0) {
    error = "cannot open scanner " + path + ": " + std::strerror(errno);
    return false;
  }
  device_ = isatty(fd_) && tcgetattr(fd_, &saved_) == 0;
  if (device_) {
    termios raw = saved_;
    cfmakeraw(&raw);
    raw.c_cc[VMIN] = 0;
    raw.c_cc[VTIME] = 0;
    tcsetattr(fd_, TCSANOW, &raw);
  }
  return true;
}

void ScannerFeed::take(char c, std::vector<std::string>& codes) {
  if (c != '\r' && c != '\n') {
    if (c == 0) has_nul_ = true;
    // Bytes past the limit are only noted, so the rest of an overlong line is swallowed up to its
    // end: of 300 bytes the first 255 remain.
    if (partial_.size() < kMaxScanCode) partial_ += c;
    else cut_ = true;
    return;
  }
  // A code travels as a NUL-terminated text: one with a NUL in it would
  // arrive as another code.
  if (has_nul_) {
    warnings_.push_back("a scanner line with a NUL byte is no barcode: dropped");
  } else {
    if (cut_) warnings_.push_back("a barcode longer than " + std::to_string(kMaxScanCode) + " bytes: the rest is dropped");
    // With CR LF the CR completes the code, and the LF then finds nothing collected and adds none.
    if (!partial_.empty()) codes.push_back(partial_);
  }
  partial_.clear();
  has_nul_ = cut_ = false;
}

std::vector<std::string> ScannerFeed::take_warnings() {
  std::vector<std::string> warnings;
  warnings.swap(warnings_);
  return warnings;
}

std::vector<std::string> ScannerFeed::poll() {
  std::vector<std::string> codes;
  if (fd_ < 0) return codes;
  char buffer[4096];
  const ssize_t n = ::read(fd_, buffer, sizeof buffer);
  for (ssize_t i = 0; i < n; ++i) take(buffer[i], codes);
  // The end of a file, or a FIFO's writer gone: a last line without its end counts.
  if (n == 0) take('\n', codes);
  at_end_ = n == 0;
  return codes;
}

void ScannerFeed::close() {
  if (fd_ < 0) return;
  // Needs the descriptor, so it comes before the close.
  if (device_) tcsetattr(fd_, TCSANOW, &saved_);
  ::close(fd_);
  fd_ = -1;
  device_ = false;
  at_end_ = false;
  partial_.clear();
  has_nul_ = cut_ = false;
}
