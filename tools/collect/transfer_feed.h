#pragma once
// One source's bytes turned into whole transfers: the terminal's framing read
// by the reader dctool receive shares, each transfer handed on once it ended.
// A transfer's content is kept up to a limit; one that runs past it keeps
// its first bytes and ends as incomplete.
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

#include "collect/memory_budget.h"
#include "collect/transfer_store.h"
#include "host/transfer_reader.h"

namespace collect {

constexpr uint64_t kTransferLimit = uint64_t{64} << 20;  // a terminal's disk holds far less

class TransferFeed : public host::TransferSink {
 public:
  using Clock = std::chrono::steady_clock;
  using Began = std::function<void()>;
  using Finished = std::function<void(ReceivedTransfer)>;

  TransferFeed(std::string name, Finished finished, Began began = {}, uint64_t limit = kTransferLimit)
      : name_(std::move(name)), finished_(std::move(finished)), began_(std::move(began)), limit_(limit),
        reader_(*this) {}
  void take(const uint8_t* bytes, size_t count);
  // The line closed or fell silent: a transfer under way ends incomplete, for why.
  void break_off(const std::string& why);
  // A transfer under way is dropped, not handed on (its sender took too much memory).
  void discard();
  // The bytes of the transfer under way held so far.
  uint64_t buffered() const { return share_.bytes(); }
  bool inside_transfer() const { return reader_.inside_transfer(); }
  Clock::time_point last_byte() const { return last_byte_; }
  const std::string& name() const { return name_; }

  void began() override;
  void content(std::string_view bytes) override;
  void finished(const host::TransferOutcome& outcome) override;

 private:
  std::string limit_text() const;
  std::string name_;
  Finished finished_;
  Began began_;
  uint64_t limit_;
  host::TransferReader reader_;
  std::string content_;
  MemoryShare share_;  // content_'s capacity
  std::string why_;
  bool discarding_ = false;
  bool too_long_ = false;
  Clock::time_point last_byte_ = Clock::now();
};

}  // namespace collect
