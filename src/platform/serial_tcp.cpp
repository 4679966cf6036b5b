#include "platform/serial_tcp.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <linux/sockios.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include "platform/run_events.h"

namespace {

constexpr const char* kTcpPrefix = "tcp:";
constexpr int kConnectTimeoutMs = 5000;

std::string reason(const std::string& address, const char* what) {
  return address + ": " + what + " (" + std::strerror(errno) + ")";
}

// The failure comes in as a value because close may change errno before the caller builds its
// message from it.
int failed_with(int fd, int failure) {
  close(fd);
  errno = failure;
  return -1;
}

// A non-blocking socket connected to address, or -1 with errno set.
int connect_to(const sockaddr_storage& address, socklen_t length) {
  const int fd = socket(address.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  if (connect(fd, reinterpret_cast<const sockaddr*>(&address), length) != 0) {
    if (errno != EINPROGRESS) return failed_with(fd, errno);
    // A non-blocking connect goes on in the background. The socket turns writable when the attempt
    // ends, whether it succeeded or not, so SO_ERROR must still be read to tell the two apart.
    pollfd writable{fd, POLLOUT, 0};
    int failure = 0;
    socklen_t size = sizeof failure;
    if (poll(&writable, 1, kConnectTimeoutMs) != 1) return failed_with(fd, ETIMEDOUT);
    if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &failure, &size) != 0) return failed_with(fd, errno);
    if (failure != 0) return failed_with(fd, failure);
  }
  // Small writes go out at once instead of being held back to be joined with later ones. The
  // result is not checked, since the connection works without the option.
  const int on = 1;
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  return fd;
}

}  // namespace

std::optional<std::string> tcp_line_address(const std::string& choice) {
  // Searching backwards from position 0 can match only at the start: "tcp:localhost:4000" gives
  // "localhost:4000".
  if (choice.rfind(kTcpPrefix, 0) != 0) return std::nullopt;
  return choice.substr(std::strlen(kTcpPrefix));
}

bool parse_tcp_address(const std::string& address, sockaddr_storage& out, unsigned& length, std::string& error) {
  // The last colon separates the port, so the colons of an IPv6 address stay in the host:
  // "[::1]:4000" splits into "[::1]" and "4000", and the brackets come off further down.
  const size_t colon = address.rfind(':');
  if (colon == std::string::npos) return error = address + ": not HOST:PORT", false;
  std::string host = address.substr(0, colon);
  const std::string port_text = address.substr(colon + 1);
  char* end = nullptr;
  const long port = std::strtol(port_text.c_str(), &end, 10);
  // Text behind the digits, as in "80x", leaves end short of the terminator. An empty port needs
  // its own test, because there end already stands on the terminator.
  if (port_text.empty() || *end != 0 || port < 0 || port > 65535) return error = address + ": bad port", false;
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
  if (host == "localhost") host = "127.0.0.1";
  out = {};
  auto* v4 = reinterpret_cast<sockaddr_in*>(&out);
  auto* v6 = reinterpret_cast<sockaddr_in6*>(&out);
  if (inet_pton(AF_INET, host.c_str(), &v4->sin_addr) == 1) {
    v4->sin_family = AF_INET;
    v4->sin_port = htons(static_cast<uint16_t>(port));
    length = sizeof *v4;
  } else if (inet_pton(AF_INET6, host.c_str(), &v6->sin6_addr) == 1) {
    v6->sin6_family = AF_INET6;
    v6->sin6_port = htons(static_cast<uint16_t>(port));
    length = sizeof *v6;
  } else {
    return error = address + ": the host must be an IP address or localhost", false;
  }
  return true;
}

TcpLine::TcpLine(int fd, std::string address) : FdSerialLine(fd), address_(std::move(address)) {}

std::unique_ptr<TcpLine> TcpLine::open(const std::string& address, std::string& error) {
  sockaddr_storage peer{};
  unsigned length = 0;
  if (!parse_tcp_address(address, peer, length, error)) return nullptr;
  // A write to a connection the peer closed must fail, not end the process.
  std::signal(SIGPIPE, SIG_IGN);
  const int fd = connect_to(peer, length);
  if (fd < 0) {
    error = reason(address, "cannot connect");
    return nullptr;
  }
  return std::unique_ptr<TcpLine>(new TcpLine(fd, address));
}

bool TcpLine::peer_closed() {
  if (fd() < 0) return true;
  uint8_t byte = 0;
  // Peeking leaves the byte for get to read. A result of 0 is the peer's orderly close, while
  // EAGAIN means an open but idle connection. Bytes still unread make the line count as open.
  const ssize_t n = recv(fd(), &byte, 1, MSG_PEEK | MSG_DONTWAIT);
  return n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR);
}

bool TcpLine::get(uint8_t& byte) {
  if (FdSerialLine::get(byte)) return true;
  // A closed socket polls as readable at once, so without this pause a caller asking again and
  // again would spin.
  if (peer_closed()) line_pause_ms(kPollMs);
  return false;
}

// The same descriptor number keeps serving, now on the new connection. When
// the peer cannot be reached again the old connection is shut down, so that
// what the program sends fails and is told as failed, never "sent" into a
// connection that nobody reads.
void TcpLine::apply(uint8_t) {
  if (fd() < 0 || !peer_closed()) return;
  sockaddr_storage peer{};
  unsigned length = 0;
  std::string error;
  if (!parse_tcp_address(address_, peer, length, error)) return;
  const int fresh = connect_to(peer, length);
  if (fresh < 0) {
    const int reason = errno;
    shutdown(fd(), SHUT_RDWR);
    report_line_failure("connect to", reason);
    return;
  }
  dup2(fresh, fd());
  close(fresh);
}

// Once bytes are in the connection they are on their way; only the end of
// the process waits until the peer has acknowledged them.
int TcpLine::queued_output(bool closing) {
  int queued = 0;
  // Bytes for a closed connection may never be acknowledged, so they are not reported as something
  // to wait for.
  if (!closing || fd() < 0 || peer_closed()) return 0;
  return ioctl(fd(), SIOCOUTQ, &queued) == 0 && queued > 0 ? queued : 0;
}
