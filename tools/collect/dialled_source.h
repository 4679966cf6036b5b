#pragma once
// A source that the collector dials: a device server's raw TCP port
// (HOST:PORT) or its Telnet port with Com Port Control (rfc2217://HOST:PORT),
// whose serial port each connection sets to the collector's line settings.
// Connections are made without blocking the source loop; a failed or
// dropped one is dialled again after a pause that doubles from 1 s to 60 s
// and starts over once a connection is made. Each state is logged once,
// when it begins (a new reason for failing is a new state). A host name is
// looked up at each dial, which the source loop waits for.
#include <chrono>
#include <memory>
#include <string>

#include "platform/serial_tcp.h"

namespace collect {

class DialledSource {
 public:
  using Clock = std::chrono::steady_clock;
  DialledSource(std::string target, uint8_t configuration);
  ~DialledSource();
  DialledSource(const DialledSource&) = delete;
  DialledSource& operator=(const DialledSource&) = delete;

  const std::string& target() const { return target_; }
  bool telnet() const { return telnet_; }
  bool connecting() const { return connecting_fd_ >= 0; }
  bool connected() const { return line_ != nullptr; }
  // When the next dial is due, or the connection begun times out.
  Clock::time_point deadline() const { return connecting() ? connect_deadline_ : next_dial_; }

  // Begins a connection; the descriptor to wait on for writability, or -1
  // when it failed at once. log gets a line when the state changed.
  int dial(std::string& log);
  // The connection begun became writable, or timed out: true when it is made.
  bool complete(bool timed_out, std::string& log);
  // The connection ended (or the dial failed): the next dial after the pause.
  void closed(const std::string& why, std::string& log);
  TcpLine* line() { return line_.get(); }

 private:
  void failed(const std::string& reason, std::string& log);

  std::string target_;
  std::string address_;
  bool telnet_;
  uint8_t configuration_;
  std::unique_ptr<TcpLine> line_;
  int connecting_fd_ = -1;
  Clock::time_point connect_deadline_{};
  Clock::time_point next_dial_{};
  std::chrono::seconds pause_{1};
  std::string last_state_;
};

}  // namespace collect
