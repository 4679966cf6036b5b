#include "sim/dap/message_reader.h"

#include <cctype>
#include <cstring>

namespace {

constexpr char kLengthName[] = "content-length:";

bool starts_with_length(const std::string& text, size_t at) {
  const size_t n = sizeof kLengthName - 1;
  if (text.size() - at < n) return false;
  for (size_t i = 0; i < n; ++i)
    if (std::tolower(static_cast<unsigned char>(text[at + i])) != kLengthName[i]) return false;
  return true;
}

// The value of a Content-Length line, or nothing when it is not a plain number.
std::optional<size_t> length_value(const std::string& line) {
  size_t i = sizeof kLengthName - 1;
  while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
  if (i == line.size()) return std::nullopt;
  size_t value = 0;
  for (; i < line.size(); ++i) {
    const char c = line[i];
    if (c == ' ' || c == '\t') break;
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<size_t>(c - '0');
    if (value > MessageReader::kMaxBodyBytes * 16) return value;  // far too big either way
  }
  for (; i < line.size(); ++i)
    if (line[i] != ' ' && line[i] != '\t') return std::nullopt;
  return value;
}

MessageReader::Item failure(std::string why) { return MessageReader::Item{false, "", std::move(why)}; }

}  // namespace

void MessageReader::resynchronise() {
  for (size_t at = 0; at < buffer_.size(); ++at) {
    if ((at == 0 || buffer_[at - 1] == '\n') && starts_with_length(buffer_, at)) {
      buffer_.erase(0, at);
      return;
    }
  }
  // Keep a tail that may be the start of the next header.
  const size_t keep = std::min(buffer_.size(), sizeof kLengthName);
  buffer_.erase(0, buffer_.size() - keep);
  while (!buffer_.empty() && buffer_[0] != '\n') buffer_.erase(0, 1);
}

std::optional<MessageReader::Item> MessageReader::next_header() {
  const size_t end = buffer_.find("\r\n\r\n");
  if (end == std::string::npos) {
    if (buffer_.size() <= kMaxHeaderBytes) return std::nullopt;
    buffer_.erase(0, 1);
    resynchronise();
    return failure("a header longer than " + std::to_string(kMaxHeaderBytes) + " bytes");
  }
  const std::string header = buffer_.substr(0, end);
  buffer_.erase(0, end + 4);
  std::optional<size_t> length;
  bool seen = false;
  for (size_t at = 0; at <= header.size();) {
    size_t stop = header.find("\r\n", at);
    if (stop == std::string::npos) stop = header.size();
    const std::string line = header.substr(at, stop - at);
    if (starts_with_length(line, 0)) {
      seen = true;
      length = length_value(line);
    }
    at = stop + 2;
  }
  if (!seen) {
    resynchronise();
    return failure("a header without Content-Length");
  }
  if (!length) {
    resynchronise();
    return failure("a Content-Length that is not a number");
  }
  if (*length > kMaxBodyBytes) {
    to_skip_ = *length;
    return failure("a body of " + std::to_string(*length) + " bytes, more than " + std::to_string(kMaxBodyBytes));
  }
  body_length_ = *length;
  in_body_ = true;
  return std::nullopt;
}

std::optional<MessageReader::Item> MessageReader::next() {
  for (;;) {
    if (to_skip_ > 0) {
      const size_t n = std::min(to_skip_, buffer_.size());
      buffer_.erase(0, n);
      to_skip_ -= n;
      if (to_skip_ > 0) return std::nullopt;
    }
    if (in_body_) {
      if (buffer_.size() < body_length_) return std::nullopt;
      Item item{true, buffer_.substr(0, body_length_), ""};
      buffer_.erase(0, body_length_);
      in_body_ = false;
      return item;
    }
    const size_t before = buffer_.size();
    if (auto item = next_header()) return item;
    if (!in_body_ && to_skip_ == 0 && buffer_.size() == before) return std::nullopt;
  }
}
