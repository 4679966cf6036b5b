// Pieces of the collector whose faults no run through the process shows
// plainly: the names of transfer files, the size limit's message, a layout
// program with bytes that are no instruction, and passwords in the log.
#include <gtest/gtest.h>

#include "collect/database.h"
#include "collect/inbox.h"
#include "collect/record_layout.h"
#include "collect/transfer_feed.h"
#include "host/transfer_test_support.h"
#include "host/wire_format.h"
#include "language/assembler.h"
#include "language/byte_codec.h"

namespace {

// The cases sit on both sides of each rule: 7 digits pass and 5 do not, a letter among the digits
// fails, and so do an underscore for the dash, an X for the T, a hidden partial name and an empty
// one.
TEST(CollectPieces, TransferFileNamesAreStampDashAndSixOrMoreDigits) {
  const std::vector<std::pair<const char*, bool>> cases = {
      {"20261224T011500Z-000042", true},  {"20261224T011500Z-1234567", true}, {"20261224T011500Z-12345", false},
      {"20261224T011500Z-00004x", false}, {"20261224T011500Z_000042", false}, {".incoming-1-2", false},
      {"20261224X011500Z-000042", false}, {"", false},
  };
  for (const auto& [name, expected] : cases) EXPECT_EQ(collect::is_transfer_file_name(name), expected) << name;
}

TEST(CollectPieces, ATransferPastTheLimitKeepsItsFirstBytesAndSaysTheLimitInMiB) {
  std::vector<collect::ReceivedTransfer> out;
  // One limit is a whole number of MiB and one is not, so both wordings of the message are met.
  // The content is just over 3 MiB and passes either.
  for (const uint64_t limit : {uint64_t{2} << 20, uint64_t{1000}}) {
    collect::TransferFeed feed("s", [&](collect::ReceivedTransfer t) { out.push_back(std::move(t)); }, {}, limit);
    const std::string frame = host::wire_frame(std::string((3 << 20) + 5, 'a'), true);
    // The whole frame goes in at once, so the limit has to cut within a single block and not
    // merely between blocks.
    feed.take(reinterpret_cast<const uint8_t*>(frame.data()), frame.size());
  }
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[0].why_incomplete, "longer than 2 MiB, the rest dropped");
  // Exactly the limit is kept, not one byte more or less.
  EXPECT_EQ(out[0].content.size(), size_t{2} << 20);
  EXPECT_EQ(out[1].why_incomplete, "longer than 1000 bytes, the rest dropped");
  EXPECT_EQ(out[0].outcome.status, host::TransferStatus::Incomplete);
}

TEST(CollectPieces, ALayoutProgramWithAByteThatIsNoInstructionStillGivesItsTables) {
  const language::Assembly assembly = language::assemble(
      "        DATADEF\n        FIELD   ALPHA, FORMAT_PAD, 4\n"
      "        DATADEF\n        FIELD   NUMERIC, FORMAT_PAD, 3, 1\n        END\n");
  ASSERT_TRUE(assembly.errors.empty());
  std::optional<uint8_t> junk;
  // The byte is searched for instead of fixed, so the test still holds when the instruction set
  // grows. The seven bytes after it are zero, which gives the decoder operands to read, and a
  // failure comes from the first byte.
  for (int b = 255; b >= 0 && !junk; --b) {
    const uint8_t bytes[8] = {static_cast<uint8_t>(b)};
    if (!language::decode_instruction(bytes, sizeof bytes)) junk = static_cast<uint8_t>(b);
  }
  ASSERT_TRUE(junk.has_value()) << "every byte starts an instruction";
  std::string program(assembly.file.begin(), assembly.file.end());
  // At the very front, the junk byte is met before any table, so a loader that stopped at it would
  // find neither layout.
  program.insert(program.begin(), static_cast<char>(*junk));
  transfer_test::ScratchDirectory dir;
  dir.write("MACRO", program);
  std::string error;
  const auto second = collect::load_record_layout(dir.file("MACRO"), 2, error);
  ASSERT_TRUE(second.has_value()) << error;
  EXPECT_EQ(second->line_length(), 5);
}

TEST(CollectPieces, PasswordsAreRedactedWhereverATargetHoldsThemAndTheRestIsKept) {
  // A password can stand in the user part, as the first parameter or as a later one; what
  // surrounds it must come through unchanged, and a target without one stays as it is.
  const std::vector<std::pair<const char*, const char*>> cases = {
      {"postgresql://collect:pw@db/site", "postgresql://collect:***@db/site"},
      {"postgresql:///site?password=pw&host=/run/pg", "postgresql:///site?password=***&host=/run/pg"},
      {"postgresql://db/site?sslmode=require&password=pw", "postgresql://db/site?sslmode=require&password=***"},
      {"sqlite:/var/lib/collect.sqlite", "sqlite:/var/lib/collect.sqlite"},
  };
  for (const auto& [target, shown] : cases) EXPECT_EQ(collect::redacted_url(target), shown) << target;
  // Pairs come back in libpq's order of its keywords.
  const std::string pairs = collect::redacted_url("host=db password=pw dbname=site");
  for (const char* part : {"host=db", "password=***", "dbname=site"})
    EXPECT_NE(pairs.find(part), std::string::npos) << part << " in " << pairs;
  // The word "password" does not contain "pw", so this finds only the secret itself.
  EXPECT_EQ(pairs.find("pw"), std::string::npos) << pairs;
}

}  // namespace
