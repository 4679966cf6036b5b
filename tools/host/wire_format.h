#pragma once
// The wire format of a file transfer, host side: the content bytes, then STX
// (0x02), the checksum as a signed decimal number and STX again. The
// checksum is the 32-bit sum of the content bytes of 32 and more; control
// characters travel but are not counted. The content can hold neither 0x00
// (a receiver cannot tell it from no byte) nor 0x02 (it starts the trailer).
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace host {

constexpr uint8_t kStx = 0x02;
// The longest checksum text a receiver keeps; a longer one fails.
constexpr size_t kChecksumTextLimit = 255;

int32_t wire_checksum(std::string_view content);
// STX, the checksum in decimal ("-5", "0", "198"), STX.
std::string wire_trailer(int32_t checksum);
// The content followed by its trailer (with_checksum) or alone.
std::string wire_frame(std::string_view content, bool with_checksum);
// The position of the first byte the wire cannot carry, or npos.
size_t find_uncarried_byte(std::string_view content);

// One reception, fed with bytes as they arrive, read as the terminal's
// RECEIVE reads it: 0x00 is no byte, the first STX starts the trailer, the
// second ends the transfer. Bytes after that are left unread.
class WireReceiver {
 public:
  // Takes bytes, appending those of the content to content; returns how many
  // it used (fewer once the transfer is done).
  size_t feed(const uint8_t* bytes, size_t count, std::string& content);
  bool done() const { return phase_ == Phase::Done; }
  // Done, and the trailer's text is exactly the checksum of the content.
  bool checksum_matched() const;
  // The received checksum text (cut at kChecksumTextLimit).
  const std::string& checksum_text() const { return checksum_text_; }
  // The checksum of the content so far, and its length.
  int32_t checksum() const { return static_cast<int32_t>(sum_); }
  uint64_t content_length() const { return length_; }

 private:
  enum class Phase { Content, Trailer, Done };
  size_t take_content(const uint8_t* bytes, size_t count, std::string& content);
  Phase phase_ = Phase::Content;
  uint64_t length_ = 0;
  std::string checksum_text_;
  bool overlong_ = false;
  uint32_t sum_ = 0;
};

}  // namespace host
