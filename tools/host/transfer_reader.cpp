#include "host/transfer_reader.h"

#include <algorithm>

namespace host {

namespace {
constexpr size_t kSinkBlock = 1 << 16;  // content goes to the sink in blocks of about this size
}

void TransferReader::feed(const uint8_t* bytes, size_t count) {
  while (count > 0) {
    const size_t used = receiver_.feed(bytes, count, block_);
    if (!started_ && std::any_of(bytes, bytes + used, [](uint8_t b) { return b != 0; })) {
      started_ = true;
      sink_.began();
    }
    bytes += used;
    count -= used;
    if (receiver_.done()) {
      finish(receiver_.checksum_matched() ? TransferStatus::Verified : TransferStatus::ChecksumMismatch);
    } else if (block_.size() >= kSinkBlock) {
      sink_.content(block_);
      block_.clear();
    }
  }
}

void TransferReader::break_off() {
  if (started_) finish(TransferStatus::Incomplete);
}

void TransferReader::finish(TransferStatus status) {
  if (!block_.empty()) sink_.content(block_);
  block_.clear();
  TransferOutcome outcome;
  outcome.status = status;
  outcome.bytes = receiver_.content_length();
  outcome.checksum = receiver_.checksum();
  outcome.checksum_text = receiver_.checksum_text();
  receiver_ = WireReceiver();
  started_ = false;
  sink_.finished(outcome);
}

}  // namespace host
