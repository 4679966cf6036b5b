/*
 * Checks how content is framed for the line to the host and how a receiver undoes it: the content,
 * an STX byte, the checksum in decimal, a second STX. The sending side is compared with literal
 * frames. The receiving side gets its bytes through feed(), which gathers the content in a
 * Reception beside the receiver's state. A transfer can end without matching, so done() and
 * checksum_matched() are checked apart.
 */
#include <gtest/gtest.h>

#include <string>

#include "host/wire_format.h"

namespace {

using host::WireReceiver;

const std::string kTwoLines = "AB\r\nC\r\n";

// A receiver with the content it passed on.
struct Reception {
  WireReceiver receiver;
  std::string content;
};

size_t feed(Reception& r, const std::string& bytes) {
  return r.receiver.feed(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), r.content);
}

TEST(WireFormat, FramesContentWithItsTrailer) {
  // 198 is 65 + 66 + 67 for A, B and C; the CR and LF bytes add nothing.
  EXPECT_EQ(host::wire_frame(kTwoLines, true), kTwoLines + "\x02" "198\x02");
  EXPECT_EQ(host::wire_frame("", true), "\x02" "0\x02");
  EXPECT_EQ(host::wire_frame(kTwoLines, false), kTwoLines);
}

TEST(WireFormat, ChecksumCountsBytesFromBlankUpAndWrapsSigned) {
  EXPECT_EQ(host::wire_checksum("\t\x1F \x7F\xFF"), 32 + 127 + 255);
  // 8500000 * 255 is 2167500000, just above the largest int32_t, 2147483647, so the sum turns
  // negative.
  const std::string large(8500000, '\xFF');
  EXPECT_EQ(host::wire_checksum(large), static_cast<int32_t>(uint32_t{8500000} * 255u));
  EXPECT_LT(host::wire_checksum(large), 0);
  EXPECT_EQ(host::wire_trailer(-5), "\x02-5\x02");
}

TEST(WireFormat, FindsTheBytesTheLineCannotCarry) {
  EXPECT_EQ(host::find_uncarried_byte("ab\x02" "c"), 2u);
  EXPECT_EQ(host::find_uncarried_byte(std::string("a\0b", 3)), 1u);
  EXPECT_EQ(host::find_uncarried_byte("\x01\x03\xFF"), std::string::npos);
}

TEST(WireReceiver, TakesATransferInOnePieceOrByteByByte) {
  const std::string frame = host::wire_frame(kTwoLines, true) + "next";
  Reception whole;
  EXPECT_EQ(feed(whole, frame), frame.size() - 4);  // nothing after the second STX
  Reception bytes;
  for (char c : frame) feed(bytes, std::string(1, c));
  for (const Reception* r : {&whole, &bytes}) {
    EXPECT_TRUE(r->receiver.done());
    EXPECT_TRUE(r->receiver.checksum_matched());
    EXPECT_EQ(r->content, kTwoLines);
    EXPECT_EQ(r->receiver.content_length(), kTwoLines.size());
    EXPECT_EQ(r->receiver.checksum(), 198);
  }
}

TEST(WireReceiver, ZeroBytesAreNoBytes) {
  Reception r;
  // The length 10 takes in the NUL bytes and the literal's own terminator. The literals are split
  // so that the escapes do not swallow the digits after them.
  feed(r, std::string("A\0B\x02" "1\0" "31\x02", 10));
  EXPECT_TRUE(r.receiver.checksum_matched());
  EXPECT_EQ(r.content, "AB");
}

TEST(WireReceiver, AnyOtherChecksumTextFails) {
  // AB sums to 131, so each text here misses by a digit, a sign, a blank or its value.
  for (const char* trailer : {"0131", "+131", "132", "", " 131", "131 "}) {
    Reception r;
    feed(r, std::string("AB\x02") + trailer + "\x02");
    EXPECT_TRUE(r.receiver.done()) << trailer;
    EXPECT_FALSE(r.receiver.checksum_matched()) << trailer;
  }
  Reception early;  // STX in the content starts the trailer
  feed(early, "A\x02" "B\x02");
  EXPECT_EQ(early.content, "A");
  EXPECT_FALSE(early.receiver.checksum_matched());
}

TEST(WireReceiver, OverlongChecksumTextIsCutAndFails) {
  Reception r;
  feed(r, "AB\x02" "131" + std::string(300, '0') + "\x02");
  EXPECT_TRUE(r.receiver.done());
  EXPECT_EQ(r.receiver.checksum_text().size(), host::kChecksumTextLimit);
  EXPECT_FALSE(r.receiver.checksum_matched());
}

TEST(WireReceiver, UnfinishedTransferIsNotMatched) {
  Reception r;
  feed(r, "AB\x02" "131");
  EXPECT_FALSE(r.receiver.done());
  EXPECT_FALSE(r.receiver.checksum_matched());
}

}  // namespace
