// The debug port serves only its own user: the owner of a client's socket is
// read from rows of the kernel's socket tables (as a little-endian kernel
// writes them), and a real loopback connection is judged by the real tables.
#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <bit>
#include <sstream>
#include <string>

#include "sim/dap/dap_server.h"
#include "sim/dap/peer_check.h"

namespace {

// Checks how the owner of a debug connection is found, first on fixed table rows and then on live
// sockets. The table tests hand text to parse_tcp_table_row and socket_owner; the rows share the
// ports 40312 for the client and 4711 for dcterm. The connection tests open a listener, connect to
// it from this same process and give the accepted socket to check_peer, so the client's real uid
// is the process's own effective uid. Refusals are brought about by changing the expected uid or
// the paths of the tables, not the connection.
TcpEndpoint endpoint(std::array<uint8_t, 16> address, uint16_t port) { return TcpEndpoint{address, port}; }
// IPv4 addresses are held in the mapped form ::ffff:a.b.c.d, so an endpoint compares equal whether
// its row came from the IPv4 or the IPv6 table.
constexpr std::array<uint8_t, 16> kLoopback4 = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff, 127, 0, 0, 1};
constexpr std::array<uint8_t, 16> kLoopback6 = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
constexpr std::array<uint8_t, 16> kAny4 = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff, 0, 0, 0, 0};

// In the rows below these ports are plain hex: 40312 is 9D78 and 4711 is 1267.
const TcpEndpoint kClient = endpoint(kLoopback4, 40312);
const TcpEndpoint kPortOfDcterm = endpoint(kLoopback4, 4711);

constexpr const char* kHeading =
    "  sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid  timeout inode";
constexpr const char* kListening =
    "   0: 0100007F:1267 00000000:0000 0A 00000000:00000000 00:00000000 00000000     0        0 5238 1 "
    "000000004662923b 100 0 0 10 0";
// The same connection seen from the other end, with local and remote swapped. Its uid 0 differs
// from the client's 1000, so taking the wrong end shows in the result.
constexpr const char* kDctermsEnd =
    "   1: 0100007F:1267 0100007F:9D78 01 00000000:00000000 00:00000000 00000000     0        0 48214 1 "
    "0000000000000000 20 4 30 10 -1";
constexpr const char* kClientsEnd =
    "   2: 0100007F:9D78 0100007F:1267 01 00000000:00000000 00:00000000 00000000  1000        0 48213 1 "
    "0000000000000000 20 4 30 10 -1";
// The endpoints are those of kClientsEnd, but in state 06, TIME_WAIT, where uid and inode read 0
// whoever owned the socket.
constexpr const char* kClientsEndInTimeWait =
    "   3: 0100007F:9D78 0100007F:1267 06 00000000:00000000 03:00001609 00000000     0        0 0 3 "
    "0000000050031e78";
// An IPv6 address is four words, each swapped by itself: FFFF0000 stands for the bytes 00 00 FF
// FF, and 0100007F for 127.0.0.1.
constexpr const char* kMappedClientsEnd =
    "   0: 0000000000000000FFFF00000100007F:9D78 0000000000000000FFFF00000100007F:1267 01 "
    "00000000:00000000 00:00000000 00000000  1001        0 48300 1 0000000000000000 20 4 30 10 -1";
// The last word 01000000 stands for the bytes 00 00 00 01, which makes the address ::1.
constexpr const char* kIpv6Row =
    "   1: 00000000000000000000000001000000:9D78 00000000000000000000000001000000:1267 01 "
    "00000000:00000000 00:00000000 00000000  1002        0 48301 1 0000000000000000 20 4 30 10 -1";

class PeerCheckTable : public testing::Test {
 protected:
  void SetUp() override {
    // A skip in SetUp keeps the test's body from running; on a big-endian host the swapped words
    // above would parse to other addresses.
    if constexpr (std::endian::native != std::endian::little) GTEST_SKIP() << "the rows are a little-endian kernel's";
  }
};

