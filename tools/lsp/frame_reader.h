#pragma once
// The base protocol's framing on a byte stream: header lines "Name: value"
// ended by an empty line, Content-Length giving the size of the JSON body.
// A bad frame is reported and skipped, so one faulty message costs that
// message; headers and bodies are bounded.
#include <cstddef>
#include <optional>
#include <streambuf>
#include <string>

namespace lsp {

struct Frame {
  bool ok = false;
  std::string body;   // when ok
  std::string error;  // why the frame was dropped, when not ok
};

class FrameReader {
 public:
  static constexpr size_t kMaxHeaderBytes = 4096;
  static constexpr size_t kMaxBodyBytes = 8u << 20;

  explicit FrameReader(std::streambuf& input) : input_(input) {}
  // The next frame or framing error; nothing at the end of the input.
  std::optional<Frame> next();

 private:
  std::optional<std::string> header_block(std::string& error);
  void skip(size_t count);

  std::streambuf& input_;
};

// The value of a Content-Length header: digits alone, no larger than limit.
std::optional<size_t> parse_length(std::string_view digits, size_t limit);

}  // namespace lsp
