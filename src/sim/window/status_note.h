#pragma once
// The status line's message in a buffer of its own, so that setting it (an
// unbound key, a scan, a notice of the runtime) allocates nothing. A message
// is cut at kRoom bytes, more than a status line shows, at a character's start.
#include <cstddef>
#include <cstring>
#include <initializer_list>
#include <string_view>

class StatusNote {
 public:
  static constexpr size_t kRoom = 256;

  // The parts, one after the other.
  void set(std::initializer_list<std::string_view> parts) {
    length_ = 0;
    for (std::string_view part : parts) {
      const size_t n = part.size() < kRoom - length_ ? part.size() : kRoom - length_;
      std::memcpy(text_ + length_, part.data(), n);
      length_ += n;
    }
    if (length_ == kRoom) drop_cut_character();
  }
  void clear() { length_ = 0; }
  std::string_view text() const { return {text_, length_}; }

 private:
  // A multi-byte character cut at the end goes as a whole.
  void drop_cut_character() {
    size_t start = length_;
    while (start > 0 && (static_cast<unsigned char>(text_[start - 1]) & 0xC0) == 0x80) --start;
    if (start == 0) return;
    const unsigned char lead = static_cast<unsigned char>(text_[start - 1]);
    const size_t whole = lead < 0xC0 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    if (length_ - (start - 1) < whole) length_ = start - 1;
  }

  char text_[kRoom];
  size_t length_ = 0;
};
