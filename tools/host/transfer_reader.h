#pragma once
// One terminal's line read as transfers: bytes go in as they arrive, and
// each transfer comes out once it ended, verified or not. dctool receive
// takes one transfer from its line; dctool collect takes one after another
// from every line it serves.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "host/wire_format.h"

namespace host {

enum class TransferStatus { Verified, ChecksumMismatch, Incomplete };

struct TransferOutcome {
  TransferStatus status = TransferStatus::Incomplete;
  uint64_t bytes = 0;         // content bytes
  int32_t checksum = 0;       // the sum of the content
  std::string checksum_text;  // what the trailer said
};

// Where a reader puts what it reads: the content as it comes, then the end.
class TransferSink {
 public:
  virtual ~TransferSink() = default;
  // The first byte of a transfer came.
  virtual void began() {}
  virtual void content(std::string_view bytes) = 0;
  virtual void finished(const TransferOutcome& outcome) = 0;
};

class TransferReader {
 public:
  explicit TransferReader(TransferSink& sink) : sink_(sink) {}
  // Every transfer that ends within bytes goes to the sink; the bytes after
  // it begin the next one.
  void feed(const uint8_t* bytes, size_t count);
  // The line closed or stayed silent too long: a transfer under way ends as
  // incomplete. Nothing happens between transfers.
  void break_off();
  // A byte of a transfer came that has not ended yet (0x00 is no byte).
  bool inside_transfer() const { return started_; }

 private:
  void finish(TransferStatus status);
  TransferSink& sink_;
  WireReceiver receiver_;
  std::string block_;  // content not yet handed to the sink
  bool started_ = false;
};

}  // namespace host
