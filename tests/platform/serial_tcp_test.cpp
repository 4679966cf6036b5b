// The TCP line against a real listener on loopback: bytes both ways, and a
// connection that the peer closed taken up again at the next configuration.
#include "platform/serial_tcp.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

#include "support/loopback_listener.h"

namespace {

using Listener = LoopbackListener;

// Returns early with fewer bytes than asked after five silent seconds, at end of stream or on an
// error, so a lost byte shows as a failed comparison rather than a hang. It may also return more
// than count, since each read takes up to a whole block; surplus bytes therefore fail the
// comparison too.
std::string read_bytes(int fd, size_t count) {
  std::string bytes;
  char block[256];
  while (bytes.size() < count) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 5000) != 1) break;
    const ssize_t n = read(fd, block, sizeof block);
    if (n <= 0) break;
    bytes.append(block, static_cast<size_t>(n));
  }
  return bytes;
}

void put(TcpLine& line, const std::string& text) {
  for (const char c : text) line.put(static_cast<uint8_t>(c));
  line.flush();
}

TEST(TcpLine, NamesAreTcpPrefixedAddresses) {
  EXPECT_EQ(tcp_line_address("tcp:127.0.0.1:4001"), "127.0.0.1:4001");
  EXPECT_EQ(tcp_line_address("/dev/ttyUSB0"), std::nullopt);
  EXPECT_EQ(tcp_line_address("pty"), std::nullopt);
}

TEST(TcpLine, RefusesAddressesItCannotConnectTo) {
  std::string error;
  for (const char* address : {"nohost", "127.0.0.1:99999", "example.org:80", "127.0.0.1:x"}) {
    EXPECT_EQ(TcpLine::open(address, error), nullptr) << address;
    EXPECT_NE(error.find(address), std::string::npos) << error;
  }
  // A listener that is opened and closed again yields a well-formed loopback address where nobody
  // listens, so the failure comes from connecting and not from parsing.
  Listener closed;
  const std::string address = closed.address();
  close(closed.fd);
  // The number of a closed descriptor may be given out again, so the listener must not keep it.
  closed.fd = -1;
  EXPECT_EQ(TcpLine::open(address, error), nullptr);
  EXPECT_NE(error.find("cannot connect"), std::string::npos) << error;
}

TEST(TcpLine, CarriesBytesBothWays) {
  Listener host;
  std::string error;
  std::unique_ptr<TcpLine> line = TcpLine::open(host.address(), error);
  ASSERT_NE(line, nullptr) << error;
  const int peer = host.accept_one();
  put(*line, "AB\r\n");
  EXPECT_EQ(read_bytes(peer, 4), "AB\r\n");
  ASSERT_EQ(write(peer, "xy", 2), 2);
  uint8_t byte = 0;
  std::string got;
  // get() returns false while no byte is there, so it is asked repeatedly; the limit of 1000 tries
  // ends the loop if a byte never comes.
  for (int tries = 0; got.size() < 2 && tries < 1000; ++tries)
    if (line->get(byte)) got += static_cast<char>(byte);
  EXPECT_EQ(got, "xy");
  close(peer);
}

TEST(TcpLine, ConnectsAgainAtTheNextConfigurationWhenThePeerClosed) {
  Listener host;
  std::string error;
  std::unique_ptr<TcpLine> line = TcpLine::open(host.address(), error);
  ASSERT_NE(line, nullptr) << error;
  close(host.accept_one());
  uint8_t byte = 0;
  EXPECT_FALSE(line->get(byte));
  EXPECT_TRUE(line->peer_closed());
  // The listener is still open here, so this configuration can reach it and the new connection
  // waits for the second accept_one().
  line->configure(0x91);
  const int second = host.accept_one();
  ASSERT_GE(second, 0);
  EXPECT_FALSE(line->peer_closed());
  put(*line, "again");
  EXPECT_EQ(read_bytes(second, 5), "again");
  close(second);
}

// The peer went away and does not come back: what the program sends is
// dropped and counted, never taken as sent into the closed connection.
TEST(TcpLine, BytesSentAfterThePeerWentAwayForGoodAreDroppedNotSent) {
  std::string error;
  std::unique_ptr<TcpLine> line;
  {
    // The inner scope ends the listener before configure() runs, leaving nothing to connect to,
    // while the line lives on outside it.
    Listener host;
    line = TcpLine::open(host.address(), error);
    ASSERT_NE(line, nullptr) << error;
    close(host.accept_one());
  }
  line->configure(0x91);
  put(*line, std::string(28, 'x'));
  EXPECT_EQ(line->dropped(), 28u);
}

}  // namespace
