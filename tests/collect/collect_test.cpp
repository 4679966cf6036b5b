// dctool collect against real parts: dcterm runs sending over pseudo-terminals
// and TCP, a SQLite file and a PostgreSQL server of the test's own.
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <random>
#include <thread>

#include "collect/collect_test_support.h"
#include "language/assembler.h"
#include "support/missing_part.h"

namespace {

using collect_test::Collector;
using collect_test::Rows;
using collect_test::Terminal;
using transfer_test::ScratchDirectory;

// Every field type: signed numeric with decimals, alphanumeric, constants,
// date and time. Two records, then SEND twice: the operator pressed "send" again.
constexpr const char* kCaptureTwiceSent = R"(
        DATADEF
        FIELD   NUMERIC, FORMAT_PAD, -5, 2
        FIELD   CONST, 0, ";"
        FIELD   ALPHA, FORMAT_PAD|FORMAT_LEFT, 8
        FIELD   CONST, 0, ";"
        FIELD   DATE, DATE_YMD
        FIELD   CONST, 0, " "
        FIELD   TIME, TIME_SECONDS
next:   INPUT   0, 1, KEYPAD, 1.3, [KEY_F4]
        IF      RESULT == KEY_F4 GOTO done
        INPUT   0, 2, KEYPAD, 1.1
        PUTDATA 1
        STOREDATA 1
        GOTO    next
done:   SEND    ""
        SEND    ""
        END
)";
// Each record is typed with the text first and the number second, yet its line starts with the
// number, because the line follows the order of DATADEF. F4 in place of a third text ends the
// loop.
constexpr const char* kTwoRecords = "type AB12\nENTER\ntype 3.5\nENTER\ntype X\nENTER\ntype -12.25\nENTER\nF4\nENTER\n";
// The numeric column is nine wide: one place for the sign, five for the whole part, the point and
// two decimals. The sign of -12.25 therefore stands at the far left, with the blanks after it. The
// text fills eight places from the left.
const std::vector<std::string> kExpectedLines = {"     3.50;AB12    ;2026.12.24 08:30:00",
                                                 "-   12.25;X       ;2026.12.24 08:30:00"};

// A database of either kind and the queries the tests ask of it.
struct Database {
  std::string url;
  std::string file;  // SQLite only
  Rows rows(const std::string& sql) const {
    return file.empty() ? collect_test::postgres_rows(url, sql) : collect_test::sqlite_rows(file, sql);
  }
  std::string one(const std::string& sql) const {
    const Rows r = rows(sql);
    return r.empty() || r[0].empty() ? "" : r[0][0];
  }
};

// Shared by the parameterised tests and the PostgreSQL ones below, so a test that stops the server
// has to start it again for those that follow.
collect_test::PostgresServer& postgres_server() {
  static collect_test::PostgresServer server;
  return server;
}

