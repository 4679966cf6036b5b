// The debug protocol's framing: whole bodies out, whatever the pieces; a bad
// header costs its frame; a body over the limit ends the stream, so that no
// frame hidden inside it is ever read.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sim/dap/message_reader.h"

namespace {

std::string frame(const std::string& body) { return "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body; }

// Feeds the bytes in pieces of the given size; each item as "body" or "!error".
std::vector<std::string> read_all(const std::string& bytes, size_t piece) {
  MessageReader reader;
  std::vector<std::string> items;
  for (size_t at = 0; at < bytes.size(); at += piece) {
    reader.feed(bytes.data() + at, std::min(piece, bytes.size() - at));
    while (auto item = reader.next()) items.push_back(item->ok ? item->body : "!" + item->error);
  }
  return items;
}

TEST(MessageReader, HandsOutTheSameItemsHoweverTheBytesArePieced) {
  const std::string bytes = frame("{\"seq\":1}") + "Content-Type: x\r\n\r\n" + frame("{\"seq\":2}");
  for (size_t piece : {1, 3, 7, 4096}) {
    EXPECT_EQ(read_all(bytes, piece),
              (std::vector<std::string>{"{\"seq\":1}", "!a header without Content-Length", "{\"seq\":2}"}))
        << piece;
  }
}

TEST(MessageReader, ABodyOverTheLimitEndsTheStreamAndHidesWhatIsInIt) {
  const std::string too_long = "!a body of more than 1048576 bytes";
  struct Case {
    const char* what;
    std::string bytes;
  };
  const Case cases[] = {
      // The frame after the oversized body is not read either.
      {"just over", "Content-Length: 1048577\r\n\r\n" + std::string(1048577, 'x') + frame("{\"seq\":1}")},
      // Digits past the limit: the value is too big, not the first digits alone.
      {"twenty million", "Content-Length: 20000000\r\n\r\n" + std::string(3000000, 'x') + frame("{\"seq\":1}")},
      {"more digits than any size", "Content-Length: 99999999999999999999999999\r\n\r\n" + frame("{\"seq\":1}")},
  };
  for (const Case& c : cases) {
    for (size_t piece : {7, 65536}) EXPECT_EQ(read_all(c.bytes, piece), std::vector<std::string>{too_long}) << c.what;
  }
  EXPECT_EQ(read_all(frame(std::string(MessageReader::kMaxBodyBytes, ' ')), 65536).size(), 1u);
}

}  // namespace
