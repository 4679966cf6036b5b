// The collector dials a device server's raw TCP port: the target (or the
// site's name for it) is the source; a server that goes away and comes back
// on the same port is dialled again, each state logged once.
#include <gtest/gtest.h>

#include "collect/collect_test_support.h"

namespace {

using collect_test::Collector;
using collect_test::Rows;
using transfer_test::ScratchDirectory;

// A listening socket on 127.0.0.1 (port 0: any), standing for a device server's port.
class PortServer {
 public:
  // Leaves port_ at 0 when bind or listen fails, which the test rules out through port().
  // SOCK_CLOEXEC keeps the socket out of programs the test process executes, so closing it here
  // really closes the port.
  explicit PortServer(int port = 0) : fd_(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    const int on = 1;
    // Needed for the second server: the first one closed its accepted connection itself, and such
    // a connection can linger in TIME_WAIT and make bind refuse the same port.
    setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(fd_, 4) != 0) return;
    // With port 0 the kernel picks the port at bind, so the number is read back from the socket.
    getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &size);
    port_ = ntohs(address.sin_port);
  }
  ~PortServer() {
    // With no connection accepted client_ is still -1, and close merely fails with EBADF.
    close(client_);
    close(fd_);
  }
  int port() const { return port_; }
  // Waits (at most 30 s) for the collector's connection.
  bool accept_one() {
    pollfd p{fd_, POLLIN, 0};
    // accept4 alone would block for good if the collector never dialled; the poll turns that into
    // a false result.
    if (poll(&p, 1, 30000) != 1) return false;
    client_ = accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
    return client_ >= 0;
  }
  // Needs accept_one() to have succeeded first. A short write counts as failure.
  bool send(const std::string& bytes) {
    return write(client_, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
  }

 private:
  int fd_;
  int client_ = -1;
  int port_ = 0;
};

TEST(CollectConnect, ARawPortIsDialledItsTransfersRecordedAndItIsDialledAgainWhenItComesBack) {
  ScratchDirectory dir;
  auto server = std::make_unique<PortServer>();
  const int port = server->port();
  ASSERT_GT(port, 0);
  const std::string target = "127.0.0.1:" + std::to_string(port);
  dir.write("sources", target + " gate\n");
  Collector collector({"--inbox", dir.file("inbox"), "--connect", target, "--sources", dir.file("sources")});
  ASSERT_TRUE(server->accept_one());
  EXPECT_FALSE(collector.wait_for_error(target + ": connected").empty()) << collector.errors();
  ASSERT_TRUE(server->send(collect_test::framed("A;1\r\n")));
  ASSERT_TRUE(collector.wait_for_transfers(1)) << collector.errors();

  // Closes the connection and the listening socket together, so the collector first sees its
  // connection end and then has its next dial refused.
  server.reset();
  EXPECT_FALSE(collector.wait_for_error(target + ": the connection closed; dialling again").empty())
      << collector.errors();
  EXPECT_FALSE(collector.wait_for_error(target + ": cannot connect (Connection refused); dialling again in pauses "
                                                 "growing to 60 s").empty()) << collector.errors();
  // The port has to be the old one, since the collector dials only the target it was started with.
  server = std::make_unique<PortServer>(port);
  ASSERT_EQ(server->port(), port);
  ASSERT_TRUE(server->accept_one()) << collector.errors();
  ASSERT_TRUE(server->send(collect_test::framed("B;2\r\n")));
  ASSERT_TRUE(collector.wait_for_transfers(2)) << collector.errors();
  EXPECT_EQ(collector.stop(), 0);
  EXPECT_TRUE(collector.wait_for_errors(target + ": connected", 2, 0));
  // Several dials may have been refused during the outage, but a second such message would mean
  // that each attempt is logged.
  EXPECT_FALSE(collector.wait_for_errors("Connection refused", 2, 0)) << "each state is logged once: "
                                                                       << collector.errors();
  EXPECT_EQ(collect_test::sqlite_rows(dir.file("inbox/collect.sqlite"), "SELECT source, status FROM transfers"),
            (Rows{{"gate", "ok"}, {"gate", "ok"}}));
}

}  // namespace
