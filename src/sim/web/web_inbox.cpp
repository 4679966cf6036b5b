/*
 * Passes messages between two threads in a locked vector, with the eventfd as a mere wake-up:
 * put() stores before it signals.
 */
#include "sim/web/web_inbox.h"

#include <sys/eventfd.h>
#include <unistd.h>

WebInbox::WebInbox() : event_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

WebInbox::~WebInbox() {
  if (event_ >= 0) close(event_);
}

void WebInbox::put(const WebMessage& message, uint64_t from) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (items_.size() >= kMaxWaiting) return;
    items_.push_back(InboxItem{message, from});
  }
  const uint64_t one = 1;
  (void)!write(event_, &one, sizeof one);
}

// Drained before the items are taken: one put after that wakes the next wait.
void WebInbox::take(std::vector<InboxItem>& into) {
  // One read resets the counter however many puts came; with none, EFD_NONBLOCK makes it fail
  // instead of blocking.
  uint64_t count = 0;
  (void)!read(event_, &count, sizeof count);
  std::lock_guard<std::mutex> lock(mutex_);
  into.insert(into.end(), items_.begin(), items_.end());
  items_.clear();
}