struct Site {
  // Has to stay ahead of inbox and program: both are built from it, and members are initialised in
  // the order of their declaration.
  ScratchDirectory dir;
  std::string inbox = dir.file("inbox");
  std::string program = dir.file("capture.dcm");
  // Held by pointer, so that the references given out by new_disk stay good when the vector grows.
  std::vector<std::unique_ptr<ScratchDirectory>> disks;
  Site() {
    dir.write("capture.dcm", kCaptureTwiceSent);
    dir.write("script", kTwoRecords);
  }
  // A file that cannot be opened gives an empty string, which differs from each content expected
  // here.
  std::string inbox_file(const std::string& relative) const {
    std::ifstream in(inbox + "/" + relative, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
  }
  // A disk of its own holding the capture program.
  const ScratchDirectory& new_disk() {
    // The same source serves the collector as its layout and, assembled, the terminal as its
    // program, so both agree on the fields.
    const language::Assembly assembly = language::assemble(kCaptureTwiceSent);
    EXPECT_TRUE(assembly.errors.empty());
    disks.push_back(std::make_unique<ScratchDirectory>());
    disks.back()->write("MACRO", std::string(assembly.file.begin(), assembly.file.end()));
    return *disks.back();
  }
  // A headless dcterm run of the capture program on disk, on the serial line given.
  transfer_test::Child terminal_on(const ScratchDirectory& disk, const std::string& serial) {
    // The clock is fixed because the expected lines hold its date and time.
    return transfer_test::start({DCTERM_BINARY, "--disk", disk.path, "--script", dir.file("script"),
                                 "--clock", "2026-12-24T08:30:00", "--serial", serial});
  }
  transfer_test::Child terminal(const std::string& serial) { return terminal_on(new_disk(), serial); }
};

// Each test runs once for each kind of database, with a fresh Site. SetUp fills db_, arguments()
// hands its url to the collector, and the test's queries go through the same db_, so both look at
// one database.
class CollectTest : public testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
    if (GetParam() == "sqlite") {
      db_.file = site_.inbox + "/collect.sqlite";
      db_.url = "sqlite:" + db_.file;
      return;
    }
    if (!postgres_server().installed()) SKIP_FOR_MISSING_PART("the PostgreSQL server programs are not installed (package postgresql)");
    ASSERT_TRUE(postgres_server().running()) << "the private PostgreSQL server did not start";
    // Static, so that it counts on across the fixtures, of which each test gets a new one. No
    // database name comes twice, and transfer ids start at 1 in each.
    static int databases = 0;
    db_.url = postgres_server().new_database("collect_" + std::to_string(++databases));
  }
  std::vector<std::string> arguments(std::vector<std::string> more) const {
    std::vector<std::string> all = {"--inbox", site_.inbox, "--db", db_.url};
    all.insert(all.end(), more.begin(), more.end());
    return all;
  }

  Site site_;
  Database db_;
};

TEST_P(CollectTest, DctermRunsOverAPseudoTerminalAndTcpAreRecordedOnceWithTheirLinesAndTypedFields) {
  // A run over a pseudo-terminal waits for its host only so long at its end:
  // it sends nothing before the collector holds the line.
  const ScratchDirectory& pty_disk = site_.new_disk();
  // Taken before the terminal starts, so that the run cannot get past DATA and send too early.
  transfer_test::HeldFile held(pty_disk, "DATA");
  transfer_test::Child pty_terminal = site_.terminal_on(pty_disk, "pty");
  const std::string pty = transfer_test::announced_line(pty_terminal);
  ASSERT_FALSE(pty.empty()) << pty_terminal.stderr_text;
  // The 1 after the program's name returns in the name of the table queried below, records_1.
  Collector collector(arguments({"--line", pty, "--listen", "127.0.0.1:0", "--layout", site_.program + ":1"}));
  ASSERT_FALSE(collector.wait_for_error(pty + ": open, waiting for transfers", 60000).empty()) << collector.errors();
  held.release();
  transfer_test::Child tcp_terminal = site_.terminal("tcp:127.0.0.1:" + std::to_string(collector.port()));
  EXPECT_EQ(transfer_test::finish(tcp_terminal), 0) << tcp_terminal.stderr_text;
  EXPECT_EQ(transfer_test::finish(pty_terminal), 0) << pty_terminal.stderr_text;
  // Two terminals with two SENDs each make four.
  ASSERT_TRUE(collector.wait_for_transfers(4)) << collector.errors();
  EXPECT_EQ(collector.stop(), 0);
  EXPECT_EQ(collector.errors().find("secret-word"), std::string::npos) << "the password was logged";

  // Each record is 38 characters and CR LF, so the two make 80 bytes, the size that is stored and
  // logged.
  const std::string data = kExpectedLines[0] + "\r\n" + kExpectedLines[1] + "\r\n";
  // A TCP terminal is its peer's address, whatever port its connection had.
  for (const std::string& source : {pty, std::string("127.0.0.1")}) {
    // The lowest id belongs to the first SEND, which the second must name in duplicate_of.
    const std::string first = db_.one("SELECT min(id) FROM transfers WHERE source = '" + source + "'");
    const Rows transfers = db_.rows("SELECT id, status, bytes, file, duplicate_of FROM transfers WHERE source = '" +
                                    source + "' ORDER BY id");
    ASSERT_EQ(transfers.size(), 2u) << source;
    EXPECT_EQ(transfers[0][1], "ok");
    EXPECT_EQ(transfers[0][2], std::to_string(data.size()));
    EXPECT_EQ(transfers[0][4], "NULL");
    EXPECT_EQ(transfers[1][4], first) << "the second SEND is a duplicate of the first";
    EXPECT_EQ(site_.inbox_file(transfers[0][3]), data);
    // A duplicate's file is kept whole even though its lines are not imported.
    EXPECT_EQ(site_.inbox_file(transfers[1][3]), data);
    const Rows lines = db_.rows("SELECT transfer_id, line_no, text FROM lines WHERE transfer_id IN (SELECT id FROM "
                                "transfers WHERE source = '" + source + "') ORDER BY line_no");
    ASSERT_EQ(lines.size(), 2u) << "the duplicate's lines are not imported again";
    EXPECT_EQ(lines[0], (std::vector<std::string>{first, "1", kExpectedLines[0]}));
    EXPECT_EQ(lines[1], (std::vector<std::string>{first, "2", kExpectedLines[1]}));
    // The field numbers count the constants too, so the four typed fields are 1, 3, 5 and 7.
    // Values lose their padding: "     3.50" is read back as 3.5 and "-   12.25" as -12.25.
    const Rows records = db_.rows("SELECT line_no, field_1, field_3, field_5, field_7 FROM records_1 WHERE "
                                  "transfer_id = " + first + " ORDER BY line_no");
    EXPECT_EQ(records, (Rows{{"1", "3.5", "AB12", "2026.12.24", "08:30:00"},
                             {"2", "-12.25", "X", "2026.12.24", "08:30:00"}}));
  }
  // Which terminal was recorded first is open, but both sent the same 80 bytes.
  const std::string log = collector.transfers()[0];
  EXPECT_NE(log.find(": " + std::to_string(data.size()) + " bytes, 2 lines, checksum verified, transfer "),
            std::string::npos) << log;
}

