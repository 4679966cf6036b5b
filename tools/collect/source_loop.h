#pragma once
// Every source of the collector served by one thread in one epoll loop:
// serial lines and pseudo-terminals, TCP listeners and their connections.
// A source is read whenever bytes wait on it, a block at a time, so a busy
// one cannot hold up the others; the loop sleeps in epoll_wait until a byte,
// a connection, a signal or the next deadline (a transfer's silence limit, a
// vanished line's next try) comes. Whole transfers go to the store.
#include <signal.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "collect/collect_options.h"
#include "collect/confirm_channel.h"
#include "collect/transfer_store.h"

namespace collect {

// SIGTERM and SIGINT, which end the loop, and SIGHUP, which reads the
// settings again. They are blocked in every thread (block_loop_signals
// before the first thread starts) and taken by the loop.
sigset_t loop_signals();
void block_loop_signals();

class SourceLoop {
 public:
  // Reads the settings afresh for SIGHUP; false with the reason.
  using Reread = std::function<bool(CollectOptions&, std::string&)>;
  // confirmations: where the store's words for senders come from (--confirm).
  SourceLoop(const CollectOptions& options, TransferStore& store, Reread reread = {},
             ConfirmChannel* confirmations = nullptr);
  ~SourceLoop();
  // Binds the listeners and opens the lines (a line that cannot be opened
  // yet is tried again later); false, with the reason, when a listener fails.
  bool open(std::string& error);
  // Calls tick from the loop's thread every period while it serves.
  void every(std::chrono::milliseconds period, std::function<void()> tick);
  // Serves until SIGTERM or SIGINT; transfers under way then break off.
  // SIGHUP applies the settings read again: lines and ports added or
  // dropped, the rate, the timeout and the name; a line or name that goes
  // waits for its transfer under way to end.
  void run();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace collect
