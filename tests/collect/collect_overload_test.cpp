// The collector under load and faults, on loopback, bounded in count and
// time: connections that say nothing beyond the cap, too few descriptors,
// floods without STX under a memory limit, a full inbox, and senders that
// wait for its word. Verified transfers of well-behaved terminals are never
// lost; what is refused is logged and counted.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <thread>

#include "collect/collect_test_support.h"

namespace {

using collect_test::Collector;
using collect_test::Launch;
using collect_test::Rows;
using collect_test::Terminal;
using transfer_test::ScratchDirectory;

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSanitizer = true;  // its shadow memory cannot live under an address-space limit
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
// Clang answers through __has_feature. The call sits in an #if of its own because a preprocessor
// without that macro could not parse it, even behind a defined() test on the same line.
constexpr bool kAddressSanitizer = true;
#else
constexpr bool kAddressSanitizer = false;
#endif
#else
constexpr bool kAddressSanitizer = false;
#endif

// Each terminal lives on the heap, so it stays in place while the vector grows and need not be
// movable. The caller keeps the vector for as long as the connections are to count as open.
std::vector<std::unique_ptr<Terminal>> silent_connections(int port, int count) {
  std::vector<std::unique_ptr<Terminal>> connections;
  for (int i = 0; i < count; ++i) connections.push_back(std::make_unique<Terminal>(port));
  return connections;
}

// One sample of the collector's /metrics (its --http port given), or -1.
double metric(Collector& collector, const std::string& name_and_labels) {
  // The status port is picked by the system, so it is read from the log: the digits after the last
  // colon, where atoi stops at the first character that is no digit. With no such line, rfind
  // gives npos, npos + 1 wraps to 0, and the port is 0.
  const std::string line = collector.wait_for_error("status page on http://127.0.0.1:");
  const int port = std::atoi(line.c_str() + line.rfind(':') + 1);
  Terminal http(port);
  // "Connection: close" makes the end of the connection the end of the answer, so the loop below
  // needs no Content-Length.
  if (!http.send("GET /metrics HTTP/1.1\r\nHost: localhost\r\nConnection: close\r\n\r\n")) return -1;
  std::string text;
  for (bool closed = false; !closed;) {
    const std::string more = http.receive(5000, &closed);
    // Nothing received on a connection that is still open means five seconds of silence. The loop
    // gives up then and searches what it has.
    if (more.empty() && !closed) break;
    text += more;
  }
  // The newline before and the space after pin the match to a whole sample: neither a comment line
  // that mentions the name nor a longer name that starts with it is taken.
  const size_t at = text.find("\n" + name_and_labels + " ");
  // The 2 steps over that newline and that space, so atof starts at the value. A missing sample
  // gives -1, which tells it apart from a counter that stands at 0.
  return at == std::string::npos ? -1 : std::atof(text.c_str() + at + name_and_labels.size() + 2);
}

// Ordering by id makes front() the transfer recorded first, whatever floods or unfinished ones
// follow it.
Rows recorded(const std::string& db) {
  return collect_test::sqlite_rows(db, "SELECT status, bytes FROM transfers ORDER BY id");
}

// The cap is 1024. 1030 silent connections force 6 out, and the terminal after them a seventh,
// which leaves 1023. Once the terminal has gone, busy takes the last slot, so all 1024 can be put
// inside a transfer and the next newcomer finds nobody to displace.
TEST(CollectOverload, SilentConnectionsBeyondTheCapGiveWayToATerminalAndTheRefusalAtTheCapIsLogged) {
  ScratchDirectory dir;
  const std::string inbox = dir.file("inbox");
  Collector collector({"--inbox", inbox, "--listen", "0", "--http", "0"});
  const int port = collector.port();
  const auto idle = silent_connections(port, 1030);
  ASSERT_TRUE(collector.wait_for_errors(": connected", 1030)) << "every newcomer finds a slot";
  EXPECT_TRUE(collector.wait_for_errors("to make room for", 6));
  bool closed = false;
  // Connections were opened in order and none has sent anything, so the front one has been idle
  // longest and must be among the six closed.
  idle.front()->receive(5000, &closed);
  EXPECT_TRUE(closed) << "the longest idle connection gave way";
  {
    Terminal terminal(port);
    ASSERT_TRUE(terminal.send(collect_test::framed("verified\r\n")));
    ASSERT_TRUE(collector.wait_for_transfers(1)) << collector.errors().substr(collector.errors().size() - 2000);
  }
  // Every slot inside a transfer: the newcomer is the one refused, and said so.
  Terminal busy(port);
  busy.send("x");
  // The sends to the seven connections already closed lead to nothing, so their results are not
  // checked. The 1023 still open each begin a transfer.
  for (const auto& connection : idle) connection->send("x");
  // The log is counted from the start: 1 for the verified transfer above, then 1024 for busy and
  // the 1023 idle connections still open. Waiting for all of them matters, because a slot not yet
  // inside a transfer would give way to the late terminal instead of having it refused.
  ASSERT_TRUE(collector.wait_for_errors(": a transfer begins", 1 + 1024));
  Terminal late(port);
  EXPECT_NE(collector.wait_for_error("connections are open, each inside a transfer").find("refused, 1024 connections"),
            std::string::npos);
  // Six for the surplus among the 1030 and one for the verified terminal.
  EXPECT_GE(metric(collector, "dctool_collect_overload_events_total{event=\"gave_way\"}"), 7);
  EXPECT_EQ(metric(collector, "dctool_collect_overload_events_total{event=\"connection_refused\"}"), 1);
  // The request for the metrics comes in on the --http port and is not expected to count among the
  // terminals' connections.
  EXPECT_EQ(metric(collector, "dctool_collect_open_connections"), 1024);
  EXPECT_EQ(collector.stop(), 0);
  EXPECT_EQ(recorded(inbox + "/collect.sqlite").front(), (std::vector<std::string>{"ok", "10"}));
}

// The two timeouts are set far apart, 1 s idle and 30 s within a transfer, so the pause below
// falls between them and shows which one applies.
TEST(CollectOverload, AConnectionSilentOutsideATransferIsClosedAtTheIdleTimeoutButNotInsideOne) {
  ScratchDirectory dir;
  const std::string inbox = dir.file("inbox");
  Collector collector({"--inbox", inbox, "--listen", "0", "--idle-timeout", "1", "--timeout", "30"});
  const int port = collector.port();
  Terminal silent(port);
  Terminal slow(port);
  const std::string whole = collect_test::framed("first half, second half\r\n");
  // Eleven bytes of the frame open the transfer and leave it unfinished. They are sent before the
  // wait on the silent terminal, so the slow one is inside a transfer all that time.
  ASSERT_TRUE(slow.send(whole.substr(0, 11)));
  bool closed = false;
  silent.receive(10000, &closed);
  EXPECT_TRUE(closed);
  EXPECT_NE(collector.wait_for_error("closed, idle for 1 s"), "");
  std::this_thread::sleep_for(std::chrono::milliseconds(2500));  // past the idle timeout, inside a transfer
  ASSERT_TRUE(slow.send(whole.substr(11)));
  ASSERT_TRUE(collector.wait_for_transfers(1)) << collector.errors();
  EXPECT_EQ(collector.stop(), 0);
  // The content is 23 characters and CR LF, 25 bytes: both halves arrived as one transfer despite
  // the pause.
  EXPECT_EQ(collect_test::sqlite_rows(inbox + "/collect.sqlite", "SELECT status, bytes FROM transfers"),
            (Rows{{"ok", "25"}}));
}

TEST(CollectOverload, TooFewDescriptorsLowerTheCapInsteadOfLosingTransfers) {
  ScratchDirectory dir;
  const std::string inbox = dir.file("inbox");
  Launch launch;
  // With 100 descriptors, the 150 idle connections below cannot all stay open. The collector has
  // to lower its cap at the start and then make room, so that the twenty terminals still get in.
  launch.files = 100;
  Collector collector({"--inbox", inbox, "--listen", "0"}, launch);
  const int port = collector.port();
  EXPECT_NE(collector.wait_for_error("the descriptor limit allows"), "");
  const auto idle = silent_connections(port, 150);
  std::vector<std::string> contents;
  for (int i = 0; i < 20; ++i) {
    contents.push_back(collect_test::data_lines("t" + std::to_string(i), 50));
    Terminal terminal(port);
    ASSERT_TRUE(terminal.send(collect_test::framed(contents.back())));
  }
  ASSERT_TRUE(collector.wait_for_transfers(20)) << collector.errors().substr(collector.errors().size() - 3000);
  // The lowered cap must act before the system's own limit does: accept failing with this message
  // even once would mean the cap leaves too few descriptors for files and the database.
  EXPECT_EQ(collector.errors().find("Too many open files"), std::string::npos);
  EXPECT_EQ(collector.stop(), 0);
  EXPECT_EQ(collect_test::sqlite_rows(inbox + "/collect.sqlite", "SELECT count(*) FROM transfers WHERE status = 'ok'"),
            (Rows{{"20"}}));
}

// The lowest descriptor number free in process pid: a soft limit there
// leaves it none.
rlim_t lowest_free_descriptor(pid_t pid) {
  // A new descriptor takes the lowest free number, and that number must be below the soft limit.
  // With 0, 1, 2 and 4 open the result is 3, and under a limit of 3 the next open fails, while 4
  // stays usable.
  std::set<long> open;
  // The entries are named by descriptor number, and directory_iterator leaves out "." and "..", so
  // stol meets digits alone.
  for (const auto& entry : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd"))
    open.insert(std::stol(entry.path().filename().string()));
  rlim_t lowest = 0;
  while (open.count(static_cast<long>(lowest)) != 0) ++lowest;
  return lowest;
}

// Clock ticks of CPU time the process has used, user and system.
long cpu_ticks(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  // The second field is the program's name in parentheses, which may itself hold spaces or
  // parentheses. Splitting therefore starts after the last ')' and the space behind it, at field
  // 3.
  std::istringstream fields(text.substr(text.rfind(')') + 2));
  std::string field;
  // Eleven fields are passed over, 3 to 13, so the next two read are 14 and 15, the user and
  // system time.
  for (int i = 3; i < 14; ++i) fields >> field;  // state to cmajflt
  long user = 0, system = 0;
  fields >> user >> system;
  return user + system;
}

// Descriptors run out under the collector (its limit lowered while it runs,
// no connection idle to give one up): it says so once, pauses instead of
// spinning on a listener that stays ready, and serves once they are back.
TEST(CollectOverload, NoDescriptorLeftPausesAcceptingWithOneLineAndServesWhenTheyAreBack) {
  ScratchDirectory dir;
  const std::string inbox = dir.file("inbox");
  Collector collector({"--inbox", inbox, "--listen", "0"});
  const int port = collector.port();
  // Waiting for the port first means the listener is open before the free descriptor is looked up.
  ASSERT_GT(port, 0) << collector.errors();
  rlimit before{};
  ASSERT_EQ(prlimit(collector.pid(), RLIMIT_NOFILE, nullptr, &before), 0);
  // Only the soft limit is lowered. The hard one stays as it was, since a process without
  // privilege could not raise it again and the restore below would fail.
  const rlimit none{lowest_free_descriptor(collector.pid()), before.rlim_max};
  ASSERT_EQ(prlimit(collector.pid(), RLIMIT_NOFILE, &none, nullptr), 0);

  // More waiting than the pauses can turn away while the test watches.
  const auto waiting = silent_connections(port, 40);
  const std::string paused = "cannot accept connections (Too many open files); pausing for 1 s";
  EXPECT_NE(collector.wait_for_error(paused), "") << collector.errors();
  const long ticks_before = cpu_ticks(collector.pid());
  // The wait is meant to run out: it serves as a pause that keeps reading the log, and its result
  // is ignored.
  collector.wait_for_errors("no such line", 1, 4000);  // reads its log for four seconds
  const long ticks = cpu_ticks(collector.pid()) - ticks_before;
  // _SC_CLK_TCK is the number of ticks in a second, so the bound is one second of CPU time in
  // four. A loop spinning on the ready listener would use close to all four.
  EXPECT_LT(ticks, sysconf(_SC_CLK_TCK)) << "CPU time in 4 s: " << ticks << " ticks";
  // A timeout of 0 looks at the log as it stands: a second pause line would mean that each retry
  // is logged.
  EXPECT_FALSE(collector.wait_for_errors(paused, 2, 0)) << collector.errors();

  // The whole saved pair goes back. The collector gets no signal of this and has to find out by
  // trying again after its pause.
  ASSERT_EQ(prlimit(collector.pid(), RLIMIT_NOFILE, &before, nullptr), 0);
  Terminal terminal(port);
  ASSERT_TRUE(terminal.send(collect_test::framed(collect_test::data_lines("after", 20))));
  EXPECT_TRUE(collector.wait_for_transfers(1)) << collector.errors();
  EXPECT_NE(collector.wait_for_error("accepting connections again"), "") << collector.errors();
  EXPECT_EQ(collector.stop(), 0);
  EXPECT_EQ(collect_test::sqlite_rows(inbox + "/collect.sqlite", "SELECT count(*) FROM transfers WHERE status = 'ok'"),
            (Rows{{"1"}}));
}

TEST(CollectOverload, TheSoftDescriptorLimitIsRaisedToTheHardOne) {
  ScratchDirectory dir;
  Launch launch;
  launch.files = 256;
  launch.files_hard = 4096;
  Collector collector({"--inbox", dir.file("inbox"), "--listen", "0"}, launch);
  ASSERT_GT(collector.port(), 0);
  std::ifstream limits("/proc/" + std::to_string(collector.pid()) + "/limits");
  std::string line;
  // rfind with position 0 is a test for a prefix. If no line matches, the last getline leaves the
  // string empty and the check below fails.
  while (std::getline(limits, line) && line.rfind("Max open files", 0) != 0) {}
  // The soft and hard limits stand side by side in columns padded to 20 characters with a space
  // between, hence 4 digits and 17 spaces. Both must read 4096, where the soft one started at 256.
  EXPECT_NE(line.find("4096                 4096"), std::string::npos) << line;
  EXPECT_EQ(collector.errors().find("the descriptor limit allows"), std::string::npos) << collector.errors();
  EXPECT_EQ(collector.stop(), 0);
}

// 24 floods of 48 MiB are 1152 MiB, more than the 1 GiB of address space the collector gets, so
// keeping them all is impossible. It has to close the largest buffers while four ordinary
// terminals send beside them.
TEST(CollectOverload, FloodsWithoutStxUnderAMemoryLimitCloseTheGreediestAndTerminalsAreRecorded) {
  constexpr int kFloods = 24;
  constexpr size_t kFloodBytes = size_t{48} << 20;
  constexpr int kTerminals = 4;
  ScratchDirectory dir;
  const std::string inbox = dir.file("inbox");
  Launch launch;
  if (!kAddressSanitizer) launch.address_space = 1024ul << 20;
  Collector collector({"--inbox", inbox, "--listen", "0", "--http", "0"}, launch);
  const int port = collector.port();
  ASSERT_GT(port, 0) << collector.errors();
  const std::string flood(1 << 20, 'F');
  std::vector<std::thread> senders;
  for (int i = 0; i < kFloods; ++i)
    senders.emplace_back([&] {
      Terminal terminal(port);
      // A failed send ends the flood without failing the test, because being closed by the
      // collector is the expected end for some of them.
      for (size_t sent = 0; sent < kFloodBytes && terminal.send(flood); sent += flood.size()) {}
    });
  std::vector<std::string> contents;
  // The contents are complete before the first terminal thread starts. Those threads read the
  // vector by reference, and growing it then would move the strings under them.
  for (int i = 0; i < kTerminals; ++i) contents.push_back(collect_test::data_lines("terminal" + std::to_string(i), 26214));
  for (int i = 0; i < kTerminals; ++i)
    senders.emplace_back([&, i] {
      Terminal terminal(port);
      EXPECT_TRUE(terminal.send(collect_test::framed(contents[i])));
    });
  // All threads are joined before the first ASSERT that could leave the test, as destroying a
  // joinable thread ends the program.
  for (std::thread& t : senders) t.join();
  ASSERT_TRUE(collector.wait_for_transfers(kTerminals, 60000)) << collector.errors().substr(0, 3000);
  EXPECT_NE(collector.errors().find("MiB of a transfer, the most of the"), std::string::npos);
  EXPECT_GE(metric(collector, "dctool_collect_overload_events_total{event=\"memory_closed\"}"), 1);
  // The bound is 256 MiB in bytes, the default that the reload test below sees in the log as the
  // buffer limit.
  EXPECT_LE(metric(collector, "dctool_collect_buffered_bytes"), 256 << 20);
  EXPECT_EQ(collector.stop(), 0) << "alive to the end";
  Rows expected;
  for (const std::string& content : contents) expected.push_back({collect_test::sha256_hex(content), "ok"});
  // SQLite orders text by its bytes unless told otherwise, as std::string does, so both sides are
  // in the same order whichever terminal finished first.
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(collect_test::sqlite_rows(inbox + "/collect.sqlite",
                                      "SELECT sha256, status FROM transfers WHERE status = 'ok' ORDER BY sha256"),
            expected);
  EXPECT_EQ(collect_test::sqlite_rows(inbox + "/collect.sqlite", "SELECT DISTINCT status FROM transfers WHERE "
                                                                 "status <> 'ok'"),
            (Rows{{"incomplete"}})) << "a flood that ended on its own is kept as what it is";
}

// A file system of 512 KiB of its own (tmpfs, which needs the right to mount).
struct SmallDisk {
  std::string path;
  // Stays false where mounting is not permitted. Tests look at it first and skip or fail, and the
  // destructor then leaves the path alone.
  bool mounted = false;
  explicit SmallDisk(const std::string& where) : path(where) {
    mkdir(path.c_str(), 0755);
    mounted = mount("tmpfs", path.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=512k") == 0;
  }
  ~SmallDisk() {
    // MNT_DETACH takes the file system out of the tree even while something still uses it. Tests
    // declare the disk after the scratch directory, so it is unmounted before that directory goes.
    if (mounted) umount2(path.c_str(), MNT_DETACH);
  }
};

// Turns a skip into a failure where every test is meant to run. Only the exact value "1" counts;
// unset or anything else allows the skip.
bool required() {
  const char* all = std::getenv("DCTERM_REQUIRE_ALL");
  return all != nullptr && std::string(all) == "1";
}

// Folders of the inbox that hold no transfer file.
std::vector<std::string> empty_folders(const std::string& inbox) {
  std::vector<std::string> found;
  DIR* top = opendir(inbox.c_str());
  for (dirent* folder; top != nullptr && (folder = readdir(top)) != nullptr;) {
    // Names with a leading dot are passed over, which drops "." and ".." and hidden folders alike.
    if (folder->d_name[0] == '.' || folder->d_type != DT_DIR) continue;
    bool empty = true;
    DIR* inner = opendir((inbox + "/" + folder->d_name).c_str());
    // Dot names do not count as content, so a folder left with nothing but a hidden partial file
    // is reported as empty. So is one that cannot be opened.
    for (dirent* entry; inner != nullptr && (entry = readdir(inner)) != nullptr;) empty = empty && entry->d_name[0] == '.';
    if (inner != nullptr) closedir(inner);
    if (empty) found.push_back(folder->d_name);
  }
  if (top != nullptr) closedir(top);
  return found;
}

TEST(CollectOverload, AFullInboxHoldsVerifiedTransfersInMemoryUntilThereIsRoomAndLeavesNoEmptyFolder) {
  ScratchDirectory dir;
  SmallDisk disk(dir.file("disk"));
  if (!disk.mounted) {
    if (required()) FAIL() << "cannot mount a tmpfs: " << std::strerror(errno);
    GTEST_SKIP() << "cannot mount a tmpfs here (" << std::strerror(errno) << ")";
  }
  const std::string inbox = disk.path + "/inbox";
  // The database lies outside the small disk, so the lack of room hits the transfer files alone
  // and recording still works.
  const std::string db = dir.file("collect.sqlite");
  const std::string filler = disk.path + "/filler";
  // 440 of 512 KiB are taken, which leaves at most 72 KiB for 24 transfers of 16 KB, 384 KB
  // together. A few may fit, the rest must be held. The stream is a temporary, closed at the end
  // of the statement, so the filler is on disk before the collector starts.
  std::ofstream(filler, std::ios::binary) << std::string(440 * 1024, 'f');
  Collector collector({"--inbox", inbox, "--db", "sqlite:" + db, "--listen", "0"});
  const int port = collector.port();
  ASSERT_GT(port, 0) << collector.errors();
  std::vector<std::string> contents;
  for (int i = 0; i < 24; ++i) {
    contents.push_back(collect_test::data_lines("full" + std::to_string(i), 400));  // 16 KB
    Terminal terminal(port);
    ASSERT_TRUE(terminal.send(collect_test::framed(contents.back())));
  }
  EXPECT_NE(collector.wait_for_error("bytes held in memory"), "") << collector.errors();
  // Removing the filler frees enough for all 24. The collector is not told and has to notice the
  // room itself.
  unlink(filler.c_str());
  ASSERT_TRUE(collector.wait_for_transfers(24, 30000)) << collector.errors();
  EXPECT_NE(collector.wait_for_error("the inbox has room again"), "");
  EXPECT_EQ(collector.errors().find("refused"), std::string::npos) << collector.errors();
  EXPECT_EQ(collector.stop(), 0);
  EXPECT_TRUE(empty_folders(inbox).empty());
  Rows expected;
  for (const std::string& content : contents) expected.push_back({collect_test::sha256_hex(content)});
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(collect_test::sqlite_rows(db, "SELECT sha256 FROM transfers WHERE status = 'ok' ORDER BY sha256"), expected);
}

TEST(CollectOverload, AFullInboxPastTheHoldingBoundRefusesWithALogLineAndLeavesNoEmptyFolder) {
  ScratchDirectory dir;
  SmallDisk disk(dir.file("disk"));
  if (!disk.mounted) {
    if (required()) FAIL() << "cannot mount a tmpfs: " << std::strerror(errno);
    GTEST_SKIP() << "cannot mount a tmpfs here (" << std::strerror(errno) << ")";
  }
  const std::string inbox = disk.path + "/inbox";
  // At most 12 KiB stay free, less than any one of the transfers below, and this filler is never
  // removed. Whatever is held when the collector stops therefore has nowhere to go, and the log
  // must say that it is lost.
  std::ofstream(disk.path + "/filler", std::ios::binary) << std::string(500 * 1024, 'f');
  Collector collector({"--inbox", inbox, "--db", "sqlite:" + dir.file("collect.sqlite"), "--listen", "0",
                       "--buffer-limit", "16"});
  const int port = collector.port();
  for (int i = 0; i < 12; ++i) {
    Terminal terminal(port);
    ASSERT_TRUE(terminal.send(collect_test::framed(collect_test::data_lines("big" + std::to_string(i), 26214))));
  }
  EXPECT_NE(collector.wait_for_error("bytes are held in memory already"), "") << collector.errors();
  EXPECT_EQ(collector.stop(), 0);
  EXPECT_NE(collector.errors().find("verified transfers held in memory are lost"), std::string::npos)
      << "what stays held at the end is said";
  EXPECT_TRUE(empty_folders(inbox).empty());
}

TEST(CollectOverload, ADatabaseOnAReadOnlyFileSystemEndsTheStartWithStatus4AndItsName) {
  ScratchDirectory dir;
  SmallDisk disk(dir.file("disk"));
  if (!disk.mounted) {
    if (required()) FAIL() << "cannot mount a tmpfs: " << std::strerror(errno);
    GTEST_SKIP() << "cannot mount a tmpfs here (" << std::strerror(errno) << ")";
  }
  const std::string db = disk.path + "/collect.sqlite";
  {
    // The first run creates the database while the disk is writable, so the second fails for the
    // read-only file system and not for a missing file. It must have stopped before the remount,
    // which is refused while a file is open for writing.
    Collector first({"--inbox", dir.file("inbox"), "--db", "sqlite:" + db, "--listen", "0"});
    ASSERT_GT(first.port(), 0) << first.errors();
    EXPECT_EQ(first.stop(), 0);
  }
  // MS_REMOUNT changes the flags of the existing mount, so source and type are ignored and may be
  // null.
  ASSERT_EQ(mount(nullptr, disk.path.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr), 0) << std::strerror(errno);
  Collector collector({"--inbox", dir.file("inbox"), "--db", "sqlite:" + db, "--listen", "0"});
  EXPECT_EQ(collector.wait_exit(), 4) << collector.errors();
  EXPECT_NE(collector.errors().find("collect: sqlite:" + db + ": "), std::string::npos) << collector.errors();
}

std::string write_file(const ScratchDirectory& dir, const std::string& name, const std::string& content) {
  dir.write(name, content);
  return dir.file(name);
}

// Runs the real send command against a collector on loopback and returns its exit status. What it
// wrote to stderr goes into said, replacing the text of the run before, so one string serves
// several calls.
int send_file(const std::string& file, int port, std::vector<std::string> more, std::string& said) {
  std::vector<std::string> argv = {DCTOOL_BINARY, "send", file, "--line", "tcp:127.0.0.1:" + std::to_string(port)};
  argv.insert(argv.end(), more.begin(), more.end());
  transfer_test::Child child = transfer_test::start(argv);
  const int status = transfer_test::finish(child, 60);
  said = child.stderr_text;
  return status;
}

TEST(CollectConfirm, SendWaitsForTheCollectorsWordWhereItWasAskedFor) {
  ScratchDirectory dir;
  const std::string file = write_file(dir, "DATA", "1;2;3\r\n4;5;6\r\n");
  const std::string big = write_file(dir, "BIG", collect_test::data_lines("big", 10000));
  Collector confirming({"--inbox", dir.file("inbox"), "--listen", "0", "--confirm"});
  Collector silent({"--inbox", dir.file("inbox2"), "--listen", "0"});
  // The file size limit of 256 KiB is below the 10000 lines sent to it, so storing fails with
  // "File too large" and the refusal travels back to the sender.
  Collector small({"--inbox", dir.file("inbox3"), "--listen", "0", "--confirm"}, 256 * 1024);
  std::string said;
  EXPECT_EQ(send_file(file, confirming.port(), {"--wait-confirm", "20"}, said), 0) << said;
  // Two lines of 7 bytes make 14. The checksum is the sum of the printable characters, 268 for
  // "1;2;3" and 277 for "4;5;6", with CR and LF left out: 545.
  EXPECT_NE(said.find("14 bytes sent, checksum 545; recorded as transfer 1"), std::string::npos) << said;
  // No word and a refusal both end with status 5; the message is what tells them apart.
  EXPECT_EQ(send_file(file, silent.port(), {"--wait-confirm", "1"}, said), 5) << said;
  EXPECT_NE(said.find("not confirmed: no word from the collector within 1 s"), std::string::npos) << said;
  EXPECT_EQ(send_file(big, small.port(), {"--wait-confirm", "20"}, said), 5) << said;
  EXPECT_NE(said.find("not confirmed: refused by the collector: "), std::string::npos) << said;
  EXPECT_NE(said.find("File too large"), std::string::npos) << said;
  // A wait of 0 is turned down as a usage error, and nothing reaches the collector: the transfer
  // sent next is its second, not its third.
  EXPECT_EQ(send_file(file, silent.port(), {"--wait-confirm", "0"}, said), 2) << said;
  // A terminal's connection gets nothing back unless --confirm asks for it.
  Terminal terminal(silent.port());
  ASSERT_TRUE(terminal.send(collect_test::framed("quiet\r\n")));
  ASSERT_TRUE(silent.wait_for_transfers(2)) << silent.errors();
  EXPECT_EQ(terminal.receive(500), "");
  EXPECT_EQ(confirming.stop(), 0);
  EXPECT_EQ(silent.stop(), 0);
}

TEST(CollectConfirm, SighupTurnsTheWordBackOnAndShortensTheIdleTimeoutAtOnce) {
  ScratchDirectory dir;
  const std::string inbox = dir.file("inbox");
  dir.write("collect.conf", "inbox = " + inbox + "\nlisten = 0\n");
  Collector collector({"--config", dir.file("collect.conf")});
  const int port = collector.port();
  // Connected under the first settings, with the idle timeout of 300 s, so its closing within ten
  // seconds can only come from the reload reaching connections already open.
  Terminal silent(port);
  dir.write("collect.conf", "inbox = " + inbox + "\nlisten = 0\nconfirm = yes\nidle-timeout = 1\nbuffer-limit = 64\n");
  collector.reload();
  // Waiting for this line keeps the send below from arriving before confirm is on. Every change
  // stands in the one line, old value and new.
  const std::string changes = collector.wait_for_error("SIGHUP: settings read again");
  for (const char* change : {"idle timeout 300 s -> 1 s", "buffer limit 256 MiB -> 64 MiB", "confirm on"})
    EXPECT_NE(changes.find(change), std::string::npos) << change << "\n" << changes;
  bool closed = false;
  silent.receive(10000, &closed);
  EXPECT_TRUE(closed) << "the connection open before the reload closes at the new idle timeout";
  const std::string file = write_file(dir, "DATA", "after the reload\r\n");
  std::string said;
  EXPECT_EQ(send_file(file, port, {"--wait-confirm", "20"}, said), 0) << said;
  EXPECT_NE(said.find("recorded as transfer 1"), std::string::npos) << said;
  EXPECT_EQ(collector.stop(), 0);
}

TEST(CollectConfirm, SendDoesNotSaySentOfBytesAPeerThatNeverReadsDidNotTake) {
  ScratchDirectory dir;
  const std::string file = write_file(dir, "DATA", collect_test::data_lines("unread", 26214));
  const int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const int small = 4096;
  // Set before listen, because a connection takes its receive buffer size from the listener as it
  // is made. The small buffer keeps the peer's system from quietly taking in the whole file.
  setsockopt(listener, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  // Nothing ever calls accept. The system completes the connection from the backlog, so the sender
  // connects and writes, but its bytes are never read.
  ASSERT_EQ(listen(listener, 1), 0);
  // The address was bound with port 0, so the port the system chose has to be asked for.
  getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size);
  std::string said;
  EXPECT_EQ(send_file(file, ntohs(address.sin_port), {}, said), 3) << said;
  EXPECT_EQ(said.find("bytes sent"), std::string::npos) << said;
  close(listener);
}

}  // namespace
