// Device servers: a real ser2net serves a pseudo-terminal as its serial port
// over Telnet with Com Port Control. The collector dials it, sets the port to
// its rate (what ser2net applied is read back from the port's termios),
// records a dcterm run's SEND from behind it, sends the run its reply through
// it and survives a restart of ser2net; dcterm and dctool speak to it as
// their line.
#include <gtest/gtest.h>
#include <pty.h>
#include <termios.h>

#include <fstream>
#include <thread>

#include "collect/collect_test_support.h"
#include "language/assembler.h"

namespace {

using collect_test::Collector;
using transfer_test::ScratchDirectory;

constexpr const char* kSendThenReceive = R"(
        DATADEF
        FIELD   ALPHA, FORMAT_PAD|FORMAT_LEFT, 4
        INPUT   0, 1, KEYPAD, 1.1
        PUTDATA 1
        STOREDATA 1
        SEND    ""
        RECEIVE "ART"
        END
)";
constexpr const char* kSer2net = "/usr/sbin/ser2net";

bool ser2net_missing() { return access(kSer2net, X_OK) != 0; }
bool require_all() {
  const char* all = std::getenv("DCTERM_REQUIRE_ALL");
  return all != nullptr && std::string(all) == "1";
}
#define SKIP_WITHOUT_SER2NET()                                                       \
  do {                                                                               \
    if (ser2net_missing()) {                                                         \
      if (require_all()) FAIL() << kSer2net << " is not installed";                  \
      GTEST_SKIP() << kSer2net << " is not installed (package ser2net)";             \
    }                                                                                \
  } while (0)

int free_port() {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
  close(fd);
  return ntohs(address.sin_port);
}

bool listening(int port) {
  char local[32];
  std::snprintf(local, sizeof local, "0100007F:%04X 00000000:0000 0A", port);
  std::ifstream table("/proc/net/tcp");
  for (std::string line; std::getline(table, line);)
    if (line.find(local) != std::string::npos) return true;
  return false;
}