TEST_P(CollectTest, ALineThatDoesNotFitTheLayoutIsKeptInLinesAndReported) {
  Collector collector(arguments({"--listen", "0", "--layout", site_.program + ":1"}));
  Terminal terminal(collector.port());
  // The second line has the wrong shape altogether. The third has the right widths but x.50 where
  // the number belongs, so its message can name field 1.
  ASSERT_TRUE(terminal.send(collect_test::framed(kExpectedLines[0] + "\r\nnot a record\r\n     x.50;AB12    ;2026.12.24 08:30:00\r\n")));
  ASSERT_TRUE(collector.wait_for_transfers(1)) << collector.errors();
  EXPECT_NE(collector.transfers()[0].find("3 lines, checksum verified, 2 not fitting table 1"), std::string::npos)
      << collector.transfers()[0];
  EXPECT_NE(collector.errors().find("line 2 does not fit table 1"), std::string::npos) << collector.errors();
  EXPECT_NE(collector.errors().find("line 3 does not fit table 1: field 1"), std::string::npos) << collector.errors();
  EXPECT_EQ(db_.one("SELECT count(*) FROM lines"), "3");
  EXPECT_EQ(db_.rows("SELECT line_no, field_1 FROM records_1"), (Rows{{"1", "3.5"}}));
}

