// The server's framing on bytes as a client or a broken client sends them.
#include "lsp/frame_reader.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

// Calls next() until it gives an empty optional, tagging each frame "body " or "error ", so one
// vector shows the kind, text and order of what the reader gave.
std::vector<std::string> frames(const std::string& bytes) {
  std::stringbuf input(bytes);
  lsp::FrameReader reader(input);
  std::vector<std::string> seen;
  while (auto frame = reader.next()) seen.push_back(frame->ok ? "body " + frame->body : "error " + frame->error);
  return seen;
}

// The length counts the bytes of the body alone, not the header or the blank line: "{}" becomes
// "Content-Length: 2\r\n\r\n{}".
std::string frame(const std::string& body) { return "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body; }

TEST(LspFrameReader, ReadsFramesAndSkipsBadOnesToTheNext) {
  // The smallest length over the limit. The case that uses it sends that many bytes of body, so
  // the reader reaches frame("4") only if it skips exactly that many.
  const std::string big = std::to_string(lsp::FrameReader::kMaxBodyBytes + 1);
  struct Case {
    const char* what;
    std::string bytes;
    std::vector<std::string> seen;
  } cases[] = {
      {"two frames, other headers too, any case", frame("{}") + "content-length:  3\r\nContent-Type: x\r\n\r\n[1]",
       {"body {}", "body [1]"}},
      {"no Content-Length", "Content-Type: x\r\n\r\n" + frame("1"), {"error a header without Content-Length", "body 1"}},
      {"a length that is no number", "Content-Length: 1x\r\n\r\n" + frame("2"),
       {"error a Content-Length that is not a number", "body 2"}},
      {"digits past any size", "Content-Length: 99999999999999999999999999\r\n\r\n" + frame("3"),
       {"error a Content-Length that is not a number", "body 3"}},
      {"a body over the limit is skipped", "Content-Length: " + big + "\r\n\r\n" + std::string(std::stoul(big), 'x') + frame("4"),
       {"error a body of " + big + " bytes, more than " + std::to_string(lsp::FrameReader::kMaxBodyBytes), "body 4"}},
      {"a header over the limit", std::string(lsp::FrameReader::kMaxHeaderBytes + 10, 'h') + "\r\n\r\n" + frame("5"),
       {"error a header longer than 4096 bytes", "body 5"}},
      {"a line ending between frames", frame("6") + "\r\n" + frame("7"), {"body 6", "body 7"}},
      {"a body cut short ends the input", "Content-Length: 10\r\n\r\nabc", {}},
      {"a header cut short", "Content-Len", {}},
  };
  // Whole vectors are compared, so a missing, extra or reordered frame fails. The two inputs cut
  // short expect an empty vector: not even an error frame may come of them.
  for (const Case& c : cases) EXPECT_EQ(frames(c.bytes), c.seen) << c.what;
}

TEST(LspFrameReader, LengthDigitsAreCheckedForOverflow) {
  // With a 64-bit size_t this is 2^64 - 1, the largest value. The next line is one more, which
  // would wrap to 0 if the digits were added up unchecked.
  EXPECT_EQ(lsp::parse_length("18446744073709551615", SIZE_MAX), SIZE_MAX);
  EXPECT_EQ(lsp::parse_length("18446744073709551616", SIZE_MAX), std::nullopt);
  // The limit is inclusive: 100 is refused under 99, while 99 itself passes.
  EXPECT_EQ(lsp::parse_length("100", 99), std::nullopt);
  EXPECT_EQ(lsp::parse_length("99", 99), 99u);
  EXPECT_EQ(lsp::parse_length("", 99), std::nullopt);
  EXPECT_EQ(lsp::parse_length("-1", 99), std::nullopt);
}

}  // namespace
