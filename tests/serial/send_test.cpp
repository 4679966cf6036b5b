#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>

#include "support/harness.h"

namespace {

std::string stx_framed(const std::string& checksum) { return "\x02" + checksum + "\x02"; }

// The firmware operations on the line, in order, without the bytes sent.
std::string line_operations(const RunResult& r) {
  std::string ops;
  size_t start = 0;
  while (start < r.fw_log.size()) {
    size_t end = r.fw_log.find('\n', start);
    if (end == std::string::npos) end = r.fw_log.size();
    const std::string line = r.fw_log.substr(start, end - start);
    if (line.rfind("fw_serial_init", 0) == 0 || line.rfind("fw_delay", 0) == 0) ops += line + "\n";
    start = end + 1;
  }
  return ops;
}

struct SendRun {
  Harness h;
  RunResult r;
  // Writes the file (unless there is no content) and runs the program lines.
  SendRun(const std::optional<std::string>& content, const std::string& program, const char* file_name = "ART") {
    if (content) h.write_file(file_name, *content);
    h.write_source(program + "\nEND\n");
    r = h.run("ENTER");
  }
};

TEST(Send, FileWithTwoLinesGoesOutWithItsChecksum) {
  SendRun s("AB\r\nC\r\n", "SEND \"ART\"");
  ASSERT_EQ(s.r.code, 0);
  EXPECT_EQ(s.r.serial_out, "AB\r\nC\r\n" + stx_framed("198"));  // 65 + 66 + 67
  // The line runs at BaudRate (9600) and is left at 38400 after the pause.
  EXPECT_EQ(line_operations(s.r),
            "fw_serial_init 0x71\nfw_delay 0x03 0xe8\nfw_serial_init 0x91\nfw_serial_init 0x91\n");
}

TEST(Send, EmptyFileSendsTheTrailerOfZero) {
  SendRun s("", "SEND \"ART\"");
  EXPECT_EQ(s.r.serial_out, stx_framed("0"));
}

TEST(Send, EmptyNameSendsData) {
  SendRun s("x\r\n", "SEND \"\"", "DATA");
  EXPECT_EQ(s.r.serial_out, "x\r\n" + stx_framed("120"));
}

TEST(Send, MissingFileSendsNothingAndLeavesTheLineAlone) {
  SendRun s(std::nullopt, "SEND \"ART\"");
  ASSERT_EQ(s.r.code, 0);
  EXPECT_EQ(s.r.serial_out, "");
  EXPECT_EQ(line_operations(s.r), "fw_serial_init 0x91\n");  // shutdown's alone
}

TEST(Send, BaudRateSetByConfigIsKeptAfterTheTransfer) {
  SendRun s("A", "CONFIG CONFIG_BAUD_RATE, \"19200\"\nSEND \"ART\"");
  EXPECT_EQ(line_operations(s.r),
            "fw_serial_init 0x81\nfw_serial_init 0x81\nfw_delay 0x03 0xe8\nfw_serial_init 0x81\n");
}

TEST(Send, ByteZeroEndsWhatIsSentOfItsLine) {
  SendRun s(std::string("AB\0CD\r\nEF\r\n", 11), "SEND \"ART\"");
  EXPECT_EQ(s.r.serial_out, "ABEF\r\n" + stx_framed(std::to_string(65 + 66 + 69 + 70)));
}

TEST(Send, ByteZeroInALongLineMutesOnlyTheRestOfItsPiece) {
  const std::string line = std::string(10, 'a') + '\0' + std::string(289, 'b') + "\n";  // pieces of 254 and 47
  SendRun s(line, "SEND \"ART\"");
  const std::string sent = std::string(10, 'a') + std::string(46, 'b') + "\n";
  EXPECT_EQ(s.r.serial_out, sent + stx_framed(std::to_string(10 * 'a' + 46 * 'b')));
}

TEST(Send, LongLinesGoOutInPiecesWithoutLoss) {
  const std::string line(600, 'x');
  SendRun s(line + "\r\n", "SEND \"ART\"");
  EXPECT_EQ(s.r.serial_out, line + "\r\n" + stx_framed(std::to_string(600 * 'x')));
}

TEST(Send, EscapesDecodeToSingleBytesWithoutTrailer) {
  struct Case {
    std::string file;
    std::string sent;
  };
  const Case cases[] = {
      {"\\065", "A"},
      {"\\65 B", "AB"},          // ended early by a blank, which is not sent
      {"\\\\", "\\"},            // two backslashes send one
      {"\\12\\x", "\\x"},        // digits before a backslash are dropped
      {"\\a", std::string(1, '\0')},
      {"\\\r\n", std::string("\0\n", 2)},  // the CR of the line end becomes 0x00
      {"\\999", "\xE7"},          // low 8 bits
      {"x\\", "x"},               // a backslash at the end sends nothing
      {"\\0651", "A1"},           // after three digits a digit is plain again
      {"a\\06\nb", std::string("a\x06" "b", 3)},  // the line feed ends the escape across lines
  };
  for (const Case& c : cases) {
    Harness h;
    h.write_file("ART", c.file);
    h.write_source("CONFIG CONFIG_PROTOCOL, \"2\"\nSEND \"ART\"\nEND\n");
    const RunResult r = h.run("ENTER");
    EXPECT_EQ(r.serial_out, c.sent) << c.file;
  }
}

TEST(Send, EscapeStateCarriesOverAPieceBoundary) {
  // The escape starts at byte 252 of a line longer than one 254-byte piece.
  Harness h;
  h.write_file("ART", std::string(252, 'y') + "\\065z");
  h.write_source("CONFIG CONFIG_PROTOCOL, \"2\"\nSEND \"ART\"\nEND\n");
  const RunResult r = h.run("ENTER");
  EXPECT_EQ(r.serial_out, std::string(252, 'y') + "Az");
}

TEST(Send, ProtocolZeroSendsNeitherTrailerNorEscapes) {
  SendRun s("\\065", "CONFIG CONFIG_PROTOCOL, \"0\"\nSEND \"ART\"");
  EXPECT_EQ(s.r.serial_out, "\\065");
}

}  // namespace

