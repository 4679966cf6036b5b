// The collector where things go wrong: killed during a stream of transfers,
// a full inbox disk, a line that vanishes and comes back, and 32 terminals
// sending a megabyte each at the same time.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <atomic>
#include <random>
#include <set>
#include <thread>

#include "collect/collect_test_support.h"

namespace {

using collect_test::Collector;
using collect_test::Rows;
using collect_test::Terminal;
using transfer_test::ScratchDirectory;

// Binary mode keeps the CR LF bytes, which the size and hash comparisons count. A file that cannot
// be opened reads as an empty string.
std::string read_whole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// The lines of a verified transfer, put back together, are its file.
std::string joined_lines(const std::string& db, const std::string& id) {
  // The database keeps lines without their ends, so each row gets its CR LF back; a transfer with
  // no rows gives an empty string.
  std::string content;
  for (const auto& row : collect_test::sqlite_rows(db, "SELECT text FROM lines WHERE transfer_id = " + id +
                                                           " ORDER BY line_no"))
    content += row[0] + "\r\n";
  return content;
}

// The names in a folder of the inbox that are neither hidden nor the database.
std::vector<std::string> names_in(const std::string& path) {
  std::vector<std::string> names;
  DIR* dir = opendir(path.c_str());
  for (dirent* entry; dir != nullptr && (entry = readdir(dir)) != nullptr;) {
    const std::string name = entry->d_name;
    // Matching the prefix also leaves out the side files SQLite puts next to a database, such as
    // collect.sqlite-journal.
    if (name[0] != '.' && name.rfind("collect.sqlite", 0) != 0) names.push_back(name);
  }
  if (dir != nullptr) closedir(dir);
  return names;
}

// Hidden files anywhere under the inbox (a half-written transfer) but a
// folder's file naming its source.
std::vector<std::string> hidden_files(const std::string& inbox) {
  std::vector<std::string> found;
  DIR* top = opendir(inbox.c_str());
  for (dirent* folder; top != nullptr && (folder = readdir(top)) != nullptr;) {
    if (folder->d_name[0] == '.') continue;
    // Looks one level down. For a plain file such as the database opendir gives null and the inner
    // loop is skipped.
    DIR* inner = opendir((inbox + "/" + folder->d_name).c_str());
    for (dirent* entry; inner != nullptr && (entry = readdir(inner)) != nullptr;) {
      const std::string name = entry->d_name;
      if (name[0] == '.' && name != "." && name != ".." && name != ".source") found.push_back(std::string(folder->d_name) + "/" + name);
    }
    if (inner != nullptr) closedir(inner);
  }
  if (top != nullptr) closedir(top);
  return found;
}

// Each round kills a collector while a thread keeps sending to it, all on the same inbox. After
// one last start and orderly stop the database is compared with the folders both ways: each row
// against its file, then each visible file against the rows.
TEST(CollectFaults, KilledAtRandomMomentsTheDatabaseHoldsOnlyWholeTransfersThatMatchTheirFiles) {
  ScratchDirectory dir;
  const std::string inbox = dir.file("inbox");
  const std::string db = inbox + "/collect.sqlite";
  // The fixed seed repeats the waits and pauses from run to run; where a kill lands in a transfer
  // still varies with the scheduling.
  std::mt19937 random(20261224);
  int sequence = 0;
  for (int round = 0; round < 6; ++round) {
    Collector collector({"--inbox", inbox, "--listen", "0"});
    const int port = collector.port();
    ASSERT_GT(port, 0) << collector.errors();
    std::atomic<bool> stop{false};
    std::thread sender([&, first = sequence] {
      for (int n = first; !stop; ++n) {
        Terminal terminal(port);
        // Spreads the sizes over 1 to 3000 lines: n = 0 gives 1, n = 1 gives 1920, n = 2 gives
        // 839.
        const size_t lines = 1 + (n * 7919) % 3000;
        // A failed connection or send is how the thread usually learns of the kill, so it ends
        // quietly instead of failing the test.
        if (!terminal.connected() || !terminal.send(collect_test::framed(collect_test::data_lines("t" + std::to_string(n), lines)))) return;
      }
    });
    // Waits for one to four transfers, then for less than 20 ms more, so that kills fall at
    // different points of the work.
    collector.wait_for_transfers(1 + random() % 4);
    std::this_thread::sleep_for(std::chrono::microseconds(random() % 20000));
    // The kill comes before stop is set, so the sender is still at work when the collector dies.
    // The join must precede the end of the round, as the thread uses this round's stop by
    // reference.
    collector.kill_now();
    stop = true;
    sender.join();
    // Moves the next round's labels on, so that they differ from this round's unless a round sends
    // over 1000 transfers.
    sequence += 1000;
  }
  Collector restarted({"--inbox", inbox, "--listen", "0"});
  restarted.port();
  EXPECT_EQ(restarted.stop(), 0);
  EXPECT_TRUE(hidden_files(inbox).empty()) << "a restart clears what killed runs left";

  const Rows transfers = collect_test::sqlite_rows(db, "SELECT id, file, sha256, bytes, status, duplicate_of FROM transfers");
  // Six rounds that each waited for at least one transfer should leave at least six rows.
  ASSERT_GE(transfers.size(), 6u);
  for (const auto& t : transfers) {
    const std::string file = read_whole(inbox + "/" + t[1]);
    EXPECT_EQ(std::to_string(file.size()), t[3]) << t[1];
    EXPECT_EQ(collect_test::sha256_hex(file), t[2]) << t[1];
    // Only a verified transfer that repeats no earlier one has its lines stored. For an incomplete
    // one or a duplicate the joined lines must be empty, although its file is still there and
    // matches its hash.
    const bool with_lines = t[4] == "ok" && t[5] == "NULL";
    EXPECT_EQ(joined_lines(db, t[0]), with_lines ? file : "") << "transfer " << t[0];
  }
  EXPECT_EQ(collect_test::sqlite_rows(db, "SELECT count(*) FROM lines WHERE transfer_id NOT IN (SELECT id FROM transfers)"),
            (Rows{{"0"}}));
  // The other direction: a file without a row would be a transfer that the restart failed to
  // record.
  std::set<std::string> recorded;
  for (const auto& t : transfers) recorded.insert(t[1]);
  for (const std::string& folder : names_in(inbox))
    for (const std::string& name : names_in(inbox + "/" + folder))
      EXPECT_EQ(recorded.count(folder + "/" + name), 1u) << folder << "/" << name << " is in the inbox, not in the database";
}

TEST(CollectFaults, AVerifiedFileThatAKilledRunDidNotRecordIsRecordedAtTheNextStart) {
  ScratchDirectory dir;
  const std::string inbox = dir.file("inbox");
  ASSERT_EQ(mkdir(inbox.c_str(), 0755), 0);
  ASSERT_EQ(mkdir((inbox + "/dev_ttyUSB0").c_str(), 0755), 0);
  // Laid down before the collector starts, as a killed run would leave it. The folder becomes the
  // source and the time in the name becomes received_at.
  std::ofstream(inbox + "/dev_ttyUSB0/20261224T080000Z-000007", std::ios::binary) << "AB\r\nC\r\n";
  std::ofstream(inbox + "/dev_ttyUSB0/notes.txt", std::ios::binary) << "an operator's file, no transfer";
  Collector collector({"--inbox", inbox, "--listen", "0"});
  ASSERT_TRUE(collector.wait_for_transfers(1)) << collector.errors();
  EXPECT_NE(collector.transfers()[0].find("checksum verified (found in the inbox unrecorded), transfer 1"), std::string::npos)
      << collector.transfers()[0];
  EXPECT_EQ(collector.stop(), 0);
  // The checksum 198 is A 65 + B 66 + C 67; the CR LF bytes, which would add 46, are not in it.
  // Two rows also mean that no line of notes.txt was taken in.
  EXPECT_EQ(collect_test::sqlite_rows(inbox + "/collect.sqlite",
                                      "SELECT t.source, t.status, t.checksum, t.received_at, l.line_no, l.text "
                                      "FROM transfers t JOIN lines l ON l.transfer_id = t.id ORDER BY l.line_no"),
            (Rows{{"dev_ttyUSB0", "ok", "198", "2026-12-24T08:00:00.000Z", "1", "AB"},
                  {"dev_ttyUSB0", "ok", "198", "2026-12-24T08:00:00.000Z", "2", "C"}}));
}

TEST(CollectFaults, AFileFoundAtStartNamedForAMomentNoClockHoldsIsRecordedAsReceivedNow) {
  ScratchDirectory dir;
  const std::string inbox = dir.file("inbox");
  ASSERT_EQ(mkdir(inbox.c_str(), 0755), 0);
  ASSERT_EQ(mkdir((inbox + "/cradle").c_str(), 0755), 0);
  // Both names have a transfer's shape, but one is in the year 9081 and the other has month 13 and
  // day 99. The files must still be recorded, with the present time in place of the one in the
  // name.
  std::ofstream(inbox + "/cradle/90811224T080000Z-000001", std::ios::binary) << "far\r\n";
  std::ofstream(inbox + "/cradle/20261399T080000Z-000002", std::ios::binary) << "odd\r\n";
  Collector collector({"--inbox", inbox, "--listen", "0"});
  ASSERT_TRUE(collector.wait_for_transfers(2)) << collector.errors();
  EXPECT_EQ(collector.stop(), 0);
  const std::string year = std::to_string(1900 + [] {
    const std::time_t now = std::time(nullptr);
    // UTC, as received_at is; tm_year counts from 1900.
    std::tm parts{};
    gmtime_r(&now, &parts);
    return parts.tm_year;
  }());
  EXPECT_EQ(collect_test::sqlite_rows(inbox + "/collect.sqlite",
                                      "SELECT count(*) FROM transfers WHERE substr(received_at, 1, 4) = '" + year + "'"),
            (Rows{{"2"}}));
}

TEST(CollectFaults, AFullInboxDiskRefusesTheTransferWithAMessageAndTheServiceGoesOn) {
  ScratchDirectory dir;
  const std::string inbox = dir.file("inbox");
  // The limit of 262144 bytes is below the 400000 sent (10000 lines of 40 bytes). The message
  // expected is the system's text for EFBIG, so a limit on file size stands in for the full disk.
  Collector collector({"--inbox", inbox, "--listen", "0"}, 256 * 1024);
  const int port = collector.port();
  {
    Terminal terminal(port);
    ASSERT_TRUE(terminal.send(collect_test::framed(collect_test::data_lines("big", 10000))));
  }
  const std::string refused = collector.wait_for_error("bytes refused");
  EXPECT_NE(refused.find("400000 bytes refused"), std::string::npos) << collector.errors();
  EXPECT_NE(refused.find("File too large"), std::string::npos) << refused;
  Terminal terminal(port);
  ASSERT_TRUE(terminal.send(collect_test::framed("after\r\n")));
  ASSERT_TRUE(collector.wait_for_transfers(1)) << collector.errors();
  EXPECT_EQ(collector.stop(), 0);
  // The single row shows that the refused transfer left no record, not even an incomplete one.
  EXPECT_EQ(collect_test::sqlite_rows(inbox + "/collect.sqlite", "SELECT status, (SELECT text FROM lines) FROM transfers"),
            (Rows{{"ok", "after"}}));
  EXPECT_TRUE(hidden_files(inbox).empty());
}

// A pseudo-terminal standing for a serial adapter: the test holds the
// terminal's end; the collector's line is a link to the other end, as udev
// names an adapter.
struct Adapter {
  int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  std::string path;
  Adapter() {
    // grantpt and unlockpt must both succeed before the other end can be opened; if a step fails,
    // path stays empty.
    if (master >= 0 && grantpt(master) == 0 && unlockpt(master) == 0) path = ptsname(master);
  }
  ~Adapter() { unplug(); }
  void plug_in(const std::string& link) const {
    // symlink fails when the name exists, so the link to an earlier adapter goes first; on the
    // first call there is nothing to remove.
    unlink(link.c_str());
    EXPECT_EQ(symlink(path.c_str(), link.c_str()), 0);
  }
  // Closing the master hangs up the line for whoever has the other end open. Setting it to -1 lets
  // the destructor call this again without closing a descriptor number that may since have been
  // reused.
  void unplug() {
    if (master >= 0) close(master);
    master = -1;
  }
  void send(const std::string& bytes) const { EXPECT_EQ(write(master, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size())); }
};

TEST(CollectFaults, ALineThatVanishesMidTransferIsOpenedAgainWhenItIsBack) {
  ScratchDirectory dir;
  const std::string link = dir.file("ttyCradle");
  Collector collector({"--inbox", dir.file("inbox"), "--line", link});
  // The link does not exist yet, so the collector has to start without its line and keep trying.
  EXPECT_NE(collector.wait_for_error("trying again").find(link), std::string::npos) << collector.errors();
  auto adapter = std::make_unique<Adapter>();
  adapter->plug_in(link);
  collector.wait_for_error(link + ": open");
  adapter->send(collect_test::framed("first\r\n"));
  ASSERT_TRUE(collector.wait_for_transfers(1)) << collector.errors();
  // Sent without framed(), so the transfer has begun but has no end when the line goes.
  adapter->send("half of a");
  // read before the line goes, or they go with it
  ASSERT_TRUE(collector.wait_for_errors(link + ": a transfer begins", 2)) << collector.errors();
  adapter->unplug();
  ASSERT_TRUE(collector.wait_for_transfers(2)) << collector.errors();
  EXPECT_NE(collector.transfers()[1].find("incomplete (the line closed)"), std::string::npos) << collector.transfers()[1];

  // The new pseudo-terminal may get another path; the collector still finds it because plug_in
  // points the same link at it.
  adapter = std::make_unique<Adapter>();
  adapter->plug_in(link);
  ASSERT_TRUE(collector.wait_for_errors(link + ": open, waiting for transfers", 2)) << collector.errors();
  adapter->send(collect_test::framed("second\r\n"));
  ASSERT_TRUE(collector.wait_for_transfers(3)) << collector.errors();
  EXPECT_EQ(collector.stop(), 0);
  // The LEFT JOIN keeps the incomplete transfer, which has no lines and so shows NULL as its text.
  EXPECT_EQ(collect_test::sqlite_rows(dir.file("inbox") + "/collect.sqlite",
                                      "SELECT t.source, t.status, l.text FROM transfers t LEFT JOIN lines l ON "
                                      "l.transfer_id = t.id ORDER BY t.id"),
            (Rows{{link, "ok", "first"}, {link, "incomplete", "NULL"}, {link, "ok", "second"}}));
}

TEST(CollectFaults, ThirtyTwoTerminalsSendingAMegabyteEachAtOnceAreAllAccountedFor) {
  constexpr int kTerminals = 32;
  constexpr size_t kLines = 26214;  // 40-byte lines: a megabyte
  ScratchDirectory dir;
  const std::string inbox = dir.file("inbox");
  Collector collector({"--inbox", inbox, "--listen", "0"});
  const int port = collector.port();
  std::vector<std::string> contents;
  // 26214 lines of 40 bytes are 1048560 bytes, 16 short of 1024 * 1024. The contents are complete
  // before the first thread starts, so the threads can read them by reference.
  for (int i = 0; i < kTerminals; ++i) contents.push_back(collect_test::data_lines("terminal" + std::to_string(i), kLines));
  std::vector<std::thread> terminals;
  for (int i = 0; i < kTerminals; ++i) {
    // i is captured by value because the loop changes it while the threads run.
    terminals.emplace_back([&, i] {
      Terminal terminal(port);
      EXPECT_TRUE(terminal.send(collect_test::framed(contents[i])));
    });
  }
  for (std::thread& t : terminals) t.join();
  ASSERT_TRUE(collector.wait_for_transfers(kTerminals, 120000)) << collector.errors();
  EXPECT_EQ(collector.stop(), 0);
  const std::string db = inbox + "/collect.sqlite";
  const Rows rows = collect_test::sqlite_rows(db, "SELECT sha256, bytes, status, (SELECT count(*) FROM lines WHERE "
                                                  "transfer_id = t.id) FROM transfers t ORDER BY sha256");
  std::vector<std::vector<std::string>> expected;
  for (const std::string& content : contents)
    expected.push_back({collect_test::sha256_hex(content), std::to_string(content.size()), "ok", std::to_string(kLines)});
  // The transfers may finish in any order, so both sides are sorted by hash, the first column; the
  // labels make the contents, and so the hashes, differ.
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(rows, expected);
}

}  // namespace
