#pragma once
// Barcodes from outside the window: a file, a FIFO or a serial scanner
// device, one code a line (CR, LF or CR LF), read without blocking at every
// wait pass. A device is put into raw mode and given back as it was.
#include <termios.h>

#include <string>
#include <vector>

class ScannerFeed {
 public:
  ScannerFeed() = default;
  ScannerFeed(const ScannerFeed&) = delete;
  ScannerFeed& operator=(const ScannerFeed&) = delete;
  ~ScannerFeed() { close(); }

  bool open(const std::string& path, std::string& error);
  // The codes of the lines completed since the last poll; empty lines are no scans.
  std::vector<std::string> poll();
  void close();

 private:
  void take(char c, std::vector<std::string>& codes);

  int fd_ = -1;
  bool device_ = false;
  termios saved_{};
  std::string partial_;
};
