// Who a terminal is: a TCP terminal is its peer's address without the
// connection's port, or the name the site gives it; host names are looked up
// wherever dctool takes an address.
#include <gtest/gtest.h>
#include <netdb.h>
#include <unistd.h>

#include <filesystem>

#include "collect/collect_test_support.h"
#include "collect/source_names.h"
#include "platform/serial_tcp.h"

namespace {

using collect_test::Collector;
using collect_test::Rows;
using collect_test::Terminal;
using transfer_test::ScratchDirectory;

// The inbox also holds collect.sqlite, which the directory test leaves out. Directory order is
// unspecified, so the names are sorted to compare with a fixed list.
std::vector<std::string> folders_of(const std::string& inbox) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(inbox))
    if (entry.is_directory()) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

// Two connections of one terminal send the same content: the second is its
// duplicate, both in one folder, whatever ports the connections had.
void send_twice(Collector& collector, const std::string& content) {
  const int port = collector.port();
  // The Terminal is destroyed at the end of each pass, so the second pass is a new connection.
  // Waiting for i + 1 transfers settles the first before the second is sent. A failed ASSERT
  // leaves only this helper, and the calling test goes on.
  for (int i = 0; i < 2; ++i) {
    Terminal terminal(port);
    ASSERT_TRUE(terminal.connected());
    ASSERT_TRUE(terminal.send(collect_test::framed(content)));
    ASSERT_TRUE(collector.wait_for_transfers(static_cast<size_t>(i + 1))) << collector.errors();
  }
}

// The database is read after the collector has stopped. Both transfers have a row, the second
// marked as a duplicate, but the content's one line is stored once.
TEST(CollectIdentity, ATcpTerminalIsItsAddressAcrossConnectionsAndItsDuplicateIsFound) {
  ScratchDirectory dir;
  const std::string db = dir.file("inbox/collect.sqlite");
  Collector collector({"--inbox", dir.file("inbox"), "--listen", "0"});
  send_twice(collector, "A;1\r\n");
  EXPECT_EQ(collector.stop(), 0);
  EXPECT_EQ(collect_test::sqlite_rows(db, "SELECT source, duplicate_of IS NOT NULL FROM transfers ORDER BY id"),
            (Rows{{"127.0.0.1", "0"}, {"127.0.0.1", "1"}}));
  EXPECT_EQ(collect_test::sqlite_rows(db, "SELECT count(*) FROM lines"), (Rows{{"1"}}));
  EXPECT_EQ(folders_of(dir.file("inbox")), (std::vector<std::string>{"127.0.0.1"}));
}

TEST(CollectIdentity, TheSitesNameForAnAddressIsTheSourceItsFolderAndItsLog) {
  ScratchDirectory dir;
  // The second entry's name is "dock 3": its inner space is kept, while the spaces before the #
  // and the comment after it are dropped.
  dir.write("sources", "# dock terminals\n127.0.0.2   elsewhere\n127.0.0.1  dock 3   # by the gate\n");
  const std::string db = dir.file("inbox/collect.sqlite");
  Collector collector({"--inbox", dir.file("inbox"), "--listen", "0", "--sources", dir.file("sources"),
                       "--name", "north"});
  send_twice(collector, "A;1\r\n");
  EXPECT_EQ(collector.stop(), 0);
  // The --name value goes before the site's name with a colon, giving "north:dock 3".
  EXPECT_EQ(collect_test::sqlite_rows(db, "SELECT source, duplicate_of IS NOT NULL FROM transfers ORDER BY id"),
            (Rows{{"north:dock 3", "0"}, {"north:dock 3", "1"}}));
  // In the folder's name the colon and the space both become underscores, so it differs from the
  // source in the database.
  EXPECT_EQ(folders_of(dir.file("inbox")), (std::vector<std::string>{"north_dock_3"}));
  // The connection line still gives the real address, so a named terminal can be traced to its
  // peer.
  EXPECT_NE(collector.errors().find("collect: north:dock 3: connected from 127.0.0.1:"), std::string::npos)
      << collector.errors();
  EXPECT_NE(collector.transfers()[0].find("collect: north:dock 3: 5 bytes"), std::string::npos)
      << collector.transfers()[0];
}