// ser2net in the foreground, serving device with RFC 2217 on 127.0.0.1:port.
class Ser2net {
 public:
  Ser2net(const ScratchDirectory& dir, int port, const std::string& device, const std::string& settings) {
    dir.write("ser2net.yaml", "connection: &c1\n  accepter: telnet(rfc2217),tcp,127.0.0.1," + std::to_string(port) +
                                  "\n  connector: serialdev," + device + "," + settings + ",local\n");
    child_ = transfer_test::start({kSer2net, "-n", "-c", dir.file("ser2net.yaml"), "-P", dir.file("ser2net.pid")});
    // Serving once the port listens; a probing connection would open the
    // device and keep it busy a while after it closed.
    for (int i = 0; i < 400; ++i) {
      if (listening(port)) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    ADD_FAILURE() << "ser2net does not serve port " << port;
  }
  ~Ser2net() { stop(); }
  void stop() {
    if (child_.pid <= 0) return;
    kill(child_.pid, SIGTERM);
    transfer_test::finish(child_);
    child_.pid = -1;
  }

 private:
  transfer_test::Child child_;
};

// The rate of a serial port's termios, waited for until it is want (at most 10 s).
speed_t rate_becomes(const std::string& device, speed_t want) {
  speed_t rate = 0;
  for (int i = 0; i < 400 && rate != want; ++i) {
    const int fd = open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    termios t{};
    if (fd >= 0 && tcgetattr(fd, &t) == 0) rate = cfgetospeed(&t);
    if (fd >= 0) close(fd);
    if (rate != want) std::this_thread::sleep_for(std::chrono::milliseconds(25));
  }
  return rate;
}

struct Terminal {
  ScratchDirectory disk;
  ScratchDirectory host;
  transfer_test::HeldFile held{disk, "DATA"};
  transfer_test::Child dcterm;
  std::string pty;
  explicit Terminal(const std::string& code) {
    const language::Assembly assembly = language::assemble(kSendThenReceive);
    EXPECT_TRUE(assembly.errors.empty());
    disk.write("MACRO", std::string(assembly.file.begin(), assembly.file.end()));
    host.write("script", "type " + code + "\nENTER\nENTER\n");
    dcterm = transfer_test::start({DCTERM_BINARY, "--disk", disk.path, "--script", host.file("script"), "--serial", "pty"});
    pty = transfer_test::announced_line(dcterm);
  }
};

TEST(CollectRfc2217, TheCollectorSetsTheRateRecordsASendAndSurvivesARestartOfTheServer) {
  SKIP_WITHOUT_SER2NET();
  ScratchDirectory dir;
  const int port = free_port();
  Terminal first("4711");
  ASSERT_FALSE(first.pty.empty()) << first.dcterm.stderr_text;
  auto server = std::make_unique<Ser2net>(dir, port, first.pty, "9600n81");
  const std::string target = "rfc2217://127.0.0.1:" + std::to_string(port);
  // The reply goes back through the server: its 0xFF bytes doubled on the way.
  const std::string articles = "4711;\xff\xff;\x81\r\n";
  dir.write("ART", articles);
  Collector collector({"--inbox", dir.file("inbox"), "--connect", target, "--baud", "19200", "--reply",
                       dir.file("ART")});
  EXPECT_FALSE(collector.wait_for_error(target + ": connected, its port set to 19200 baud 8N1").empty())
      << collector.errors();
  EXPECT_EQ(rate_becomes(first.pty, B19200), static_cast<speed_t>(B19200)) << "what ser2net applied";
  first.held.release();
  EXPECT_EQ(transfer_test::finish(first.dcterm), 0) << first.dcterm.stderr_text;
  ASSERT_TRUE(collector.wait_for_transfers(2)) << collector.errors();
  EXPECT_NE(collector.transfers()[0].find(target + ": 6 bytes, 1 line, checksum verified"), std::string::npos)
      << collector.transfers()[0];
  EXPECT_EQ(first.disk.read("ART"), articles);

  // ser2net goes away and comes back serving another terminal on the same port.
  server->stop();
  EXPECT_FALSE(collector.wait_for_error(target + ": the connection closed; dialling again").empty()) << collector.errors();
  EXPECT_FALSE(collector.wait_for_error(target + ": cannot connect (Connection refused); dialling again").empty())
      << collector.errors();
  Terminal second("0815");
  ASSERT_FALSE(second.pty.empty()) << second.dcterm.stderr_text;
  server = std::make_unique<Ser2net>(dir, port, second.pty, "9600n81");
  EXPECT_TRUE(collector.wait_for_errors(target + ": connected, its port set to 19200 baud 8N1", 2, 90000))
      << collector.errors();
  EXPECT_EQ(rate_becomes(second.pty, B19200), static_cast<speed_t>(B19200));
  second.held.release();
  EXPECT_EQ(transfer_test::finish(second.dcterm), 0) << second.dcterm.stderr_text;
  ASSERT_TRUE(collector.wait_for_transfers(4)) << collector.errors();  // each transfer and its reply
  EXPECT_EQ(second.disk.read("ART"), articles);
  EXPECT_EQ(collector.stop(), 0);
  EXPECT_TRUE(collector.wait_for_errors("Connection refused", 1));
  EXPECT_FALSE(collector.wait_for_errors("Connection refused", 2, 0)) << "each state is logged once: " << collector.errors();
  const auto rows = collect_test::sqlite_rows(dir.file("inbox/collect.sqlite"),
                                              "SELECT source, status FROM transfers ORDER BY id");
  EXPECT_EQ(rows, (collect_test::Rows{{target, "ok"}, {target, "ok"}}));
}

// A serial port of the test's own behind ser2net: its master end is the terminal.
struct Port {
  int master = -1;
  int slave = -1;
  std::string path;
  Port() {
    char name[64] = {};
    termios raw{};
    cfmakeraw(&raw);
    if (openpty(&master, &slave, name, &raw, nullptr) == 0) path = name;
  }
  ~Port() {
    close(master);
    close(slave);
  }
  // Read while ser2net's client is connected: it hangs the port up when the client goes.
  speed_t rate(speed_t want) const {
    speed_t rate = 0;
    for (int i = 0; i < 400 && rate != want; ++i) {
      termios t{};
      rate = tcgetattr(slave, &t) == 0 ? cfgetospeed(&t) : 0;
      if (rate != want) std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    return rate;
  }
  // Bytes from the master end until it holds count (at most 20 s).
  std::string read_bytes(size_t count) const {
    std::string got;
    for (int i = 0; i < 800 && got.size() < count; ++i) {
      pollfd p{master, POLLIN, 0};
      if (poll(&p, 1, 25) != 1) continue;
      char block[4096];
      const ssize_t n = read(master, block, sizeof block);
      if (n > 0) got.append(block, static_cast<size_t>(n));
    }
    return got;
  }
};

TEST(CollectRfc2217, DctoolSendsAndReceivesEveryByteThroughTheServerAtTheRateItSet) {
  SKIP_WITHOUT_SER2NET();
  ScratchDirectory dir;
  Port device;
  ASSERT_FALSE(device.path.empty());
  const int port = free_port();
  Ser2net server(dir, port, device.path, "4800n81");
  const std::string line = "rfc2217://127.0.0.1:" + std::to_string(port);
  // Every byte the line carries, 0xFF (Telnet's command byte) among them.
  std::string content;
  for (int b = 1; b < 256; ++b)
    if (b != 2) content += static_cast<char>(b);
  dir.write("all", content);
  transfer_test::Child send =
      transfer_test::start({DCTOOL_BINARY, "send", dir.file("all"), "--line", line, "--baud", "19200"});
  const std::string frame = host::wire_frame(content, true);
  EXPECT_EQ(device.read_bytes(frame.size()), frame);
  EXPECT_EQ(transfer_test::finish(send), 0) << send.stderr_text;

  transfer_test::Child receive =
      transfer_test::start({DCTOOL_BINARY, "receive", dir.file("got"), "--line", line, "--baud", "38400"});
  EXPECT_EQ(device.rate(B38400), static_cast<speed_t>(B38400));
  ASSERT_EQ(write(device.master, frame.data(), frame.size()), static_cast<ssize_t>(frame.size()));
  EXPECT_EQ(transfer_test::finish(receive), 0) << receive.stderr_text;
  EXPECT_EQ(dir.read("got"), content);
}

TEST(CollectRfc2217, DctermSendsAndReceivesThroughTheServerAndSetsItsPort) {
  SKIP_WITHOUT_SER2NET();
  ScratchDirectory dir;
  Port device;
  ASSERT_FALSE(device.path.empty());
  const int port = free_port();
  Ser2net server(dir, port, device.path, "4800n81");
  ScratchDirectory disk;
  const language::Assembly assembly = language::assemble(kSendThenReceive);
  disk.write("MACRO", std::string(assembly.file.begin(), assembly.file.end()));
  dir.write("script", "type 4711\nENTER\nENTER\n");
  ASSERT_TRUE(assembly.errors.empty());
  transfer_test::Child dcterm = transfer_test::start({DCTERM_BINARY, "--disk", disk.path, "--script",
                                                      dir.file("script"), "--serial",
                                                      "rfc2217://127.0.0.1:" + std::to_string(port)});
  const std::string frame = host::wire_frame("4711\r\n", true);
  EXPECT_EQ(device.read_bytes(frame.size()), frame);
  // RECEIVE waits at the terminal's transfer rate, 9600 until CONFIG sets another.
  EXPECT_EQ(device.rate(B9600), static_cast<speed_t>(B9600));
  const std::string articles = "0815;\xff\x81\r\n";
  const std::string reply = host::wire_frame(articles, true);
  ASSERT_EQ(write(device.master, reply.data(), reply.size()), static_cast<ssize_t>(reply.size()));
  EXPECT_EQ(transfer_test::finish(dcterm), 0) << dcterm.stderr_text;
  EXPECT_EQ(disk.read("ART"), articles);
}

}  // namespace
