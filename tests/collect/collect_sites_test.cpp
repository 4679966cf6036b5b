// Several collectors: two sites, each with its own inbox and --name, record
// into one PostgreSQL database at the same moment, 16 terminals each, and
// nothing is lost or doubled; a second collector on an inbox already served
// is refused, naming the one that serves it.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <latch>
#include <thread>

#include "collect/collect_test_support.h"

namespace {

using collect_test::Collector;
using collect_test::Rows;
using transfer_test::ScratchDirectory;

// Lets two collectors record into one PostgreSQL database while 16 sender threads feed each of
// them, then compares the numbers of rows and files with what was sent. Each thread connects from
// a loopback address of its own, and a latch lets all 32 go together. The counts are taken after
// both collectors have stopped, so they are final. A second test starts a collector on an inbox in
// use, expects it to give up, and then takes the inbox again once the first has ended.
constexpr int kTerminals = 16;
constexpr size_t kLines = 200;

collect_test::PostgresServer& postgres_server() {
  static collect_test::PostgresServer server;
  return server;
}

// A terminal at a loopback address of its own, so that each is a source of its own.
bool send_from(const std::string& address, int port, const std::string& bytes) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in own{};
  own.sin_family = AF_INET;
  inet_pton(AF_INET, address.c_str(), &own.sin_addr);
  sockaddr_in collector{};
  collector.sin_family = AF_INET;
  collector.sin_port = htons(static_cast<uint16_t>(port));
  collector.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // The bind has to come first: connect alone would let the system choose the address, and the
  // senders of a site would all count as one source.
  bool ok = bind(fd, reinterpret_cast<sockaddr*>(&own), sizeof own) == 0 &&
            connect(fd, reinterpret_cast<sockaddr*>(&collector), sizeof collector) == 0;
  for (size_t done = 0; ok && done < bytes.size();) {
    // One send may take only part of the bytes, hence the loop. MSG_NOSIGNAL turns a closed
    // connection into an error return instead of a signal that would end the whole test program.
    const ssize_t n = send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
    ok = n > 0;
    done += ok ? static_cast<size_t>(n) : 0;
  }
  close(fd);
  return ok;
}

std::string terminal_address(int site, int terminal) {
  return "127.0." + std::to_string(site + 1) + "." + std::to_string(terminal + 1);
}

// Counts regular files at any depth, leaving out names that begin with a dot and the SQLite file.
size_t files_in(const std::string& inbox) {
  size_t n = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(inbox))
    n += entry.is_regular_file() && entry.path().filename().string()[0] != '.' &&
         entry.path().extension() != ".sqlite";
  return n;
}

TEST(CollectSites, TwoCollectorsRecordSixteenTerminalsEachIntoOneDatabaseAtOnceNothingLostOrDoubled) {
  if (!postgres_server().installed()) GTEST_SKIP() << "the PostgreSQL server programs are not installed";
  ASSERT_TRUE(postgres_server().running()) << "the private PostgreSQL server did not start";
  const std::string url = postgres_server().new_database("two_sites");
  ScratchDirectory dir;
  const std::string names[] = {"north", "south"};
  // Both start at once on a database without tables: one makes them.
  std::unique_ptr<Collector> collectors[2];
  for (int site = 0; site < 2; ++site)
    collectors[site] = std::make_unique<Collector>(std::vector<std::string>{
        "--inbox", dir.file(names[site]), "--db", url, "--name", names[site], "--listen", "0"});
  // Both collectors have been started before either port is asked for, so neither waits for the
  // other to prepare the empty database.
  const int ports[] = {collectors[0]->port(), collectors[1]->port()};
  ASSERT_GT(ports[0], 0) << collectors[0]->errors();
  ASSERT_GT(ports[1], 0) << collectors[1]->errors();
  std::latch go(1);
  std::atomic<int> sent{0};
  std::vector<std::thread> terminals;
  for (int site = 0; site < 2; ++site) {
    for (int t = 0; t < kTerminals; ++t) {
      // site and t are copied because the loops change them; the rest may be captured by
      // reference, as the threads are joined before those objects go.
      terminals.emplace_back([&, site, t] {
        go.wait();
        // The same content at both sites: a duplicate only within its own source.
        const std::string content = collect_test::data_lines("t" + std::to_string(t), kLines);
        if (send_from(terminal_address(site, t), ports[site], collect_test::framed(content))) ++sent;
      });
    }
  }
  go.count_down();
  for (std::thread& t : terminals) t.join();
  // This counts senders that handed all their bytes to the system, which does not yet prove that
  // they were recorded; hence the waits below.
  ASSERT_EQ(sent.load(), 2 * kTerminals);
  for (int site = 0; site < 2; ++site) {
    EXPECT_TRUE(collectors[site]->wait_for_transfers(kTerminals, 60000)) << collectors[site]->errors();
    EXPECT_EQ(collectors[site]->stop(), 0);
  }
  // count(duplicate_of) skips NULL, so 0 means that no transfer was marked as a duplicate although
  // both sites sent the same 16 contents.
  EXPECT_EQ(collect_test::postgres_rows(url, "SELECT count(*), count(DISTINCT source), count(duplicate_of) FROM "
                                             "transfers WHERE status = 'ok'"),
            (Rows{{std::to_string(2 * kTerminals), std::to_string(2 * kTerminals), "0"}}));
  EXPECT_EQ(collect_test::postgres_rows(url, "SELECT count(*) FROM transfers"), (Rows{{std::to_string(2 * kTerminals)}}));
  // 2 * 16 * 200 makes 6400 rows; a line stored twice would make the first number larger than the
  // second.
  EXPECT_EQ(collect_test::postgres_rows(url, "SELECT count(*), count(DISTINCT (transfer_id, line_no)) FROM lines"),
            (Rows{{std::to_string(2 * kTerminals * kLines), std::to_string(2 * kTerminals * kLines)}}));
  EXPECT_EQ(collect_test::postgres_rows(url, "SELECT source FROM transfers WHERE source LIKE 'north:127.0.1.%' "
                                             "ORDER BY source LIMIT 1"),
            (Rows{{"north:127.0.1.1"}}));
  for (int site = 0; site < 2; ++site) EXPECT_EQ(files_in(dir.file(names[site])), static_cast<size_t>(kTerminals));
}

TEST(CollectSites, ASecondCollectorOnAnInboxAlreadyServedIsRefusedNamingTheFirst) {
  ScratchDirectory dir;
  Collector first({"--inbox", dir.file("inbox"), "--listen", "0", "--name", "north"});
  // Waiting for the port lets first take the inbox before second starts.
  ASSERT_GT(first.port(), 0) << first.errors();
  Collector second({"--inbox", dir.file("inbox"), "--listen", "0", "--name", "south"});
  EXPECT_FALSE(second.wait_for_error(dir.file("inbox") + ": the inbox is served by the collector with pid " +
                                     std::to_string(first.pid()) + " (--name north)").empty())
      << second.errors();
  EXPECT_EQ(second.stop(), 4);
  EXPECT_EQ(first.stop(), 0);
  // Once the first has ended, the inbox can be had again.
  Collector third({"--inbox", dir.file("inbox"), "--listen", "0"});
  EXPECT_GT(third.port(), 0) << third.errors();
  EXPECT_EQ(third.stop(), 0);
}

}  // namespace
