#pragma once
// A serial line on a device server that speaks Telnet with the Com Port
// Control option (RFC 2217): the bytes travel as Telnet data (0xFF doubled
// both ways), and each configuration of the line sets the remote port's
// rate, data bits, parity and stop bits by message. The server's answers
// tell what it applied. Options other than binary transmission, suppress-
// go-ahead and com port control are refused; the server's other messages
// (line and modem state) are read and dropped.
//
// Like a raw TCP line, a connection that the peer closed is taken up again
// at the next configuration, negotiated afresh.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/serial_device.h"
#include "platform/serial_tcp.h"

// "rfc2217://HOST:PORT" names such a line; the rest, "HOST:PORT", is its address.
std::optional<std::string> rfc2217_line_address(const std::string& choice);

class Rfc2217Line : public TcpLine {
 public:
  static std::unique_ptr<Rfc2217Line> open(const std::string& address, std::string& error,
                                           TcpAddressResolver resolve = parse_tcp_address);
  static std::unique_ptr<Rfc2217Line> adopt(int fd, const std::string& address, TcpAddressResolver resolve);

  // The framing the server last said it applied (its fields 0 until it said).
  const LineFraming& applied() const { return applied_; }

 protected:
  void apply(uint8_t configuration) override;
  void reconnected() override;
  long read_bytes(uint8_t* into, size_t capacity) override;
  long write_bytes(const uint8_t* bytes, size_t count) override;
  int queued_output(bool closing) override;

 private:
  Rfc2217Line(int fd, std::string address, TcpAddressResolver resolve);
  void negotiate();
  void answer(uint8_t command, uint8_t option);
  void subnegotiation();
  void send_control(const uint8_t* bytes, size_t count);
  void set_port(uint8_t command, const uint8_t* value, size_t count);
  bool flush_pending();

  enum class Phase { Data, Command, Option, Sub, SubCommand };
  Phase phase_ = Phase::Data;
  uint8_t command_ = 0;
  static constexpr size_t kSubLimit = 32;  // longer subnegotiations are cut
  uint8_t sub_[kSubLimit] = {};
  size_t sub_length_ = 0;
  bool answered_[2][256] = {};  // [0]: DO/DONT sent for the option, [1]: WILL/WONT
  std::string pending_;         // coded bytes the connection has not taken yet
  LineFraming applied_{0, 0, 0, 0};
};
