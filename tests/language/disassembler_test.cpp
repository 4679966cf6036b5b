// The disassembler takes any bytes: its source must assemble to exactly them.
#include <gtest/gtest.h>

#include <random>
#include <set>

#include "language/tool_test_support.h"

namespace {

namespace cl = command_layout;
using language::Bytes;

// Runs the disassembler with default options. Most tests here reach it through expect_round_trip;
// the address test calls language::disassemble itself because it has to set an option.
std::string disassembled(const Bytes& file) { return language::disassemble(file, {}); }

// Disassembles and assembles again; returns the source for further checks.
std::string expect_round_trip(const Bytes& file) {
  // The checks below are EXPECT and not ASSERT, since an ASSERT returns without a value and this
  // function must return the source. After a failure it still returns, so a caller that wants to
  // stop has to ask HasFailure.
  std::string source = disassembled(file);
  language::Assembly again = language::assemble(source);
  EXPECT_TRUE(again.errors.empty()) << (again.errors.empty() ? "" : language::format_error("dis", again.errors[0])) << "\n"
                                    << source;
  // Compares whole files, trailer included, so a trailer that is dropped, doubled or turned into
  // data fails here even when the commands are right.
  EXPECT_EQ(again.file, file) << source;
  return source;
}

// Takes the program by value, so callers can pass a braced list and a Bytes they pass keeps its
// content.
Bytes with_trailer(Bytes program) {
  program.insert(program.end(), language::kTrailerSize, language::kTrailerByte);
  return program;
}

TEST(Disassembler, TrailerIsLeftToTheAssemblerAndItsAbsenceIsWrittenAsNoTrailer) {
  // A file that ends in the trailer must give source without NOTRAILER, because the assembler
  // appends the trailer unless told not to; the same byte without a trailer needs the word, or it
  // would come back ten bytes longer.
  EXPECT_EQ(expect_round_trip(with_trailer({0x12})).find("NOTRAILER"), std::string::npos);
  EXPECT_NE(expect_round_trip({0x12}).find("NOTRAILER"), std::string::npos);
  expect_round_trip({});
  // Lengths around the trailer's ten bytes: nine 0xFF are too few to be a trailer, ten are a
  // trailer after an empty program, and eleven leave one 0xFF that belongs to the program.
  expect_round_trip(Bytes(9, 0xFF));
  expect_round_trip(Bytes(10, 0xFF));
  expect_round_trip(Bytes(11, 0xFF));
}

TEST(Disassembler, JumpTargetsAtCommandsAndDataGetLabelsOthersOffsets) {
  // Targets are stored low byte first, so 0x0B, 0x00 is offset 11. The commands and data fill
  // offsets 0 to 14, which makes 15 the place where the trailer begins.
  Bytes program = {0x01, 0x03, 0x00,  // 0: GOTO 3
             0x12,              // 3: BEEP
             0x01, 0x05, 0x00,  // 4: GOTO 5, the middle of itself
             0x01, 0x0B, 0x00,  // 7: GOTO 11, a data byte
             0x16, 0x17,        // 10: no command
             0x01, 0x0F, 0x00}; // 12: GOTO 15, the end
  std::string source = expect_round_trip(with_trailer(program));
  // A generated label is L and the offset in four hex digits: offset 3 gives L0003, 11 gives L000B
  // and 15 gives L000F.
  EXPECT_NE(source.find("GOTO      L0003"), std::string::npos) << source;
  // Offset 5 lies inside the GOTO that starts at 4. No source line begins there to carry a label,
  // so the target is written as a plain decimal offset.
  EXPECT_NE(source.find("GOTO      @5"), std::string::npos) << source;
  EXPECT_NE(source.find("GOTO      L000B"), std::string::npos) << source;
  EXPECT_NE(source.find("GOTO      L000F"), std::string::npos) << source;
  // A label used as a target must also be defined, including the one at the very end, where no
  // command follows it.
  EXPECT_NE(source.find("L000B:\n"), std::string::npos) << source;
  EXPECT_NE(source.find("L000F:\n"), std::string::npos) << source;
}

TEST(Disassembler, CommandsTheAssemblerRefusesBecomeDataWithTheReason) {
  struct Case {
    // The bytes without their trailer; the loop below adds it.
    Bytes program;
    const char* reason;
  } cases[] = {
      {{0x08, 0x0B}, "PUTDATA the assembler refuses: table number 11 is outside 1 to 10"},
      {{0x11, 0x00, 0x00, 0x0C, 0x00}, "INKEY the assembler refuses: key number 12 is above 11"},
      {{0x03, 0x00, 0x00, 0x00, 'a', 'b'}, "TEXT runs past the end of the program"},
      {{0x05, 0x41, 0x01}, "IF runs past the end of the program"},
      {{0x16}, "no command has this opcode"},
  };
  for (const Case& c : cases) {
    // Being written as data must not cost exactness: the bytes still have to come back unchanged,
    // and the reason has to stand in the source beside them.
    std::string source = expect_round_trip(with_trailer(c.program));
    EXPECT_NE(source.find(c.reason), std::string::npos) << source;
  }
  // A TEXT at 0, 0 with 40 characters and its closing NUL. It is complete, unlike the cut-off text
  // above, yet it has to come back as data too.
  Bytes long_text = {0x03, 0x00, 0x00, 0x00};
  long_text.insert(long_text.end(), 40, 'x');
  long_text.push_back(0);
  std::string source = expect_round_trip(with_trailer(long_text));
  EXPECT_NE(source.find("DB"), std::string::npos);
  // The eight spaces match a command in its column. Searching for TEXT alone would also hit a
  // reason that merely names the command.
  EXPECT_EQ(source.find("        TEXT"), std::string::npos) << source;
}

TEST(Disassembler, CommandsDoNotReachIntoTheTrailer) {
  // Without its trailer the text has no NUL, so TEXT cannot be written as a command.
  std::string source = expect_round_trip(with_trailer({0x03, 0x00, 0x00, 0x00, 'a'}));
  EXPECT_NE(source.find("TEXT runs past the end"), std::string::npos) << source;
}

TEST(Disassembler, AddressesShowOffsetAndBytesAndStillAssemble) {
  Bytes file = assemble_clean("  BEEP\n  TEXT 1, 2, \"ab\"\n  END\n");
  language::DisassemblyOptions options;
  options.addresses = true;
  std::string source = language::disassemble(file, options);
  // BEEP takes one byte, so TEXT starts at offset 1, shown in decimal and then in hex, followed by
  // its seven bytes. All of it stands behind a semicolon, which is why the source still assembles.
  EXPECT_NE(source.find(";    1 0001  03 01 02 00 61 62 00"), std::string::npos) << source;
  EXPECT_EQ(language::assemble(source).file, file);
}

// Random bytes, weighted toward opcodes and small numbers so that many of
// them decode as commands of every kind.
Bytes random_program(std::mt19937& random, size_t size) {
  static constexpr uint8_t kInteresting[] = {0x00, 0x01, 0x02, 0x03, 0x05, 0x10, 0x1F, 0x20, 0x3D, 0x41,
                                             0x43, 0x44, 0x4E, 0x54, 0x80, 0xF0, 0xFE, 0xFF, '+', '='};
  std::uniform_int_distribution<int> choice(0, 9), any(0, 255), small(0, 24);
  // Both ends of this distribution are included, so the upper one is the last index and not the
  // size.
  std::uniform_int_distribution<size_t> pick(0, std::size(kInteresting) - 1);
  Bytes bytes(size);
  for (uint8_t& b : bytes) {
    int c = choice(random);
    // Of ten equally likely choices, 0 to 3 give a number up to 24, 4 to 6 a byte from the table
    // and 7 to 9 any byte. A choice of 5, for instance, picks from the table.
    b = static_cast<uint8_t>(c < 4 ? small(random) : c < 7 ? kInteresting[pick(random)] : any(random));
  }
  return bytes;
}

TEST(Disassembler, RandomBytesReassembleIdentically) {
  // The constant seed makes a failing run repeatable; changing it, or the order in which numbers
  // are drawn, changes every program that follows.
  std::mt19937 random(20240307);
  // Length 0 is included, so empty files are tried as well.
  std::uniform_int_distribution<size_t> length(0, 160);
  std::set<std::string> commands_seen;
  for (int i = 0; i < 3000; ++i) {
    Bytes file = random_program(random, length(random));
    // A third of the files get a real trailer. The others usually end in arbitrary bytes and so
    // exercise the source form without one.
    if (i % 3 == 0) file = with_trailer(file);
    std::string source = expect_round_trip(file);
    // expect_round_trip only records a failure. Without this return, one fault could print
    // thousands of sources.
    if (HasFailure()) return;
    for (const auto& layout : cl::kCommandLayouts)
      if (source.find(std::string("        ") + layout.name) != std::string::npos) commands_seen.insert(layout.name);
  }
  // The generator must reach every command, or the round trip proves little.
  for (const auto& layout : cl::kCommandLayouts) EXPECT_TRUE(commands_seen.count(layout.name)) << layout.name;
}

TEST(Disassembler, DecoderAndLayoutWalkerAgreeOnEveryCommandSize) {
  std::mt19937 random(4711);
  // Starts at 1 because the failure message below reads the first byte.
  std::uniform_int_distribution<size_t> length(1, 48);
  for (int i = 0; i < 20000; ++i) {
    Bytes bytes = random_program(random, length(random));
    auto decoded = language::decode_instruction(bytes.data(), bytes.size());
    size_t walked = cl::command_size(bytes.data(), bytes.size());
    // The two report "no command here" differently, the decoder with an empty result and the
    // walker with 0, so the empty result is mapped to 0 before they are compared.
    ASSERT_EQ(decoded ? decoded->size : 0, walked) << "opcode " << int(bytes[0]);
    if (decoded) {
      // Encoding the decoded command must give back just the bytes it was read from; whatever
      // follows them in the buffer is not part of it.
      ASSERT_EQ(language::encode_instruction(decoded->instruction), Bytes(bytes.begin(), bytes.begin() + walked));
    }
  }
}

}  // namespace
