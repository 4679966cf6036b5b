#include "sim/dap/message_reader.h"

#include <cctype>

namespace {

constexpr char kLengthName[] = "content-length:";
constexpr size_t kLengthNameSize = sizeof kLengthName - 1;
constexpr char kHeaderEnd[] = "\r\n\r\n";

bool is_length_name_at(const std::string& text, size_t at) {
  if (text.size() - at < kLengthNameSize) return false;
  for (size_t i = 0; i < kLengthNameSize; ++i)
    if (std::tolower(static_cast<unsigned char>(text[at + i])) != kLengthName[i]) return false;
  return true;
}

// The value of a Content-Length line, or nothing when it is not a plain number.
std::optional<size_t> length_value(const std::string& line) {
  size_t i = kLengthNameSize;
  while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
  if (i == line.size()) return std::nullopt;
  size_t value = 0;
  for (; i < line.size() && line[i] != ' ' && line[i] != '\t'; ++i) {
    if (line[i] < '0' || line[i] > '9') return std::nullopt;
    // Past the limit the exact size no longer matters, only that it is too big.
    if (value <= MessageReader::kMaxBodyBytes) value = value * 10 + static_cast<size_t>(line[i] - '0');
    else value = MessageReader::kMaxBodyBytes + 1;
  }
  for (; i < line.size(); ++i)
    if (line[i] != ' ' && line[i] != '\t') return std::nullopt;
  return value;
}

MessageReader::Item failure(std::string why) { return MessageReader::Item{false, "", std::move(why)}; }

}  // namespace

bool MessageReader::resynchronise() {
  for (size_t at = 0; at + kLengthNameSize <= buffer_.size(); ++at) {
    if (!is_length_name_at(buffer_, at)) continue;
    buffer_.erase(0, at);
    resynchronising_ = false;
    return true;
  }
  // Only the last bytes can still be the start of a header.
  const size_t keep = std::min(buffer_.size(), kLengthNameSize - 1);
  buffer_.erase(0, buffer_.size() - keep);
  return false;
}

// Reads the header block at the start of the buffer: sets up its body, or
// returns why it is no header (and looks for the next one).
std::optional<MessageReader::Item> MessageReader::next_header() {
  const size_t window = std::min(buffer_.size(), kMaxHeaderBytes + sizeof kHeaderEnd - 1);
  const size_t end = buffer_.substr(0, window).find(kHeaderEnd);
  if (end == std::string::npos) {
    if (buffer_.size() < kMaxHeaderBytes + sizeof kHeaderEnd - 1) return std::nullopt;
    buffer_.erase(0, 1);
    resynchronising_ = true;
    return failure("a header longer than " + std::to_string(kMaxHeaderBytes) + " bytes");
  }
  const std::string header = buffer_.substr(0, end);
  buffer_.erase(0, end + sizeof kHeaderEnd - 1);
  bool seen = false;
  std::optional<size_t> length;
  for (size_t at = 0; at <= header.size();) {
    size_t stop = header.find("\r\n", at);
    if (stop == std::string::npos) stop = header.size();
    const std::string line = header.substr(at, stop - at);
    if (is_length_name_at(line, 0)) {
      seen = true;
      length = length_value(line);
    }
    at = stop + 2;
  }
  if (!seen || !length) {
    resynchronising_ = true;
    return failure(seen ? "a Content-Length that is not a number" : "a header without Content-Length");
  }
  if (*length > kMaxBodyBytes) {
    ended_ = true;
    buffer_.clear();
    buffer_.shrink_to_fit();
    MessageReader::Item item = failure("a body of more than " + std::to_string(kMaxBodyBytes) + " bytes");
    item.ends_stream = true;
    return item;
  }
  body_length_ = *length;
  in_body_ = true;
  return std::nullopt;
}

std::optional<MessageReader::Item> MessageReader::next() {
  for (;;) {
    if (ended_) return std::nullopt;
    if (resynchronising_ && !resynchronise()) return std::nullopt;
    if (in_body_) {
      if (buffer_.size() < body_length_) return std::nullopt;
      Item item{true, buffer_.substr(0, body_length_), ""};
      buffer_.erase(0, body_length_);
      in_body_ = false;
      return item;
    }
    if (buffer_.empty()) return std::nullopt;
    if (auto item = next_header()) return item;
    if (!in_body_) return std::nullopt;
  }
}