// In PostgreSQL's COPY text format a tab parts columns, \N is a null and \. ends the data, so such
// lines would upset a load that did not escape them. Bytes from 0x80 up are stored as UTF-8: 0x80
// becomes C3 87, the letter Ç.
TEST_P(CollectTest, HostileLinesAreStoredExactlyAsTheTerminalsCharactersAndChangeNoOtherRow) {
  // Each raw line with the text the database must hold.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"'); DROP TABLE transfers; --", "'); DROP TABLE transfers; --"},
      {"tab\tthere", "tab\tthere"},
      {"back\\slash \\N \\.", "back\\slash \\N \\."},
      {"\\.", "\\."},
      {"\\N", "\\N"},
      {"cr\rinside", "cr\rinside"},
      {"\x01\x1b[2J\x7f", "\x01\x1b[2J\x7f"},
      {"\x80\x81\xfe\xff", "\xC3\x87\xC3\xBC\xE2\x96\xA0\xC2\xA0"},
      {"", ""},
      {"a\tb\\'\"", "a\tb\\'\""},
      {"\\N    ", "\\N    "},
  };
  site_.dir.write("alpha.dcm", "        DATADEF\n        FIELD   ALPHA, FORMAT_PAD|FORMAT_LEFT, 6\n        END\n");
  Collector collector(arguments({"--listen", "0", "--layout", site_.dir.file("alpha.dcm") + ":1"}));
  Terminal terminal(collector.port());
  // This row is stored before the hostile ones come, to show that they leave it unchanged.
  ASSERT_TRUE(terminal.send(collect_test::framed("before\r\n")));
  ASSERT_TRUE(collector.wait_for_transfers(1)) << collector.errors();
  std::string content;
  for (const auto& [raw, text] : cases) content += raw + "\r\n";
  ASSERT_TRUE(terminal.send(collect_test::framed(content)));
  ASSERT_TRUE(collector.wait_for_transfers(2)) << collector.errors();
  Rows expected = {{"1", "1", "before"}};
  for (size_t i = 0; i < cases.size(); ++i) expected.push_back({"2", std::to_string(i + 1), cases[i].second});
  EXPECT_EQ(db_.rows("SELECT transfer_id, line_no, text FROM lines ORDER BY transfer_id, line_no"), expected);
  // In a field, blanks and control bytes around the text are the terminal's padding.
  EXPECT_EQ(db_.rows("SELECT transfer_id, line_no, field_1 FROM records_1 ORDER BY transfer_id, line_no"),
            (Rows{{"1", "1", "before"}, {"2", "7", "[2J\x7f"}, {"2", "10", "a b\\'\""}, {"2", "11", "\\N"}}));
  // The table is still there with both transfers, so DROP TABLE was stored as text and not run.
  EXPECT_EQ(db_.one("SELECT count(*) FROM transfers"), "2");
}

TEST(CollectLog, ATrailerWithALineFeedCannotForgeALogLine) {
  ScratchDirectory dir;
  Collector collector({"--inbox", dir.file("inbox"), "--listen", "0"});
  Terminal terminal(collector.port());
  // The literal is split after \x02 because a hex escape takes in the hex digits that follow it,
  // here the 1. The text between the two 0x02 bytes is the trailer, and its line feed would start
  // a new log line if it were logged raw.
  ASSERT_TRUE(terminal.send("AB\x02" "1\ncollect: 127.0.0.1:1: 2 bytes, 1 line, checksum verified, transfer 9\x02"));
  ASSERT_TRUE(terminal.send(collect_test::framed("fine\r\n")));
  ASSERT_TRUE(collector.wait_for_transfers(2)) << collector.errors();
  ASSERT_EQ(collector.stop(), 0);
  // A forged line would be counted here as a third.
  ASSERT_EQ(collector.transfers().size(), 2u);
  EXPECT_NE(collector.transfers()[0].find("the trailer says '1\\x0acollect: 127.0.0.1:1:"), std::string::npos)
      << collector.transfers()[0];
  EXPECT_NE(collector.transfers()[1].find("checksum verified, transfer 2"), std::string::npos);
}

// Cases sent over TCP that must end up rejected, each with what is kept of it.
struct BrokenTransfer {
  const char* name;
  std::string bytes;
  bool close_after;  // the connection closes after the bytes
  const char* status;
  // The content up to the 0x02 byte; the trailer is not part of it.
  std::string kept;  // the file under rejected/
};

