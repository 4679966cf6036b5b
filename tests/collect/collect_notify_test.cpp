// The collector tells a real notification socket, as the service manager
// would read it, when it is ready, how it does, that it lives and that it stops.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>

#include "collect/collect_test_support.h"

namespace {

using collect_test::Collector;
using collect_test::Terminal;
using transfer_test::ScratchDirectory;

// A bound AF_UNIX datagram socket, as NOTIFY_SOCKET names it.
class NotifySocket {
 public:
  explicit NotifySocket(const std::string& name) : name_(name), fd_(socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0)) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, name.data(), std::min(name.size(), sizeof address.sun_path - 1));
    if (name[0] == '@') address.sun_path[0] = '\0';
    bound_ = bind(fd_, reinterpret_cast<sockaddr*>(&address),
                  static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + name.size())) == 0;
  }
  ~NotifySocket() { close(fd_); }
  bool bound() const { return bound_; }
  // Waits for a datagram holding text; every datagram read meanwhile is kept.
  std::string wait_for(const std::string& text, int timeout_ms = 20000) {
    for (int waited = 0; waited < timeout_ms; waited += 50) {
      for (const std::string& d : datagrams_)
        if (d.find(text) != std::string::npos) return d;
      pollfd p{fd_, POLLIN, 0};
      if (poll(&p, 1, 50) <= 0) continue;
      char block[4096];
      const ssize_t n = recv(fd_, block, sizeof block, 0);
      if (n > 0) datagrams_.emplace_back(block, static_cast<size_t>(n));
    }
    return "";
  }
  size_t count(const std::string& text) const {
    size_t n = 0;
    for (const std::string& d : datagrams_) n += d.find(text) != std::string::npos;
    return n;
  }

 private:
  std::string name_;
  int fd_;
  bool bound_ = false;
  std::vector<std::string> datagrams_;
};

TEST(CollectNotify, ReadyOnceItServesThenStatusWatchdogAndStopping) {
  ScratchDirectory dir;
  for (const std::string& name : {dir.file("notify"), "@dcterm-collect-notify-" + std::to_string(getpid())}) {
    NotifySocket manager(name);
    ASSERT_TRUE(manager.bound()) << name;
    collect_test::Launch launch;
    launch.environment = {"NOTIFY_SOCKET=" + name, "WATCHDOG_USEC=200000"};
    Collector collector({"--inbox", dir.file("inbox"), "--listen", "0"}, launch);
    const std::string ready = manager.wait_for("READY=1");
    ASSERT_FALSE(ready.empty()) << name << "\n" << collector.errors();
    EXPECT_NE(ready.find("STATUS=0 transfers"), std::string::npos) << ready;
    // Ready means the port is open already.
    const int port = collector.port();
    ASSERT_TRUE(Terminal(port).connected());
    {
      Terminal terminal(port);
      ASSERT_TRUE(terminal.send(collect_test::framed("one\r\n")));
    }
    ASSERT_TRUE(collector.wait_for_transfers(1));
    const std::string status = manager.wait_for("STATUS=1 transfers (0 rejected, 0 not kept) from 1 sources");
    EXPECT_FALSE(status.empty()) << collector.errors();
    EXPECT_FALSE(manager.wait_for("WATCHDOG=1").empty());
    ASSERT_EQ(collector.stop(), 0);
    EXPECT_FALSE(manager.wait_for("STOPPING=1", 2000).empty());
    EXPECT_GE(manager.count("WATCHDOG=1"), 1u);
  }
}

TEST(CollectNotify, AWatchdogMeantForAnotherProcessIsNotFed) {
  ScratchDirectory dir;
  NotifySocket manager(dir.file("notify"));
  ASSERT_TRUE(manager.bound());
  collect_test::Launch launch;
  launch.environment = {"NOTIFY_SOCKET=" + dir.file("notify"), "WATCHDOG_USEC=100000", "WATCHDOG_PID=1"};
  Collector collector({"--inbox", dir.file("inbox"), "--listen", "0"}, launch);
  ASSERT_FALSE(manager.wait_for("READY=1").empty()) << collector.errors();
  {
    Terminal terminal(collector.port());
    ASSERT_TRUE(terminal.send(collect_test::framed("one\r\n")));
  }
  // A status line after the transfer comes at a beat that would have fed the watchdog.
  ASSERT_FALSE(manager.wait_for("STATUS=1 transfers").empty()) << collector.errors();
  ASSERT_EQ(collector.stop(), 0);
  ASSERT_FALSE(manager.wait_for("STOPPING=1").empty());
  EXPECT_EQ(manager.count("WATCHDOG=1"), 0u);
}

}  // namespace
