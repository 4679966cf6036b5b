// The collector's HTTP port: /metrics scraped and checked by promtool, the
// status page's JSON with what a terminal sent, and what it refuses.
#include <gtest/gtest.h>

#include <cstdio>
#include <nlohmann/json.hpp>
#include <regex>

#include "collect/collect_test_support.h"
#include "collect/json_text.h"

namespace {

using collect_test::Collector;
using collect_test::Terminal;
using transfer_test::ScratchDirectory;

// A default Answer means that no HTTP came back: status stays 0 when the connection or the send
// fails, or when the reply does not begin with an HTTP/1.1 status line. The refusal cases below
// rely on that 0.
struct Answer {
  int status = 0;
  std::string head;
  std::string body;
};

// One request on a connection of its own, read until the server closes it.
Answer request(int port, const std::string& text) {
  Answer answer;
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // A short send counts as a failure and leaves the Answer empty. MSG_NOSIGNAL turns a write to a
  // closed connection into an error, where SIGPIPE would end the whole test program.
  if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
      send(fd, text.data(), text.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(text.size())) {
    std::string all;
    char block[65536];
    // The loop ends when recv returns 0 for a close or a negative value for an error, so what came
    // before a reset is still looked at. A request that lets the server keep the connection open
    // would block here.
    for (ssize_t n; (n = recv(fd, block, sizeof block, 0)) > 0;) all.append(block, static_cast<size_t>(n));
    const size_t end = all.find("\r\n\r\n");
    // Without a blank line end is npos, so substr takes the whole text as the head and the body
    // stays empty.
    answer.head = all.substr(0, end);
    if (end != std::string::npos) answer.body = all.substr(end + 4);
    // The prefix is 9 characters long and atoi stops at the space after the number: "HTTP/1.1 404
    // Not Found" gives 404.
    if (all.rfind("HTTP/1.1 ", 0) == 0) answer.status = std::atoi(all.c_str() + 9);
  }
  close(fd);
  return answer;
}

// The Connection: close header is what ends the read loop in request().
Answer get(int port, const std::string& path) {
  return request(port, "GET " + path + " HTTP/1.1\r\nHost: localhost\r\nConnection: close\r\n\r\n");
}

// The tests ask for port 0, so the real port is known only from the log. It is the number after
// the line's last colon; a line without a colon, such as an empty one, gives 0.
int http_port(Collector& collector) {
  const std::string line = collector.wait_for_error("status page on http://127.0.0.1:");
  const size_t colon = line.rfind(':');
  return colon == std::string::npos ? 0 : std::atoi(line.c_str() + colon + 1);
}

// The value of one sample of the text, or -1.
double sample(const std::string& metrics, const std::string& name_and_labels) {
  // Only lines ended by a newline are looked at, so a last sample without one counts as missing.
  for (size_t at = 0, end; (end = metrics.find('\n', at)) != std::string::npos; at = end + 1) {
    const std::string line = metrics.substr(at, end - at);
    // The added space makes the name and labels match as a whole: a bare name does not match the
    // same name followed by labels, and HELP and TYPE lines begin with # and never match.
    if (line.rfind(name_and_labels + " ", 0) == 0) return std::atof(line.c_str() + name_and_labels.size() + 1);
  }
  return -1;
}

// What promtool says of the text; nothing when promtool is missing.
std::optional<std::pair<int, std::string>> promtool_check(const ScratchDirectory& dir, const std::string& text) {
  if (std::system("command -v promtool >/dev/null 2>&1") != 0) return std::nullopt;
  dir.write("metrics.txt", text);
  // The redirection puts promtool's complaints into the same pipe as its output, so the caller can
  // demand that the text is empty.
  const std::string command = "promtool check metrics < '" + dir.file("metrics.txt") + "' 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  std::string said;
  char block[4096];
  for (size_t n; (n = fread(block, 1, sizeof block, pipe)) > 0;) said.append(block, n);
  // pclose gives a wait status, not an exit code. A promtool ended by a signal becomes -1, which
  // the caller's comparison with 0 rejects.
  const int status = pclose(pipe);
  return std::make_pair(WIFEXITED(status) ? WEXITSTATUS(status) : -1, said);
}

// A hostile trailer: markup, a control byte and bytes that are no UTF-8.
const std::string kHostileTrailer = "<img src=x onerror=alert(1)>\x01\xff\xfe\"\\";

// Fourteen transfers go out on one connection: two equal good ones and twelve with a wrong
// trailer. Twelve are logged one by one, as 1 ok, 1 duplicate and 10 checksum failures, and the
// last 2 are held back by the rate limit and only counted.
TEST(CollectHttp, MetricsCountWhatHappenedAndPassPromtool) {
  ScratchDirectory dir;
  Collector collector({"--inbox", dir.file("inbox"), "--listen", "0", "--http", "0"});
  const int port = collector.port();
  const int http = http_port(collector);
  ASSERT_GT(http, 0) << collector.errors();
  // Each of these contents has 7 bytes and 2 lines, the numbers the byte and line totals below are
  // made of.
  std::string bytes = collect_test::framed("AB\r\nC\r\n") + collect_test::framed("AB\r\nC\r\n");
  // The content is the 3 bytes of x, CR and LF; the trailer stands between two 0x02 bytes and is
  // no checksum, so the transfer is rejected.
  for (int i = 0; i < 12; ++i) bytes += "x\r\n\x02" + kHostileTrailer + "\x02";
  {
    Terminal terminal(port);
    ASSERT_TRUE(terminal.send(bytes));
    ASSERT_TRUE(collector.wait_for_transfers(12)) << collector.errors();
    ASSERT_FALSE(collector.wait_for_error("more are counted").empty());
    // This scrape has to happen while the terminal is still in scope, because leaving the block
    // closes its connection and the gauge falls back to 0.
    const Answer open = get(http, "/metrics");
    EXPECT_EQ(sample(open.body, "dctool_collect_open_connections"), 1) << open.body;
  }
  // The collector notices the close in its own time. Without this wait the next scrape could still
  // count one open connection.
  collector.wait_for_error(": disconnected");
  const Answer answer = get(http, "/metrics");
  ASSERT_EQ(answer.status, 200) << answer.head;
  EXPECT_NE(answer.head.find("Content-Type: text/plain; version=0.0.4"), std::string::npos) << answer.head;
  const std::string& m = answer.body;
  const std::string source = collector.transfers()[0].substr(9, collector.transfers()[0].find(": ", 9) - 9);
  // The brace stays open so that an entry below can either add a status label or close the set.
  const std::string labels = "{source=\"" + source + "\"";
  struct Expected {
    std::string sample;
    double value;
  };
  // Received bytes are 7 + 7 + 10 * 3 = 44: the duplicate and the rejected transfers count, the
  // two held ones do not. Lines are 2, since the duplicate adds none. A sample that is absent
  // reads as -1, so the expected zeros also prove that those samples are written out.
  for (const Expected& e : std::vector<Expected>{
           {"dctool_collect_transfers_total" + labels + ",status=\"ok\"}", 1},
           {"dctool_collect_transfers_total" + labels + ",status=\"duplicate\"}", 1},
           {"dctool_collect_transfers_total" + labels + ",status=\"checksum\"}", 10},
           {"dctool_collect_transfers_total" + labels + ",status=\"incomplete\"}", 0},
           {"dctool_collect_received_bytes_total" + labels + "}", 7 + 7 + 10 * 3},
           {"dctool_collect_lines_total" + labels + "}", 2},
           {"dctool_collect_rejected_transfers_total" + labels + "}", 10},
           {"dctool_collect_rate_held_transfers_total" + labels + "}", 2},
           {"dctool_collect_replies_total", 0},
           {"dctool_collect_database_errors_total", 0},
           {"dctool_collect_database_up", 1},
           {"dctool_collect_open_connections", 0},
           {"dctool_collect_build_info{version=\"0.1.0\"}", 1}})
    EXPECT_EQ(sample(m, e.sample), e.value) << e.sample << "\n" << m;
  // 1.7e9 seconds after 1970 falls in November 2023, so a zero, a missing sample or a time since
  // start fails here.
  EXPECT_GT(sample(m, "dctool_collect_last_transfer_timestamp_seconds" + labels + "}"), 1.7e9) << m;
  const auto checked = promtool_check(dir, m);
  // The samples are already checked by now; only the format check depends on promtool. With
  // DCTERM_REQUIRE_ALL set, a missing tool fails the test where it would otherwise skip.
  if (!checked) {
    if (std::getenv("DCTERM_REQUIRE_ALL") != nullptr) FAIL() << "promtool is not installed";
    GTEST_SKIP() << "promtool is not installed (Debian's prometheus)";
  }
  EXPECT_EQ(checked->first, 0) << checked->second;
  EXPECT_EQ(checked->second, "") << "promtool's lint found something";
  EXPECT_EQ(collector.stop(), 0);
}

TEST(CollectHttp, TheStatusJsonCarriesEveryByteOfALineEscaped) {
  ScratchDirectory dir;
  Collector collector({"--inbox", dir.file("inbox"), "--listen", "0", "--http", "127.0.0.1:0"});
  const int port = collector.port();
  const int http = http_port(collector);
  {
    Terminal terminal(port);
    ASSERT_TRUE(terminal.send("x\r\n\x02" + kHostileTrailer + "\x02"));
    ASSERT_TRUE(collector.wait_for_transfers(1)) << collector.errors();
  }
  const Answer answer = get(http, "/status.json");
  ASSERT_EQ(answer.status, 200);
  // The raw body is searched before parsing, since the parser would turn the escapes back into
  // these very bytes.
  for (const char* raw : {"<", "\x01", "\xff"}) EXPECT_EQ(answer.body.find(raw), std::string::npos) << answer.body;
  const nlohmann::json status = nlohmann::json::parse(answer.body);
  ASSERT_EQ(status["rejected"].size(), 1u);
  // After parsing, the control byte is back as it was sent, while 0xff and 0xfe have each become
  // U+FFFD, the bytes ef bf bd. The sum 120 is the letter x alone, so CR and LF are not part of
  // it.
  EXPECT_EQ(status["rejected"][0]["reason"],
            "the trailer says '<img src=x onerror=alert(1)>\x01\xef\xbf\xbd\xef\xbf\xbd\"\\', the content sums to 120");
  EXPECT_EQ(status["sources"][0]["rejected"], 1);
  EXPECT_EQ(status["database"]["state"], "ok");
  EXPECT_EQ(collector.stop(), 0);
}

// A status of 0 in the table means the connection ended without an HTTP/1.1 answer. An empty
// header is found in any head, so those cases check the status alone.
TEST(CollectHttp, WhatIsNoPageOrNoReadIsRefused) {
  ScratchDirectory dir;
  Collector collector({"--inbox", dir.file("inbox"), "--listen", "0", "--http", "0"});
  const int http = http_port(collector);
  struct Case {
    const char* name;
    std::string request;
    int status;
    const char* header;
  };
  // The last two requests do not ask for a close, so request() returns only because the server
  // ends the connection itself.
  const std::vector<Case> cases = {
      {"the page", "GET / HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n", 200, "Content-Security-Policy: default-src 'none'"},
      {"its script", "GET /status.js HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n", 200, "text/javascript"},
      {"no such page", "GET /etc/passwd HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n", 404, ""},
      {"a write", "POST /metrics HTTP/1.1\r\nHost: x\r\nContent-Length: 0\r\nConnection: close\r\n\r\n", 405, "Allow: GET, HEAD"},
      {"a head", "HEAD /metrics HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n", 200, "Content-Length: "},
      {"a header past the limit", "GET / HTTP/1.1\r\nX: " + std::string(20000, 'a') + "\r\n\r\n", 0, ""},
      {"no HTTP", "\x16\x03\x01 hello\r\n\r\n", 0, ""},
  };
  for (const Case& c : cases) {
    const Answer answer = request(http, c.request);
    EXPECT_EQ(answer.status, c.status) << c.name << "\n" << answer.head;
    EXPECT_NE(answer.head.find(c.header), std::string::npos) << c.name << "\n" << answer.head;
    // A HEAD answer announces a Content-Length, checked above through the header, but must not
    // send the body.
    if (std::string(c.name) == "a head") {
      EXPECT_EQ(answer.body, "") << c.name;
    }
  }
  EXPECT_EQ(get(http, "/metrics").status, 200) << "the port serves on after what it refused";
  EXPECT_EQ(collector.stop(), 0);
}

TEST(CollectHttp, JsonStringsEscapeControlsMarkupAndBytesThatAreNoUtf8) {
  struct Case {
    std::string bytes;
    std::string json;
  };
  // The string with a zero byte needs its length given, or it would end at that byte. Valid
  // sequences of two, three and four bytes pass unchanged, while bad ones give one U+FFFD for each
  // byte: c0 af ed a0 80 makes five. U+2028 and U+2029 are valid but escaped, as older JavaScript
  // takes them for line ends.
  for (const Case& c : std::vector<Case>{
           {"plain", "\"plain\""},
           {"\"\\", "\"\\\"\\\\\""},
           {std::string("\x00\x1f\x7f", 3), "\"\\u0000\\u001f\\u007f\""},
           {"</script>&", "\"\\u003c/script\\u003e\\u0026\""},
           {"\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80", "\"\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80\""},
           {"\xff\xc3", "\"\\ufffd\\ufffd\""},
           {"\xc0\xaf\xed\xa0\x80", "\"\\ufffd\\ufffd\\ufffd\\ufffd\\ufffd\""},  // overlong, surrogate
           {"\xe2\x80\xa8\xe2\x80\xa9", "\"\\u2028\\u2029\""},
       })
    EXPECT_EQ(collect::json_string(c.bytes), c.json);
}

}  // namespace

