#include "platform/serial_line.h"

// Most of the time nothing is left of the last delivery: the buffer takes
// the new bytes in the room it already has.
void RecordedSerialLine::deliver(const std::string& bytes) {
  const size_t lent = static_cast<size_t>(in_end_ - in_next_);
  if (taken_ == incoming_.size() && lent == 0) {
    incoming_.assign(bytes);
    taken_ = 0;
    in_next_ = in_end_ = nullptr;
    return;
  }
  // The lent bytes end where taken_ stands; the buffer may move.
  incoming_.append(bytes);
  if (lent > 0) {
    in_end_ = reinterpret_cast<const uint8_t*>(incoming_.data()) + taken_;
    in_next_ = in_end_ - lent;
  }
}

bool RecordedSerialLine::refill_lent() {
  if (taken_ == incoming_.size()) return false;
  in_next_ = reinterpret_cast<const uint8_t*>(incoming_.data()) + taken_;
  in_end_ = reinterpret_cast<const uint8_t*>(incoming_.data()) + incoming_.size();
  taken_ = incoming_.size();
  return true;
}

bool RecordedSerialLine::get(uint8_t& byte) {
  if (taken_ == incoming_.size()) return false;
  byte = static_cast<uint8_t>(incoming_[taken_++]);
  return true;
}

void RecordedSerialLine::put(uint8_t byte) {
  sent_ += static_cast<char>(byte);
  if (sent_.size() - flushed_ >= kFlushSize) flush();
}

void RecordedSerialLine::flush() {
  if (out_ != nullptr && flushed_ < sent_.size()) {
    fwrite(sent_.data() + flushed_, 1, sent_.size() - flushed_, out_);
    fflush(out_);
  }
  flushed_ = sent_.size();
  // Without keeping them the bytes are done with; clearing keeps the room.
  if (!keep_sent_) {
    sent_.clear();
    flushed_ = 0;
  }
}
