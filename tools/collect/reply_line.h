#pragma once
// The way back to a terminal: the line or connection its transfer came on,
// held (a descriptor of its own) until the reply to that transfer is sent,
// even when the source loop has closed it in the meantime.
#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

namespace collect {

class ReplyLine {
 public:
  // telnet: the line speaks Telnet, whose data doubles every 0xFF.
  ReplyLine(int fd, bool telnet = false);
  ~ReplyLine();
  ReplyLine(const ReplyLine&) = delete;
  ReplyLine& operator=(const ReplyLine&) = delete;

  struct Outcome {
    uint64_t taken = 0;  // bytes the peer took
    std::string why;     // empty when it took them all
  };
  // Writes bytes and waits until they have left: a connection's peer
  // acknowledged them, a serial port's buffer sent them (a pseudo-terminal's
  // other end has them once written). Gives up when nothing moves for stall.
  Outcome send(std::string_view bytes, std::chrono::milliseconds stall);

 private:
  int queued() const;  // bytes written but not yet gone
  bool peer_gone() const;
  int fd_;
  bool telnet_;
};

}  // namespace collect
