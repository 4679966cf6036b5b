/*
 * Builds one poll set from the caller's descriptors plus a process-wide wake descriptor and sleeps
 * in ppoll until something happens. Nothing is reported back, so a caller has to look at its
 * sources again after every return. The serial-line wait only picks a descriptor and a timeout,
 * then goes through the same call.
 */
#include "sim/input_wait.h"

#include <poll.h>
#include <signal.h>

#include <cerrno>

#include "platform/serial_line.h"

namespace {

constexpr int kHangUpNapMs = 5;
int WakeDescriptor = -1;

// The resize signal is held back outside the wait and let through only
// inside it, so one that comes just before the wait still ends it.
const sigset_t& mask_during_wait() {
  // Runs once, at the first wait: from then on the resize signal stays blocked, and the mask kept
  // here is the earlier one without it.
  static sigset_t during = [] {
    sigset_t resize;
    sigemptyset(&resize);
    sigaddset(&resize, SIGWINCH);
    sigset_t before;
    sigprocmask(SIG_BLOCK, &resize, &before);
    sigdelset(&before, SIGWINCH);
    return before;
  }();
  return during;
}

timespec* timeout_of(int timeout_ms, timespec& storage) {
  if (timeout_ms < 0) return nullptr;
  storage.tv_sec = timeout_ms / 1000;
  // 1500 ms becomes 1 s and 500000000 ns.
  storage.tv_nsec = static_cast<long>(timeout_ms % 1000) * 1000000L;
  return &storage;
}

}  // namespace

void wait_for_input(std::initializer_list<int> descriptors, int timeout_ms) {
  const sigset_t& during = mask_during_wait();
  pollfd waiting[8];
  nfds_t count = 0;
  for (int fd : descriptors) {
    if (fd >= 0 && count < sizeof waiting / sizeof waiting[0]) waiting[count++] = pollfd{fd, POLLIN, 0};
  }
  if (WakeDescriptor >= 0 && count < sizeof waiting / sizeof waiting[0]) waiting[count++] = pollfd{WakeDescriptor, POLLIN, 0};
  timespec storage{};
  const int ready = ppoll(waiting, count, timeout_of(timeout_ms, storage), &during);
  // 0 is a timeout and -1 includes a signal's interruption; both simply end the wait.
  if (ready <= 0) return;
  for (nfds_t i = 0; i < count; ++i) {
    if ((waiting[i].revents & POLLIN) != 0) return;
  }
  timespec nap{0, kHangUpNapMs * 1000000L};
  ppoll(nullptr, 0, &nap, &during);
}

void wake_waits_with(int descriptor) { WakeDescriptor = descriptor; }

void wait_on_unsettled_line(const SerialLine& line) {
  constexpr int kNapMs = 5;
  const int descriptor = line.wait_descriptor();
  const int settle = line.settle_wait_ms();
  // Without a descriptor the shorter time wins: 3 ms to settle sleeps 3, 20 sleeps 5.
  wait_for_input({descriptor}, descriptor >= 0 || settle < kNapMs ? settle : kNapMs);
}
