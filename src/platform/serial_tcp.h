#pragma once
// A serial line over a TCP connection: a serial device server in raw mode on
// the network, or a collecting host's listener. Bytes travel as they are; the
// configuration byte changes nothing on a connection.
//
// A connection that the peer closed is taken up again at the next
// configuration of the line, which SEND and RECEIVE make before they start:
// a host that went away for a while costs the transfers in between, not the
// run. While it is closed, reading waits out its poll instead of spinning.
#include <memory>
#include <optional>
#include <string>

#include "platform/serial_fd_line.h"

// "tcp:HOST:PORT" names a TCP line; the rest, "HOST:PORT", is its address.
std::optional<std::string> tcp_line_address(const std::string& choice);

struct sockaddr_storage;
// A non-blocking socket whose connection to address has begun (or is made),
// or -1 with errno set.
int begin_tcp_connection(const sockaddr_storage& address, unsigned length);
// Waits at most timeout_ms for the connection of fd begun to be made; 0, or the errno of its failure.
int finish_tcp_connection(int fd, int timeout_ms);
// HOST:PORT with HOST an IPv4 address, [IPv6] address or localhost; false
// with a one-line reason in error otherwise. Numeric only: dcterm is linked
// statically, and the C library's name lookup cannot be relied on there.
bool parse_tcp_address(const std::string& address, sockaddr_storage& out, unsigned& length, std::string& error);
// How a program turns HOST:PORT into an address: parse_tcp_address, or a
// lookup of host names where the program may use the resolver.
using TcpAddressResolver = bool (*)(const std::string& address, sockaddr_storage& out, unsigned& length,
                                    std::string& error);

class TcpLine : public FdSerialLine {
 public:
  // Connected to address ("HOST:PORT"); nothing, with a one-line reason in
  // error, when the connection cannot be made.
  static std::unique_ptr<TcpLine> open(const std::string& address, std::string& error,
                                       TcpAddressResolver resolve = parse_tcp_address);

  // A connection made elsewhere (non-blocking, connected) to address.
  static std::unique_ptr<TcpLine> adopt(int fd, const std::string& address, TcpAddressResolver resolve);

  bool get(uint8_t& byte) override;
  // True once the peer closed the connection (or it failed).
  bool peer_closed();

 protected:
  TcpLine(int fd, std::string address, TcpAddressResolver resolve);
  void apply(uint8_t configuration) override;
  int queued_output(bool closing) override;
  // The descriptor now carries a new connection.
  virtual void reconnected() {}

 private:
  std::string address_;
  TcpAddressResolver resolve_;
};
