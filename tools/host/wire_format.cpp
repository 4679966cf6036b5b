/*
 * Builds an outgoing frame and reads an incoming one, both with the same rule for which bytes
 * count, so the two sums can be compared. WireReceiver goes from Content to Trailer to Done and
 * keeps its state between calls of feed, so a transfer may be split at any byte.
 */
#include "host/wire_format.h"

namespace host {

namespace {
constexpr uint8_t kFirstCounted = 32;
}

int32_t wire_checksum(std::string_view content) {
  // Unsigned, so that a large sum wraps; the cast on return then reads 0xFFFFFFFB as -5.
  uint32_t sum = 0;
  for (const char c : content) {
    const auto byte = static_cast<uint8_t>(c);
    if (byte >= kFirstCounted) sum += byte;
  }
  return static_cast<int32_t>(sum);
}

std::string wire_trailer(int32_t checksum) {
  const char stx = static_cast<char>(kStx);
  return stx + std::to_string(checksum) + stx;
}

std::string wire_frame(std::string_view content, bool with_checksum) {
  std::string frame(content);
  if (with_checksum) frame += wire_trailer(wire_checksum(content));
  return frame;
}

size_t find_uncarried_byte(std::string_view content) {
  const size_t zero = content.find('\0');
  const size_t stx = content.find(static_cast<char>(kStx));
  // npos is the largest size_t, so the smaller value is the first hit, or npos when both are
  // missing.
  return zero < stx ? zero : stx;
}

size_t WireReceiver::feed(const uint8_t* bytes, size_t count, std::string& content) {
  size_t used = 0;
  while (used < count && phase_ != Phase::Done) {
    if (phase_ == Phase::Content) used += take_content(bytes + used, count - used, content);
    // take_content may have used the last byte; bytes[used] would then lie past the end.
    if (used == count) break;
    // Content stops only at 0x00 or STX; any other byte here is the trailer's.
    const uint8_t byte = bytes[used++];
    if (byte == 0) continue;
    if (byte == kStx) phase_ = phase_ == Phase::Content ? Phase::Trailer : Phase::Done;
    else if (checksum_text_.size() < kChecksumTextLimit) checksum_text_ += static_cast<char>(byte);
    else overlong_ = true;
  }
  return used;
}

// The run of plain content bytes at the start of bytes, appended at once.
size_t WireReceiver::take_content(const uint8_t* bytes, size_t count, std::string& content) {
  size_t n = 0;
  for (; n < count && bytes[n] != 0 && bytes[n] != kStx; ++n) {
    if (bytes[n] >= kFirstCounted) sum_ += bytes[n];
  }
  content.append(reinterpret_cast<const char*>(bytes), n);
  length_ += n;
  return n;
}

bool WireReceiver::checksum_matched() const {
  // Compared as text: for a sum of 198, "0198" fails just as an empty trailer does.
  return done() && !overlong_ && checksum_text_ == std::to_string(checksum());
}

}  // namespace host