TEST_F(PeerCheckTable, RowsOfBothTablesGiveEndpointsStateUidAndInode) {
  struct Case {
    const char* row;
    TcpEndpoint local, remote;
    uint8_t state;
    uint32_t uid;
    uint64_t inode;
  };
  const Case cases[] = {
      {kListening, kPortOfDcterm, endpoint(kAny4, 0), 0x0A, 0, 5238},
      {kClientsEnd, kClient, kPortOfDcterm, 0x01, 1000, 48213},
      {kMappedClientsEnd, kClient, kPortOfDcterm, 0x01, 1001, 48300},
      {kIpv6Row, endpoint(kLoopback6, 40312), endpoint(kLoopback6, 4711), 0x01, 1002, 48301},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.row);
    const std::optional<TcpTableRow> row = parse_tcp_table_row(c.row);
    ASSERT_TRUE(row.has_value());
    EXPECT_EQ(row->local, c.local);
    EXPECT_EQ(row->remote, c.remote);
    EXPECT_EQ(row->state, c.state);
    EXPECT_EQ(row->uid, c.uid);
    EXPECT_EQ(row->inode, c.inode);
  }
}

TEST_F(PeerCheckTable, LinesOfAnotherFormAreNoRows) {
  // Apart from the heading, the empty line and the short one, each line spoils a single field: a G
  // among the hex digits, an address of 12 digits, a port of five, a negative uid, a uid beyond 32
  // bits, and a row number without its colon.
  const char* lines[] = {
      kHeading,
      "",
      "   2: 0100007F:9D78 0100007F:1267 01 00000000:00000000 00:00000000 00000000  1000",  // cut short
      "   2: 0100007G:9D78 0100007F:1267 01 00000000:00000000 00:00000000 00000000  1000 0 48213",
      "   2: 00000100007F:9D78 0100007F:1267 01 00000000:00000000 00:00000000 00000000  1000 0 48213",
      "   2: 0100007F:19D78 0100007F:1267 01 00000000:00000000 00:00000000 00000000  1000 0 48213",
      "   2: 0100007F:9D78 0100007F:1267 01 00000000:00000000 00:00000000 00000000  -1 0 48213",
      "   2: 0100007F:9D78 0100007F:1267 01 00000000:00000000 00:00000000 00000000  99999999999 0 48213",
      "   2 0100007F:9D78 0100007F:1267 01 00000000:00000000 00:00000000 00000000  1000 0 48213",
  };
  for (const char* line : lines) EXPECT_FALSE(parse_tcp_table_row(line).has_value()) << line;
  // The leading fields are those of a good row, yet 600 blanks and an x after them must make it no
  // row.
  EXPECT_FALSE(parse_tcp_table_row(std::string(kClientsEnd) + std::string(600, ' ') + "x").has_value());
}

TEST_F(PeerCheckTable, TheOwnerIsTheClientsEndNotDcterms) {
  // The TIME_WAIT row stands before the live one, so the search must go on past a row whose
  // endpoints already match.
  std::istringstream table(std::string(kHeading) + "\n" + kListening + "\n" + kDctermsEnd + "\n" +
                           kClientsEndInTimeWait + "\n" + kClientsEnd + "\n");
  EXPECT_EQ(socket_owner(table, kClient, kPortOfDcterm), 1000u);
}

TEST_F(PeerCheckTable, ATimeWaitRowOrDctermsOwnEndTellsNoOwner) {
  std::istringstream table(std::string(kHeading) + "\n" + kListening + "\n" + kDctermsEnd + "\n" +
                           kClientsEndInTimeWait + "\n");
  EXPECT_FALSE(socket_owner(table, kClient, kPortOfDcterm).has_value());
}

TEST_F(PeerCheckTable, ADualStackClientIsFoundInTheIpv6Table) {
  // Both rows have the same ports, so only the address tells them apart: 1001 is the mapped
  // client, 1002 the one on ::1. There is no heading, so the first line must be read as a row too.
  std::istringstream table(std::string(kMappedClientsEnd) + "\n" + kIpv6Row + "\n");
  EXPECT_EQ(socket_owner(table, kClient, kPortOfDcterm), 1001u);
}

