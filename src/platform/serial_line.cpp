#include "platform/serial_line.h"

bool RecordedSerialLine::get(uint8_t& byte) {
  if (incoming_.empty()) return false;
  byte = incoming_.front();
  incoming_.pop_front();
  return true;
}

void RecordedSerialLine::put(uint8_t byte) {
  sent_ += static_cast<char>(byte);
  if (sent_.size() - flushed_ >= 65536) flush();
}

void RecordedSerialLine::flush() {
  if (out_ != nullptr && flushed_ < sent_.size()) {
    fwrite(sent_.data() + flushed_, 1, sent_.size() - flushed_, out_);
    fflush(out_);
  }
  flushed_ = sent_.size();
}
