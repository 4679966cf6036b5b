#pragma once
// A pseudo-terminal as the serial line: dcterm holds the master end and a
// host program (dctool, a terminal program) opens the other end, whose path
// path() gives. dcterm keeps that end open itself, so what it sends before the
// host connects waits in the line, and a host that comes and goes does not
// hang the line up. A pseudo-terminal carries bytes as they are: the
// configuration byte changes nothing on it.
#include <memory>
#include <string>

#include "platform/serial_fd_line.h"

class PtyLine : public FdSerialLine {
 public:
  ~PtyLine() override;

  // A new pseudo-terminal, both ends raw; nothing, with the reason in error,
  // when none can be had.
  static std::unique_ptr<PtyLine> open(std::string& error);
  // The host's end, for example /dev/pts/3.
  const std::string& path() const { return path_; }

 protected:
  // Bytes are gone once in the line; only the end of the process waits for
  // the host to read them.
  int queued_output(bool closing) override;

 private:
  static constexpr int kEmptyReadings = 3;
  static constexpr long kReadingsApartNs = 250'000;
  PtyLine(int master, int host_end, std::string path);
  int host_end_;
  std::string path_;
};
