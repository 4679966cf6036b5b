/*
 * Pins down a transfer's bytes from both ends: the frame a sender builds and the verdict a
 * WireReceiver reaches. A frame is the content, an STX (0x02), the checksum in decimal and a
 * second STX. The receiver tests keep done(), which says that the transfer has ended, apart from
 * checksum_matched(), which says that it is right.
 */
#include <gtest/gtest.h>

#include <string>

#include "dctool/wire_format.h"

namespace {

using dctool::WireReceiver;

// Its checksum is 65 + 66 + 67 = 198, as CR and LF lie below the blank and do not count.
const std::string kTwoLines = "AB\r\nC\r\n";

size_t feed(WireReceiver& receiver, const std::string& bytes) {
  return receiver.feed(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

TEST(WireFormat, FramesContentWithItsTrailer) {
  // The literal is split because \x would take the digits of 198 into the escape.
  EXPECT_EQ(dctool::wire_frame(kTwoLines, true), kTwoLines + "\x02" "198\x02");
  EXPECT_EQ(dctool::wire_frame("", true), "\x02" "0\x02");
  EXPECT_EQ(dctool::wire_frame(kTwoLines, false), kTwoLines);
}

TEST(WireFormat, ChecksumCountsBytesFromBlankUpAndWrapsSigned) {
  EXPECT_EQ(dctool::wire_checksum("\t\x1F \x7F\xFF"), 32 + 127 + 255);
  // 8500000 * 255 = 2167500000 is just past the largest int32_t, 2147483647, so the sum comes out
  // as -2127467296.
  const std::string large(8500000, '\xFF');
  EXPECT_EQ(dctool::wire_checksum(large), static_cast<int32_t>(uint32_t{8500000} * 255u));
  EXPECT_LT(dctool::wire_checksum(large), 0);
  EXPECT_EQ(dctool::wire_trailer(-5), "\x02-5\x02");
}

TEST(WireFormat, FindsTheBytesTheLineCannotCarry) {
  EXPECT_EQ(dctool::find_uncarried_byte("ab\x02" "c"), 2u);
  EXPECT_EQ(dctool::find_uncarried_byte(std::string("a\0b", 3)), 1u);
  EXPECT_EQ(dctool::find_uncarried_byte("\x01\x03\xFF"), std::string::npos);
}

TEST(WireReceiver, TakesATransferInOnePieceOrByteByByte) {
  const std::string frame = dctool::wire_frame(kTwoLines, true) + "next";
  WireReceiver whole;
  EXPECT_EQ(feed(whole, frame), frame.size() - 4);  // nothing after the second STX
  WireReceiver bytes;
  for (char c : frame) feed(bytes, std::string(1, c));
  for (const WireReceiver* r : {&whole, &bytes}) {
    EXPECT_TRUE(r->done());
    EXPECT_TRUE(r->checksum_matched());
    EXPECT_EQ(r->content(), kTwoLines);
    EXPECT_EQ(r->checksum(), 198);
  }
}

TEST(WireReceiver, ZeroBytesAreNoBytes) {
  WireReceiver r;
  // The explicit length keeps the zeros in the string. Without them the trailer reads 131, which
  // is 65 + 66.
  feed(r, std::string("A\0B\x02" "1\0" "31\x02", 10));
  EXPECT_TRUE(r.checksum_matched());
  EXPECT_EQ(r.content(), "AB");
}

TEST(WireReceiver, AnyOtherChecksumTextFails) {
  // AB sums to 131, so these are near misses: the checksum has to match as text, not merely as a
  // number.
  for (const char* trailer : {"0131", "+131", "132", "", " 131", "131 "}) {
    WireReceiver r;
    feed(r, std::string("AB\x02") + trailer + "\x02");
    EXPECT_TRUE(r.done()) << trailer;
    EXPECT_FALSE(r.checksum_matched()) << trailer;
  }
  WireReceiver early;  // STX in the content starts the trailer
  feed(early, "A\x02" "B\x02");
  EXPECT_EQ(early.content(), "A");
  EXPECT_FALSE(early.checksum_matched());
}

TEST(WireReceiver, OverlongChecksumTextIsCutAndFails) {
  WireReceiver r;
  feed(r, "AB\x02" "131" + std::string(300, '0') + "\x02");
  EXPECT_TRUE(r.done());
  EXPECT_EQ(r.checksum_text().size(), dctool::kChecksumTextLimit);
  EXPECT_FALSE(r.checksum_matched());
}

TEST(WireReceiver, UnfinishedTransferIsNotMatched) {
  WireReceiver r;
  // The digits are right, but without the second STX more could follow.
  feed(r, "AB\x02" "131");
  EXPECT_FALSE(r.done());
  EXPECT_FALSE(r.checksum_matched());
}

}  // namespace