TEST_P(CollectTest, BrokenTransfersAreKeptAsRejectedWithoutLinesAndTheNextOneStillArrives) {
  const std::vector<BrokenTransfer> cases = {
      {"wrong checksum", "AB\r\n\x02" "199\x02", false, "checksum", "AB\r\n"},
      {"overlong checksum", "C\r\n\x02" + std::string(300, '7') + "\x02", false, "checksum", "C\r\n"},
      {"closed in the content", "AB\r\nC", true, "incomplete", "AB\r\nC"},
      {"closed in the trailer", "AB\r\n\x02" "19", true, "incomplete", "AB\r\n"},
      {"silent in the content", "half", false, "incomplete", "half"},
  };
  // 1 is the least the option takes, and it lets the silent case end soon.
  Collector collector(arguments({"--listen", "0", "--timeout", "1"}));
  const int port = collector.port();
  size_t expected = 0;
  for (const BrokenTransfer& c : cases) {
    {
      Terminal terminal(port);
      ASSERT_TRUE(terminal.send(c.bytes));
      // These cases are awaited while the terminal is still connected. Leaving the block first
      // would close the connection, and that could be what ends the transfer.
      if (!c.close_after) {
        ASSERT_TRUE(collector.wait_for_transfers(++expected)) << c.name << "\n" << collector.errors();
      }
    }
    // Here the wait comes after the block, as the connection closes with its Terminal.
    if (c.close_after) {
      ASSERT_TRUE(collector.wait_for_transfers(++expected)) << c.name << "\n" << collector.errors();
    }
    // The newest transfer, along with the number of lines in the whole database, which must stay 0
    // until the good transfer at the end.
    const Rows row = db_.rows("SELECT status, file, (SELECT count(*) FROM lines) FROM transfers ORDER BY id DESC LIMIT 1");
    ASSERT_EQ(row.size(), 1u) << c.name;
    EXPECT_EQ(row[0][0], c.status) << c.name;
    // rfind from position 0 can match only at the start, so this tests the prefix.
    EXPECT_EQ(row[0][1].rfind("rejected/", 0), 0u) << c.name;
    EXPECT_EQ(site_.inbox_file(row[0][1]), c.kept) << c.name;
    EXPECT_EQ(row[0][2], "0") << c.name;
  }
  Terminal terminal(port);
  ASSERT_TRUE(terminal.send(collect_test::framed("fine\r\n")));
  ASSERT_TRUE(collector.wait_for_transfers(++expected)) << collector.errors();
  EXPECT_EQ(db_.one("SELECT text FROM lines"), "fine");
}

TEST_P(CollectTest, ANoisyLineKeepsTenRejectsAMinuteCountsTheRestAndLosesNoGoodTransfer) {
  const std::string noise = "x\x02" "1\x02";  // a 1-byte transfer whose checksum fails
  std::string bytes;
  // 25 bad transfers, a good one and 5 more bad ones make 30 rejects. Ten are kept, so 20 are only
  // counted, and at one byte of content each they come to 20 bytes.
  for (int i = 0; i < 25; ++i) bytes += noise;
  bytes += collect_test::framed("fine\r\n");
  for (int i = 0; i < 5; ++i) bytes += noise;
  Collector collector(arguments({"--listen", "0"}));
  {
    Terminal terminal(collector.port());
    ASSERT_TRUE(terminal.send(bytes));
    // Ten kept rejects and the good transfer; those only counted get no message of their own.
    ASSERT_TRUE(collector.wait_for_transfers(11)) << collector.errors();
    collector.wait_for_error("more are counted until it is over, not kept");
  }
  // The count has to be in the log once the collector has ended, even if the minute is not over.
  ASSERT_EQ(collector.stop(), 0);
  EXPECT_NE(collector.errors().find("20 more rejected transfers (20 bytes) within the minute, counted, not kept"),
            std::string::npos) << collector.errors();
  EXPECT_EQ(collector.transfers().size(), 11u);
  EXPECT_EQ(db_.rows("SELECT status, count(*) FROM transfers GROUP BY status ORDER BY status"),
            (Rows{{"checksum", "10"}, {"ok", "1"}}));
  EXPECT_EQ(db_.one("SELECT text FROM lines"), "fine");
  size_t files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(site_.inbox + "/rejected"))
    files += entry.is_regular_file();
  EXPECT_EQ(files, 10u);
}