namespace {

// What SEND puts on the line, read as lines of at most 254 bytes (a line
// read with a limit of 255), each sent up to its first NUL, then the trailer.
std::string sent_by_lines(const std::string& file) {
  std::string out;
  int32_t sum = 0;
  for (size_t at = 0; at < file.size();) {
    size_t end = at;
    while (end < file.size() && end - at < 254 && file[end] != '\n') ++end;
    if (end < file.size() && end - at < 254) ++end;  // the line feed belongs to its line
    const std::string piece = file.substr(at, end - at);
    const std::string sent = piece.substr(0, piece.find('\0'));
    for (unsigned char c : sent) sum += c >= 32 ? c : 0;
    out += sent;
    at = end;
  }
  return out + "\x02" + std::to_string(sum) + "\x02";
}

TEST(Send, RandomFilesGoOutAsReadLineByLine) {
  std::mt19937 rng(16);
  for (int round = 0; round < 40; ++round) {
    // Long lines, short lines and NULs, in files of several read blocks.
    std::string file;
    const size_t size = std::uniform_int_distribution<size_t>(0, 20000)(rng);
    const int zero_odds = round % 2 == 0 ? 5000 : 300;
    for (size_t i = 0; i < size; ++i) {
      const int pick = std::uniform_int_distribution<int>(0, zero_odds)(rng);
      file += pick == 0 ? '\0' : pick < (round % 4 < 2 ? 3 : 60) ? '\n' : char('A' + pick % 26);
    }
    SendRun s(file, "SEND \"ART\"");
    ASSERT_EQ(s.r.code, 0);
    ASSERT_EQ(s.r.serial_out, sent_by_lines(file)) << "round " << round;
  }
}

}  // namespace