namespace {

// The server object is built on the first call and lives until the program ends.
collect_test::PostgresServer& postgres_server() {
  static collect_test::PostgresServer server;
  return server;
}

// The order matters: the collector starts with a working database, the server stops, a transfer
// arrives, the failure is read from all three places, and then the server returns and the same
// transfer must be recorded.
TEST(CollectHttp, ADatabaseOutageShowsInTheMetricsTheJsonAndTheJournal) {
  collect_test::PostgresServer& server = postgres_server();
  if (!server.installed()) {
    if (std::getenv("DCTERM_REQUIRE_ALL") != nullptr) FAIL() << "the PostgreSQL server programs are not installed";
    GTEST_SKIP() << "the PostgreSQL server programs are not installed";
  }
  ASSERT_TRUE(server.running());
  ScratchDirectory dir;
  const std::string url = server.new_database("collect_http_outage");
  // The last Launch value makes the log carry journal priorities, which the "<3>" check below
  // needs.
  Collector collector({"--inbox", dir.file("inbox"), "--db", url, "--listen", "0", "--http", "0"},
                      collect_test::Launch{0, {}, true});
  const int port = collector.port();
  const int http = http_port(collector);
  ASSERT_TRUE(server.stop());
  {
    Terminal terminal(port);
    ASSERT_TRUE(terminal.send(collect_test::framed("during\r\n")));
  }
  // Waiting for this line ensures that the failed attempt has happened before the metrics and the
  // JSON are read.
  const std::string failed = collector.wait_for_error("but not recorded");
  EXPECT_EQ(failed.rfind("<3>collect: ", 0), 0u) << failed;
  const std::string down = get(http, "/metrics").body;
  EXPECT_EQ(sample(down, "dctool_collect_database_up"), 0) << down;
  // The count has only a lower bound, because further attempts may fail while the test is reading.
  EXPECT_GE(sample(down, "dctool_collect_database_errors_total"), 1) << down;
  const nlohmann::json status = nlohmann::json::parse(get(http, "/status.json").body);
  EXPECT_EQ(status["database"]["state"], "failing");
  EXPECT_FALSE(status["database"]["error"].get<std::string>().empty());
  ASSERT_TRUE(server.start());
  // The terminal is gone and sends nothing again, so this transfer can only come from what the
  // collector kept during the outage.
  ASSERT_TRUE(collector.wait_for_transfers(1)) << collector.errors();
  const std::string up = get(http, "/metrics").body;
  EXPECT_EQ(sample(up, "dctool_collect_database_up"), 1) << up;
  EXPECT_GE(sample(up, "dctool_collect_database_retries_total"), 1) << up;
  EXPECT_EQ(collector.stop(), 0);
}

}  // namespace
