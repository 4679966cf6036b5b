#include "platform/serial_pty.h"

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

bool make_raw(int fd) {
  termios t {};
  if (tcgetattr(fd, &t) != 0) return false;
  cfmakeraw(&t);
  return tcsetattr(fd, TCSANOW, &t) == 0;
}

// A block written to the master passes through the kernel's buffer before it
// lands in the host end's queue, on the kernel's own schedule, which a loaded
// machine can hold back for a long time. A poll of the host end makes all of
// it land first, so the queue read after it counts every byte the host has
// still to read.
int unread_by_host(int host_end) {
  pollfd landing{host_end, POLLIN, 0};
  poll(&landing, 1, 0);
  int queued = 0;
  return ioctl(host_end, TIOCINQ, &queued) == 0 && queued > 0 ? queued : 0;
}

}  // namespace

PtyLine::PtyLine(int master, int host_end, std::string path)
    : FdSerialLine(master), host_end_(host_end), path_(std::move(path)) {}

PtyLine::~PtyLine() {
  finish();
  close(host_end_);
}

std::unique_ptr<PtyLine> PtyLine::open(std::string& error) {
  const int master = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  char name[128];
  if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0 || ptsname_r(master, name, sizeof name) != 0) {
    error = std::string("cannot create a pseudo-terminal (") + std::strerror(errno) + ")";
    if (master >= 0) close(master);
    return nullptr;
  }
  const int host_end = ::open(name, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (host_end < 0 || !make_raw(host_end) || !make_raw(master)) {
    error = std::string("cannot set up the pseudo-terminal ") + name + " (" + std::strerror(errno) + ")";
    if (host_end >= 0) close(host_end);
    close(master);
    return nullptr;
  }
  return std::unique_ptr<PtyLine>(new PtyLine(master, host_end, name));
}

// The host's read that empties the queue lets the bytes held up behind it in
// the kernel's buffer move in only as it returns: for that moment the queue
// reads empty with bytes still to come, which closing the master would throw
// away. That moment is a few instructions long, so the queue counts as empty
// only when it reads so a few times over a fraction of a millisecond.
int PtyLine::queued_output(bool closing) {
  if (!closing) return 0;
  for (int reading = 0; reading < kEmptyReadings; ++reading) {
    if (reading > 0) {
      const timespec apart{0, kReadingsApartNs};
      nanosleep(&apart, nullptr);
    }
    if (const int queued = unread_by_host(host_end_); queued > 0) return queued;
  }
  return 0;
}