TEST(CollectPostgres, TransfersWhileTheServerIsDownAreKeptAndRecordedWhenItIsBack) {
  collect_test::PostgresServer& server = postgres_server();
  if (!server.installed()) SKIP_FOR_MISSING_PART("the PostgreSQL server programs are not installed (package postgresql)");
  ASSERT_TRUE(server.running());
  ScratchDirectory dir;
  const std::string url = server.new_database("collect_outage");
  Collector collector({"--inbox", dir.file("inbox"), "--db", url, "--listen", "0"});
  // Asked before the server is stopped, since a collector that finds no database at its start
  // exits with 4.
  const int port = collector.port();
  ASSERT_TRUE(server.stop());
  // Each content comes over a connection of its own, so their order in the database is not fixed;
  // the last query therefore sorts by text.
  for (const char* content : {"during\r\n", "still during\r\n"}) {
    Terminal terminal(port);
    ASSERT_TRUE(terminal.send(collect_test::framed(content)));
  }
  const std::string failed = collector.wait_for_error("but not recorded");
  EXPECT_NE(failed.find("trying again every 5 s"), std::string::npos) << failed;
  EXPECT_TRUE(collector.transfers().empty());
  ASSERT_TRUE(server.start());
  ASSERT_TRUE(collector.wait_for_transfers(2)) << collector.errors();
  EXPECT_NE(collector.errors().find("the database records again"), std::string::npos) << collector.errors();
  EXPECT_EQ(collector.stop(), 0);
  EXPECT_EQ(collect_test::postgres_rows(url, "SELECT text FROM lines ORDER BY text"),
            (Rows{{"during"}, {"still during"}}));
}

// Killed before the server came back, the collector leaves the transfer
// whole in the inbox; the next start records it under its source's name
// (not the folder's), and a sender that waited was told it is kept.
TEST(CollectPostgres, ATransferKeptWhileTheServerWasDownIsRecordedAtTheNextStartUnderItsSourcesName) {
  collect_test::PostgresServer& server = postgres_server();
  if (!server.installed()) GTEST_SKIP() << "the PostgreSQL server programs are not installed";
  ASSERT_TRUE(server.running());
  ScratchDirectory dir;
  const std::string url = server.new_database("collect_adopted");
  // The same arguments serve both starts, so the second finds the inbox of the first. The slash in
  // the name cannot stand in a folder's name, where it shows as site_7.
  const std::vector<std::string> arguments = {"--inbox", dir.file("inbox"), "--db", url, "--listen", "0",
                                              "--name", "site/7", "--confirm"};
  std::string source;
  {
    Collector collector(arguments);
    const int port = collector.port();
    ASSERT_TRUE(server.stop());
    dir.write("DATA", "kept\r\n");
    transfer_test::Child sender = transfer_test::start(
        {DCTOOL_BINARY, "send", dir.file("DATA"), "--line", "tcp:127.0.0.1:" + std::to_string(port), "--wait-confirm", "20"});
    // Status 0 means that the sender took being kept in the inbox as a confirmation, though
    // nothing is in the database yet.
    EXPECT_EQ(transfer_test::finish(sender, 60), 0) << sender.stderr_text;
    EXPECT_NE(sender.stderr_text.find("kept in the collector's inbox as site_7_127.0.0.1/"), std::string::npos)
        << sender.stderr_text;
    const std::string failed = collector.wait_for_error("but not recorded");
    source = failed.substr(failed.find("site/7:"), failed.find(": kept as") - failed.find("site/7:"));
    // Killed and not stopped, so there is no orderly end in which the collector could still save
    // anything; what the next start knows must come from the inbox.
    collector.kill_now();
  }
  ASSERT_TRUE(server.start());
  Collector restarted(arguments);
  // No terminal sends now, so the one transfer can only be the kept one.
  ASSERT_TRUE(restarted.wait_for_transfers(1)) << restarted.errors();
  EXPECT_EQ(restarted.stop(), 0);
  EXPECT_EQ(collect_test::postgres_rows(url, "SELECT t.source, l.text FROM transfers t JOIN lines l ON l.transfer_id = t.id"),
            (Rows{{source, "kept"}}));
  EXPECT_EQ(source, "site/7:127.0.0.1") << "a TCP terminal is its peer's address, named by the site";
}

