// What the collector makes of a line's bytes before the database or the log
// sees them: transfers as a source's feed finds them, their text, and the
// bytes a log line quotes. The cases are those the collector's fuzz target
// found.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "collect/line_text.h"
#include "collect/log.h"
#include "collect/transfer_feed.h"
#include "host/wire_format.h"

namespace {

using host::TransferStatus;
using collect::ReceivedTransfer;
using collect::TransferFeed;

std::vector<ReceivedTransfer> feed_in_pieces(const std::string& bytes, size_t piece, uint64_t limit) {
  std::vector<ReceivedTransfer> found;
  TransferFeed feed("t", [&](ReceivedTransfer t) { found.push_back(std::move(t)); }, {}, limit);
  for (size_t at = 0; at < bytes.size(); at += piece) {
    feed.take(reinterpret_cast<const uint8_t*>(bytes.data()) + at, std::min(piece, bytes.size() - at));
  }
  feed.break_off("the connection closed");
  return found;
}

TEST(CollectFeed, ATransferPastTheLimitKeepsExactlyItsFirstBytesAndIsIncomplete) {
  struct Case {
    std::string content;
    uint64_t limit;
    size_t piece;
  };
  const Case cases[] = {
      {"  12.3-00042  1,05\r\n", 16, 5},  // it used to keep nothing of a block that crossed the limit
      {"0123456789", 9, 1},
      {"0123456789", 1, 64},
      {"0123456789", 0, 3},
  };
  for (const Case& c : cases) {
    const auto found = feed_in_pieces(host::wire_frame(c.content, true), c.piece, c.limit);
    ASSERT_EQ(found.size(), 1u) << c.content;
    EXPECT_EQ(found[0].content, c.content.substr(0, c.limit));
    EXPECT_EQ(found[0].outcome.status, TransferStatus::Incomplete);
    EXPECT_EQ(found[0].outcome.bytes, c.content.size());
    EXPECT_EQ(found[0].why_incomplete, "longer than " + std::to_string(c.limit) + " bytes, the rest dropped");
  }
  const auto within = feed_in_pieces(host::wire_frame("0123456789", true), 4, 10);
  ASSERT_EQ(within.size(), 1u);
  EXPECT_EQ(within[0].content, "0123456789");
  EXPECT_EQ(within[0].outcome.status, TransferStatus::Verified);
}

TEST(CollectLineText, EveryByteKeepsACharacterOfItsOwn) {
  struct Case {
    std::string bytes;
    std::string text;
  };
  const Case cases[] = {
      {"AB\xff", "AB\xC2\xA0"},  // 255, which the display shows blank, used to become the space 32 is
      {"AB ", "AB "},
      {"\x80\x81\xfe", "\xC3\x87\xC3\xBC\xE2\x96\xA0"},
      {"'\x01\x1b\x7f", "'\x01\x1b\x7f"},
  };
  for (const Case& c : cases) EXPECT_EQ(collect::utf8_from_cp437(c.bytes), c.text);
}

TEST(CollectLog, BytesALogLineQuotesNeitherEndItNorReachTheTerminal) {
  struct Case {
    std::string text;
    std::string logged;
  };
  const Case cases[] = {
      {"the trailer says '1\ncollect: forged'", "the trailer says '1\\x0acollect: forged'"},
      {"'\r\x1b[2J\x7f\x01'", "'\\x0d\\x1b[2J\\x7f\\x01'"},
      {"cp437 \x80\xff", "cp437 \\x80\\xff"},
      {"C1 \xC2\x9B, overlong \xC0\xAF \xE0\x80\xAF, surrogate \xED\xA0\x80",
       "C1 \\xc2\\x9b, overlong \\xc0\\xaf \\xe0\\x80\\xaf, surrogate \\xed\\xa0\\x80"},
      {"cut \xE2\x96", "cut \\xe2\\x96"},
      {"site M\xC3\xBCnchen \xE2\x96\xA0 \xF0\x9F\x93\xA6", "site M\xC3\xBCnchen \xE2\x96\xA0 \xF0\x9F\x93\xA6"},
  };
  for (const Case& c : cases) EXPECT_EQ(collect::log_text(c.text), c.logged) << c.logged;
}

}  // namespace
