/*
 * Passes a source's raw bytes to the reader, which calls back into began, content and finished as
 * a transfer proceeds. Content gathers in one buffer, cut at the limit, and finished moves it out
 * together with its memory share.
 */
#include "collect/transfer_feed.h"

namespace collect {

void TransferFeed::take(const uint8_t* bytes, size_t count) {
  last_byte_ = Clock::now();
  reader_.feed(bytes, count);
}

void TransferFeed::break_off(const std::string& why) {
  why_ = why;
  reader_.break_off();
}

void TransferFeed::discard() {
  discarding_ = true;
  reader_.break_off();
  discarding_ = false;
}

void TransferFeed::began() {
  if (began_) began_();
}

// Up to the limit exactly, so that what is kept of a long transfer is its
// beginning, however the reader's blocks fell.
void TransferFeed::content(std::string_view bytes) {
  // The buffer never grows past the limit, so this cannot wrap. With a limit of 10 and 8 bytes
  // held, 5 more leave only the first 2.
  const uint64_t room = limit_ - content_.size();
  if (bytes.size() > room) {
    too_long_ = true;
    bytes = bytes.substr(0, static_cast<size_t>(room));
  }
  content_.append(bytes);
  share_.set(content_.capacity());
}

std::string TransferFeed::limit_text() const {
  constexpr uint64_t kMiB = uint64_t{1} << 20;
  if (limit_ >= kMiB && limit_ % kMiB == 0) return std::to_string(limit_ / kMiB) + " MiB";
  return std::to_string(limit_) + " bytes";
}

void TransferFeed::finished(const host::TransferOutcome& outcome) {
  if (discarding_) {
    // Swapping frees the allocation; clear() would keep the capacity.
    std::string().swap(content_);
    share_.set(0);
    too_long_ = false;
    why_.clear();
    return;
  }
  ReceivedTransfer transfer;
  transfer.source = name_;
  transfer.outcome = outcome;
  transfer.at = std::chrono::system_clock::now();
  transfer.why_incomplete = why_;
  // Overrules whatever status and reason came before, since the kept content is cut.
  if (too_long_) {
    transfer.outcome.status = host::TransferStatus::Incomplete;
    transfer.why_incomplete = "longer than " + limit_text() + ", the rest dropped";
  }
  transfer.content.swap(content_);
  transfer.share = std::move(share_);
  transfer.share.to_store();
  too_long_ = false;
  why_.clear();
  finished_(std::move(transfer));
}

}  // namespace collect