// A real connection on loopback, judged by the kernel's own tables.
class PeerCheckConnection : public testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    // port_ goes in as 0 and the tests connect to port_ afterwards, so this call has to leave the
    // chosen port in it.
    listener_ = listen_for_debugger(port_, error);
    ASSERT_GE(listener_, 0) << error;
  }
  void TearDown() override {
    // A descriptor still at -1 was never opened, so this also cleans up after a test that stopped
    // half way.
    for (int fd : {served_, client_, listener_})
      if (fd >= 0) close(fd);
  }
  // Connects an IPv4 client to the listener and accepts it.
  void connect_ipv4() {
    client_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port_);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // A failed ASSERT leaves only this helper, not the calling test; served_ is then still -1.
    ASSERT_EQ(connect(client_, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    socklen_t length = sizeof address;
    // Replaces the listener's address with the client's own, whose port the kernel chose on
    // connect. The refusal messages must name that port.
    getsockname(client_, reinterpret_cast<sockaddr*>(&address), &length);
    client_name_ = "127.0.0.1:" + std::to_string(ntohs(address.sin_port));
    // One thread can do both ends, because the kernel completes the connection in the listener's
    // queue before accept is called.
    served_ = accept(listener_, nullptr, nullptr);
    ASSERT_GE(served_, 0);
  }
  uint16_t port_ = 0;
  int listener_ = -1, client_ = -1, served_ = -1;
  std::string client_name_;
};

TEST_F(PeerCheckConnection, AClientOfTheSameUserIsAccepted) {
  connect_ipv4();
  EXPECT_TRUE(check_peer(served_, geteuid()).accepted);
}

// Its socket is in the IPv6 table, under ::ffff:127.0.0.1.
TEST_F(PeerCheckConnection, ADualStackClientOfTheSameUserIsAccepted) {
  client_ = socket(AF_INET6, SOCK_STREAM, 0);
  if (client_ < 0) GTEST_SKIP() << "no IPv6 sockets here";
  sockaddr_in6 address{};
  address.sin6_family = AF_INET6;
  address.sin6_port = htons(port_);
  ASSERT_EQ(inet_pton(AF_INET6, "::ffff:127.0.0.1", &address.sin6_addr), 1);
  ASSERT_EQ(connect(client_, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  served_ = accept(listener_, nullptr, nullptr);
  ASSERT_GE(served_, 0);
  EXPECT_TRUE(check_peer(served_, geteuid()).accepted);
  // The same live connection is asked about again with only the IPv6 table missing; the refusal
  // shows that the acceptance above rested on that table.
  EXPECT_FALSE(check_peer(served_, geteuid(), {"/proc/net/tcp", "/nonexistent/net/tcp6"}).accepted)
      << "found without the IPv6 table";
}

TEST_F(PeerCheckConnection, AClientOfAnotherUserIsRefusedNamingItsAddressAndUid) {
  connect_ipv4();
  // Only the uid asked for changes; the socket still belongs to geteuid(), so the reason must name
  // both numbers.
  const uid_t other = geteuid() + 1;
  const PeerVerdict verdict = check_peer(served_, other);
  EXPECT_FALSE(verdict.accepted);
  EXPECT_EQ(verdict.reason, "debugger client " + client_name_ + " refused: uid " + std::to_string(geteuid()) +
                                ", not dcterm's uid " + std::to_string(other));
}

TEST_F(PeerCheckConnection, WithoutTheTablesEveryClientIsRefused) {
  connect_ipv4();
  // Both paths are missing, but the reason names the first with its system error.
  const PeerVerdict verdict = check_peer(served_, geteuid(), {"/nonexistent/net/tcp", "/nonexistent/net/tcp6"});
  EXPECT_FALSE(verdict.accepted);
  EXPECT_EQ(verdict.reason, "debugger client " + client_name_ +
                                " refused: cannot tell its uid (/nonexistent/net/tcp: No such file or directory)");
}

}  // namespace
