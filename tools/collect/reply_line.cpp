/*
 * Sends a frame over a socket or a serial line and finds out how much of it really left. send()
 * doubles 0xFF bytes for Telnet, writes as the descriptor takes bytes, then watches the output
 * queue drain, since a written byte may still be waiting there. Both phases share one stall clock,
 * which restarts with progress.
 */
#include "collect/reply_line.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace collect {

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kDrainPollMs = 20;  // a look at the queue while bytes are leaving

// How many bytes of frame the first coded bytes of its Telnet form carry.
uint64_t frame_bytes(std::string_view frame, size_t coded) {
  // A doubled 0xFF counts only once both its bytes are out: of 'A', 0xFF, 'B', coded as four
  // bytes, the first two carry just 1.
  uint64_t n = 0;
  for (size_t used = 0; n < frame.size(); ++n) {
    used += static_cast<unsigned char>(frame[n]) == 0xFF ? 2 : 1;
    if (used > coded) break;
  }
  return n;
}

}  // namespace

// The line works on its own duplicate, which the destructor closes, so the caller's descriptor
// stays the caller's. If duplicating fails, fd_ is negative and send() says the line is closed.
ReplyLine::ReplyLine(int fd, bool telnet) : fd_(fcntl(fd, F_DUPFD_CLOEXEC, 0)), telnet_(telnet) {}

ReplyLine::~ReplyLine() {
  if (fd_ >= 0) close(fd_);
}

int ReplyLine::queued() const {
  int n = 0;
  // A descriptor that cannot tell its queue counts as empty, so the wait in send() ends at once.
  return ioctl(fd_, TIOCOUTQ, &n) == 0 && n > 0 ? n : 0;
}

bool ReplyLine::peer_gone() const {
  pollfd p{fd_, 0, 0};
  if (poll(&p, 1, 0) == 1 && (p.revents & (POLLHUP | POLLERR)) != 0) return true;
  int failure = 0;
  socklen_t size = sizeof failure;
  // On a serial line getsockopt fails, and poll alone decides.
  return getsockopt(fd_, SOL_SOCKET, SO_ERROR, &failure, &size) == 0 && failure != 0;
}

ReplyLine::Outcome ReplyLine::send(std::string_view frame, std::chrono::milliseconds stall) {
  std::string coded;
  if (telnet_)
    for (const char c : frame) coded.append(static_cast<unsigned char>(c) == 0xFF ? 2 : 1, c);
  const std::string_view bytes = telnet_ ? std::string_view(coded) : frame;
  Outcome outcome;
  if (fd_ < 0) return outcome.why = "the line is closed", outcome;
  size_t written = 0;
  Clock::time_point moved = Clock::now();
  while (written < bytes.size()) {
    pollfd p{fd_, POLLOUT, 0};
    // The limit runs from the last byte taken, not from the start, so a slow line may take far
    // longer than stall in total.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(moved + stall - Clock::now()).count();
    if (left <= 0) break;
    if (poll(&p, 1, static_cast<int>(left)) < 0 && errno != EINTR) break;
    if ((p.revents & (POLLHUP | POLLERR)) != 0) break;
    if ((p.revents & POLLOUT) == 0) continue;
    const ssize_t n = ::send(fd_, bytes.data() + written, bytes.size() - written, MSG_NOSIGNAL | MSG_DONTWAIT);
    // send() refuses a descriptor that is no socket with ENOTSOCK; a serial line is then written
    // with write().
    const ssize_t m = n < 0 && errno == ENOTSOCK ? write(fd_, bytes.data() + written, bytes.size() - written) : n;
    if (m < 0 && errno != EAGAIN && errno != EINTR) break;
    if (m > 0) written += static_cast<size_t>(m), moved = Clock::now();
  }
  // Until the queue is empty, or stops shrinking for stall, or the peer went.
  int last = queued();
  while (last > 0 && !peer_gone() && Clock::now() - moved < stall) {
    poll(nullptr, 0, kDrainPollMs);
    const int now = queued();
    if (now < last) moved = Clock::now();
    last = now;
  }
  // Bytes still queued have not left: 500 written with 120 queued means 380 gone.
  const size_t gone = written - static_cast<size_t>(last);
  outcome.taken = telnet_ ? frame_bytes(frame, gone) : gone;
  if (gone < bytes.size())
    outcome.why = peer_gone() ? "the line closed"
                              : "the line took no byte for " + std::to_string(stall.count() / 1000) + " s";
  return outcome;
}

}  // namespace collect