// Rows waiting for a database that is down stay within half the buffer
// limit; past it they are cut again from their files when it is back.
TEST(CollectPostgres, RowsPastTheMemoryBudgetWhileTheServerIsDownAreCutAgainFromTheirFiles) {
  collect_test::PostgresServer& server = postgres_server();
  if (!server.installed()) GTEST_SKIP() << "the PostgreSQL server programs are not installed";
  ASSERT_TRUE(server.running());
  ScratchDirectory dir;
  const std::string url = server.new_database("collect_light_rows");
  // The field is as wide as the lines that data_lines makes, so each line becomes a record as well
  // and both tables must reach the same count.
  dir.write("layout.dcm", "        DATADEF\n        FIELD   ALPHA, FORMAT_PAD|FORMAT_LEFT, 38\n        END\n");
  // 16 is the least that --buffer-limit takes, so half of it is passed with as little data as
  // possible.
  Collector collector({"--inbox", dir.file("inbox"), "--db", url, "--listen", "0", "--buffer-limit", "16",
                       "--layout", dir.file("layout.dcm") + ":1"});
  const int port = collector.port();
  ASSERT_TRUE(server.stop());
  std::vector<std::string> contents;
  for (int i = 0; i < 12; ++i) {
    // A prefix of its own keeps each content from being a duplicate, whose lines would not be
    // imported.
    contents.push_back(collect_test::data_lines("row" + std::to_string(i), 26214));
    Terminal terminal(port);
    ASSERT_TRUE(terminal.send(collect_test::framed(contents.back())));
  }
  ASSERT_TRUE(collector.wait_for_errors("but not recorded", 1)) << collector.errors();
  // The server comes back only when all twelve have begun, or late ones could be recorded at once
  // and never wait.
  ASSERT_TRUE(collector.wait_for_errors(": a transfer begins", 12)) << collector.errors();
  ASSERT_TRUE(server.start());
  ASSERT_TRUE(collector.wait_for_transfers(12, 60000)) << collector.errors();
  EXPECT_EQ(collector.stop(), 0);
  Rows expected;
  for (const std::string& content : contents) expected.push_back({collect_test::sha256_hex(content), "26214", "26214"});
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(collect_test::postgres_rows(url, "SELECT t.sha256, (SELECT count(*) FROM lines WHERE transfer_id = t.id), "
                                             "(SELECT count(*) FROM records_1 WHERE transfer_id = t.id) "
                                             "FROM transfers t ORDER BY t.sha256"),
            expected);
  // line_no counts from 1 and the number in the text from 0, so the last line, 26214, carries
  // 26213. Finding it shows that the end of the last content arrived in its right place.
  EXPECT_EQ(collect_test::postgres_rows(url, "SELECT count(*) FROM lines l JOIN transfers t ON t.id = l.transfer_id "
                                             "WHERE t.sha256 = '" + collect_test::sha256_hex(contents[11]) +
                                             "' AND l.line_no = 26214 AND l.text LIKE 'row11;26213;%'"),
            (Rows{{"1"}}));
}

// SetUp compares the value with "sqlite" only; the other one stands for PostgreSQL because it
// differs.
INSTANTIATE_TEST_SUITE_P(Databases, CollectTest, testing::Values("sqlite", "postgresql"));

}  // namespace
