#pragma once
// Every source of the collector served by one thread in one epoll loop:
// serial lines and pseudo-terminals, TCP listeners and their connections.
// A source is read whenever bytes wait on it, a block at a time, so a busy
// one cannot hold up the others; the loop sleeps in epoll_wait until a byte,
// a connection, a signal or the next deadline (a transfer's silence limit, a
// vanished line's next try) comes. Whole transfers go to the store.
#include <signal.h>

#include <memory>
#include <string>

#include "collect/collect_options.h"
#include "collect/transfer_store.h"

namespace collect {

// SIGTERM and SIGINT, which end the loop. They are blocked in every thread
// (block_stop_signals before the first thread starts) and taken by the loop.
sigset_t stop_signals();
void block_stop_signals();

class SourceLoop {
 public:
  SourceLoop(const CollectOptions& options, TransferStore& store);
  ~SourceLoop();
  // Binds the listeners and opens the lines (a line that cannot be opened
  // yet is tried again later); false, with the reason, when a listener fails.
  bool open(std::string& error);
  // Serves until SIGTERM or SIGINT; transfers under way then break off.
  void run();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace collect
