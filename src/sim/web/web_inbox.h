#pragma once
// The key holder's messages on their way from the server's thread to the
// terminal's: kept under a lock, with an eventfd that turns readable when
// one comes, so that the terminal's wait sleeps on it with its other sources.
#include <cstdint>
#include <mutex>
#include <vector>

#include "sim/web/web_message.h"

struct InboxItem {
  WebMessage message;
  uint64_t from = 0;  // the page
};

class WebInbox {
 public:
  WebInbox();
  ~WebInbox();
  WebInbox(const WebInbox&) = delete;
  WebInbox& operator=(const WebInbox&) = delete;

  // From the server's thread. Beyond kMaxWaiting messages the newest are
  // dropped: a page cannot make the terminal hold more than that.
  void put(const WebMessage& message, uint64_t from);
  // The messages that came, oldest first; the descriptor is quiet again.
  void take(std::vector<InboxItem>& into);
  int descriptor() const { return event_; }

  static constexpr size_t kMaxWaiting = 256;

 private:
  int event_;
  std::mutex mutex_;
  std::vector<InboxItem> items_;
};