TEST(CollectIdentity, AnAddressWithItsPortOutranksTheAddressAloneAndLinesAreNamedByPath) {
  ScratchDirectory dir;
  // The third entry spells its address differently from the peer [::1]:9 below and must still
  // match, so addresses are compared by value and not as text.
  dir.write("sources", "10.0.0.7 yard\n10.0.0.7:4001 yard-left\n[::0001]:9 loop\n/dev/ttyS3 office\n");
  std::string error;
  const std::optional<collect::SourceNames> names = collect::SourceNames::load(dir.file("sources"), error);
  ASSERT_TRUE(names) << error;
  sockaddr_storage peer{};
  unsigned length = 0;
  // Port 4001 has an entry of its own and gives yard-left; port 4002 falls back to the address and
  // gives yard. The entry for [::1] is bound to port 9, so port 10 gets the plain address, without
  // brackets or port.
  const struct {
    const char* peer;
    const char* name;
  } cases[] = {{"10.0.0.7:4001", "yard-left"}, {"10.0.0.7:4002", "yard"}, {"[::1]:9", "loop"},
               {"[::1]:10", "::1"}, {"10.0.0.8:1", "10.0.0.8"}};
  for (const auto& c : cases) {
    ASSERT_TRUE(parse_tcp_address(c.peer, peer, length, error)) << error;
    EXPECT_EQ(names->name_for_peer(peer), c.name) << c.peer;
  }
  // A serial line is looked up by its path, and a path without an entry is its own name.
  EXPECT_EQ(names->name_for("/dev/ttyS3"), "office");
  EXPECT_EQ(names->name_for("/dev/ttyS4"), "/dev/ttyS4");
}

TEST(CollectIdentity, AWrongSourcesFileStopsTheStartNamingItsLine) {
  const struct {
    const char* text;
    const char* message;
  } cases[] = {{"10.0.0.7 yard\n10.0.0.7\n", ":2: '10.0.0.7' needs a name after it"},
               {"10.0.0.7 yard\n\n10.0.0.7 gate\n", ":3: '10.0.0.7' is named twice"}};
  for (const auto& c : cases) {
    ScratchDirectory dir;
    dir.write("sources", c.text);
    Collector collector({"--inbox", dir.file("inbox"), "--listen", "0", "--sources", dir.file("sources")});
    EXPECT_FALSE(collector.wait_for_error(dir.file("sources") + c.message).empty()) << collector.errors();
    // A start refused over its sources file ends with exit status 4, the same as for a file that
    // cannot be read.
    EXPECT_EQ(collector.stop(), 4);
  }
  ScratchDirectory dir;
  Collector missing({"--inbox", dir.file("inbox"), "--listen", "0", "--sources", dir.file("none")});
  EXPECT_FALSE(missing.wait_for_error("cannot read the source names").empty()) << missing.errors();
  EXPECT_EQ(missing.stop(), 4);
}

// This machine's own name, when it is one for a loopback address.
std::string loopback_host_name() {
  char name[256] = {};
  // One byte less than the buffer is offered, so the last zero stays and a name cut short is still
  // terminated.
  if (gethostname(name, sizeof name - 1) != 0) return "";
  addrinfo hints{};
  hints.ai_family = AF_INET;
  addrinfo* found = nullptr;
  if (getaddrinfo(name, nullptr, &hints, &found) != 0) return "";
  const bool loopback =
      (ntohl(reinterpret_cast<sockaddr_in*>(found->ai_addr)->sin_addr.s_addr) >> 24) == 127;
  freeaddrinfo(found);
  return loopback ? name : "";
}

TEST(CollectIdentity, HostNamesWorkForTheListenerAndForDctoolSend) {
  const std::string name = loopback_host_name();
  if (name.empty()) GTEST_SKIP() << "this machine's name is no name of a loopback address";
  ScratchDirectory dir;
  // Six characters with CR and LF make the 8 bytes and 1 line that the collector must report
  // below.
  dir.write("ART", "4711;2\r\n");
  Collector collector({"--inbox", dir.file("inbox"), "--listen", name + ":0"});
  const int port = collector.port();
  ASSERT_GT(port, 0) << collector.errors();
  transfer_test::Child send = transfer_test::start(
      {DCTOOL_BINARY, "send", dir.file("ART"), "--line", "tcp:" + name + ":" + std::to_string(port)});
  EXPECT_EQ(transfer_test::finish(send), 0) << send.stderr_text;
  ASSERT_TRUE(collector.wait_for_transfers(1)) << collector.errors();
  EXPECT_NE(collector.transfers()[0].find("8 bytes, 1 line, checksum verified"), std::string::npos);
  EXPECT_EQ(collector.stop(), 0);
  // The .invalid domain is reserved and never resolves, so this checks the failed lookup without
  // depending on the network's names.
  transfer_test::Child unknown = transfer_test::start(
      {DCTOOL_BINARY, "send", dir.file("ART"), "--line", "tcp:no-such-host.invalid:1"});
  EXPECT_EQ(transfer_test::finish(unknown), 4);
  EXPECT_NE(unknown.stderr_text.find("no-such-host.invalid:1: "), std::string::npos) << unknown.stderr_text;
}

}  // namespace
