/*
 * Passes lines between threads with a mutex-guarded queue and an eventfd: put() queues, then
 * raises the descriptor; take() resets it, then empties the queue.
 */
#include "collect/confirm_channel.h"

#include <sys/eventfd.h>
#include <unistd.h>

namespace collect {

ConfirmChannel::ConfirmChannel() : fd_(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}

ConfirmChannel::~ConfirmChannel() {
  if (fd_ >= 0) close(fd_);
}

Confirm ConfirmChannel::sender() {
  return [this](uint64_t connection, const std::string& line) { put(connection, line); };
}

void ConfirmChannel::put(uint64_t connection, const std::string& line) {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    lines_.emplace_back(connection, line);
  }
  const uint64_t one = 1;
  if (fd_ >= 0 && write(fd_, &one, sizeof one) < 0) return;  // the counter is set already
}

std::vector<std::pair<uint64_t, std::string>> ConfirmChannel::take() {
  uint64_t count = 0;
  // The reset comes before the swap: a line queued later raises the descriptor again, whereas the
  // reverse order could clear its wake-up.
  if (fd_ >= 0 && read(fd_, &count, sizeof count) < 0) count = 0;
  const std::lock_guard<std::mutex> lock(mutex_);
  std::vector<std::pair<uint64_t, std::string>> taken;
  taken.swap(lines_);
  return taken;
}

}  // namespace collect
