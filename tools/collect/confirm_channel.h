#pragma once
// The words for senders that wait for them (--confirm): the store threads
// put a line for a connection, the loop, woken by the channel's descriptor,
// writes it to that connection if it is still open.
#include <cstdint>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "collect/transfer_store.h"

namespace collect {

class ConfirmChannel {
 public:
  ConfirmChannel();
  ~ConfirmChannel();
  ConfirmChannel(const ConfirmChannel&) = delete;
  ConfirmChannel& operator=(const ConfirmChannel&) = delete;

  // For the store: any thread.
  Confirm sender();
  // Readable while lines wait; -1 when it could not be made.
  int descriptor() const { return fd_; }
  // For the loop: the lines waiting, in their order.
  std::vector<std::pair<uint64_t, std::string>> take();

 private:
  void put(uint64_t connection, const std::string& line);
  int fd_ = -1;
  std::mutex mutex_;
  std::vector<std::pair<uint64_t, std::string>> lines_;
};

}  // namespace collect
