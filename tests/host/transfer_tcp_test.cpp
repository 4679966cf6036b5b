// dctool send and receive on a TCP line, against a listener standing for a
// serial device server.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "support/loopback_listener.h"
#include "host/transfer_test_support.h"

namespace {

using transfer_test::Child;
using transfer_test::ScratchDirectory;

// A serial device server: a listener whose address is a dctool line.
struct DeviceServer : LoopbackListener {
  // The base class is constructed before this initializer runs, so the listener already has its
  // address.
  std::string line = "tcp:" + address();
};

// Returns only when the other end has closed or the read fails, so call it once the sender has
// ended; with an open, silent connection it would block.
std::string read_to_end(int fd) {
  std::string bytes;
  char block[4096];
  for (ssize_t n; (n = read(fd, block, sizeof block)) > 0;) bytes.append(block, static_cast<size_t>(n));
  return bytes;
}

TEST(TcpTransfer, ReceiveTakesATransferFromAConnection) {
  ScratchDirectory d;
  DeviceServer server;
  Child receive = transfer_test::start({DCTOOL_BINARY, "receive", d.file("DATA"), "--line", server.line});
  const int peer = server.accept_one();
  ASSERT_GE(peer, 0);
  const std::string transfer = "AB\r\nC\r\n\x02" "198\x02";
  ASSERT_EQ(write(peer, transfer.data(), transfer.size()), static_cast<ssize_t>(transfer.size()));
  // The connection is still open here, so it is the closing STX that ends the reception and not an
  // end of file.
  EXPECT_EQ(transfer_test::finish(receive), 0) << receive.stderr_text;
  close(peer);
  EXPECT_EQ(d.read("DATA"), "AB\r\nC\r\n");
}

TEST(TcpTransfer, ReceiveEndsWhenTheConnectionClosesMidTransferAndWritesNothing) {
  ScratchDirectory d;
  DeviceServer server;
  Child receive = transfer_test::start({DCTOOL_BINARY, "receive", d.file("DATA"), "--line", server.line});
  const int peer = server.accept_one();
  // Four bytes of content and no STX: the close that follows comes in the middle of a transfer.
  ASSERT_EQ(write(peer, "AB\r\n", 4), 4);
  close(peer);
  // The same status as a timeout, so only the message tells that the line was closed.
  EXPECT_EQ(transfer_test::finish(receive), 3);
  EXPECT_NE(receive.stderr_text.find("the line closed, 4 bytes into the transfer;"), std::string::npos)
      << receive.stderr_text;
  EXPECT_TRUE(d.entries().empty());
}

TEST(TcpTransfer, SendPutsTheFileAndItsTrailerOnTheConnection) {
  ScratchDirectory d;
  d.write("ART", "AB\r\nC\r\n");
  DeviceServer server;
  Child send = transfer_test::start({DCTOOL_BINARY, "send", d.file("ART"), "--line", server.line});
  const int peer = server.accept_one();
  ASSERT_GE(peer, 0);
  // Waiting before reading works because the 12 bytes (7 of content, 5 of trailer) fit the socket
  // buffers, and the kernel keeps them for the peer after dctool has exited.
  EXPECT_EQ(transfer_test::finish(send), 0) << send.stderr_text;
  EXPECT_EQ(read_to_end(peer), "AB\r\nC\r\n\x02" "198\x02");
  close(peer);
}

TEST(TcpTransfer, SendToAPeerThatResetsTheConnectionSaysSoNotTimedOut) {
  ScratchDirectory d;
  // Far more than the connection buffers: writes are still going when the reset comes.
  d.write("ART", std::string(32 << 20, 'A'));
  DeviceServer server;
  Child send = transfer_test::start({DCTOOL_BINARY, "send", d.file("ART"), "--line", server.line});
  const int peer = server.accept_one();
  ASSERT_GE(peer, 0);
  char first = 0;
  // One byte read proves that the transfer is under way, so the reset hits the writing and not the
  // connecting.
  ASSERT_EQ(read(peer, &first, 1), 1);
  // Lingering switched on with a time of zero makes close() drop the connection with a reset
  // instead of the usual orderly end.
  const linger reset{1, 0};
  setsockopt(peer, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
  close(peer);
  EXPECT_EQ(transfer_test::finish(send), 3);
  EXPECT_NE(send.stderr_text.find("dctool send: cannot write to " + server.line + ": Connection reset by peer; "),
            std::string::npos)
      << send.stderr_text;
  // A reset is reported at once as a write error; it must not be taken for a peer that is merely
  // slow.
  EXPECT_EQ(send.stderr_text.find("timed out"), std::string::npos) << send.stderr_text;
}

// The whole file fits the connection's send buffer, so every write succeeds:
// only waiting for the peer's acknowledgement shows it took not every byte.
TEST(TcpTransfer, SendOfASmallFileToAPeerThatNeverReadsEndsWithStatusThree) {
  ScratchDirectory d;
  d.write("ART", std::string(8000, 'A'));
  // The test never accepts: the kernel completes the connection from the listen queue, so dctool
  // connects to a peer that nobody reads from.
  LoopbackListener server;
  const int smallest = 1;  // the system's least receive buffer, inherited by the connection
  // This has to come before dctool starts, since a connection takes its buffer size from the
  // listener when it is made.
  ASSERT_EQ(setsockopt(server.fd, SOL_SOCKET, SO_RCVBUF, &smallest, sizeof smallest), 0);
  Child send = transfer_test::start({DCTOOL_BINARY, "send", d.file("ART"), "--line", "tcp:" + server.address()});
  EXPECT_EQ(transfer_test::finish(send), 3) << send.stderr_text;
  EXPECT_NE(send.stderr_text.find("dctool send: timed out: the line took no byte for 5 seconds; the peer did not "
                                  "take the last bytes\n"),
            std::string::npos)
      << send.stderr_text;
  // Successful writes alone must not bring out the success report while the peer still lacks the
  // last bytes.
  EXPECT_EQ(send.stderr_text.find("bytes sent"), std::string::npos) << send.stderr_text;
}

TEST(TcpTransfer, AnAddressNobodyListensOnIsALineThatCannotBeOpened) {
  ScratchDirectory d;
  d.write("ART", "AB\r\n");
  std::string line;
  {
    DeviceServer gone;
    // The address is copied out because the server ends with this block; it was a real one, and by
    // the time dctool connects nobody listens there.
    line = gone.line;
  }
  Child send = transfer_test::start({DCTOOL_BINARY, "send", d.file("ART"), "--line", line});
  // Status 4, as for a device that is missing or in use, and not the 3 of a transfer that failed
  // on an open line.
  EXPECT_EQ(transfer_test::finish(send), 4);
  EXPECT_NE(send.stderr_text.find("cannot connect"), std::string::npos) << send.stderr_text;
}

}  // namespace
