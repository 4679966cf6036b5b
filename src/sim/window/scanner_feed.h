#pragma once
// Barcodes from outside the window: a file, a FIFO or a serial scanner
// device, one code a line (CR, LF or CR LF), read without blocking at every
// wait pass. A device is put into raw mode and given back as it was.
#include <termios.h>

#include <string>
#include <vector>

// The longest barcode taken from a scanner line.
constexpr size_t kMaxScanCode = 255;

class ScannerFeed {
 public:
  ScannerFeed() = default;
  ScannerFeed(const ScannerFeed&) = delete;
  ScannerFeed& operator=(const ScannerFeed&) = delete;
  ~ScannerFeed() { close(); }

  bool open(const std::string& path, std::string& error);
  // The codes of the lines completed since the last poll; empty lines are no
  // scans. A line is cut at kMaxScanCode bytes, and one with a NUL dropped.
  std::vector<std::string> poll();
  // What was cut or dropped since the last call.
  std::vector<std::string> take_warnings();
  // Bytes of the line not yet complete.
  size_t pending_bytes() const { return partial_.size(); }
  void close();
  // The descriptor to wait on for new codes; -1 once the feed reached its end
  // (a file read through, a FIFO without a writer), which only a later poll
  // can tell has new lines.
  int wait_descriptor() const { return at_end_ ? -1 : fd_; }
  bool at_end() const { return fd_ >= 0 && at_end_; }

 private:
  void take(char c, std::vector<std::string>& codes);

  int fd_ = -1;
  bool device_ = false;
  bool at_end_ = false;
  termios saved_{};
  std::string partial_;
  bool has_nul_ = false;
  bool cut_ = false;
  std::vector<std::string> warnings_;
};
