// The live lines under fw_serial_*: a pseudo-terminal of dcterm's own, and a
// device line (here the host end of such a pseudo-terminal).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "platform/serial_device.h"
#include "platform/serial_pty.h"

namespace {

using std::chrono::milliseconds;

std::unique_ptr<PtyLine> new_pty() {
  std::string error;
  std::unique_ptr<PtyLine> line = PtyLine::open(error);
  // A function that returns a value cannot use ASSERT, so each caller checks for null again before
  // using the line.
  EXPECT_NE(line, nullptr) << error;
  return line;
}

// Reads what arrives on fd until count bytes came or nothing comes for a while.
std::string read_from(int fd, size_t count) {
  std::string bytes;
  char block[65536];
  while (bytes.size() < count) {
    pollfd p{fd, POLLIN, 0};
    // The two-second limit turns lost bytes into a short string that fails the comparison, instead
    // of a test that hangs.
    if (poll(&p, 1, 2000) <= 0) break;
    const ssize_t n = read(fd, block, sizeof block);
    if (n <= 0) break;
    bytes.append(block, static_cast<size_t>(n));
  }
  return bytes;
}

void write_to(int fd, const std::string& bytes) {
  // ASSERT leaves only this function, so a short write marks the test as failed but the caller
  // carries on.
  ASSERT_EQ(write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
}

std::string every_byte_value() {
  std::string bytes;
  for (int i = 0; i < 256; ++i) bytes += static_cast<char>(i);
  return bytes;
}

TEST(PtyLine, CarriesEveryByteValueBothWaysUnchanged) {
  auto line = new_pty();
  ASSERT_NE(line, nullptr);
  // O_NOCTTY keeps the pseudo-terminal from becoming the controlling terminal of the test process.
  const int host = open(line->path().c_str(), O_RDWR | O_NOCTTY);
  ASSERT_GE(host, 0);
  // The tail repeats bytes that a terminal in its usual mode would translate or act on: line ends,
  // XON (0x11), XOFF (0x13) and the interrupt character 0x03.
  const std::string bytes = every_byte_value() + "\r\n\n\r\x11\x13\x03";
  for (char c : bytes) line->put(static_cast<uint8_t>(c));
  line->flush();
  EXPECT_EQ(read_from(host, bytes.size()), bytes);

  write_to(host, bytes);
  std::string received;
  uint8_t byte = 0;
  // get does not promise a byte at once, so empty passes are allowed, but their number is bounded
  // in case bytes are lost.
  for (int passes = 0; received.size() < bytes.size() && passes < 1000; ++passes) {
    while (line->get(byte)) received += static_cast<char>(byte);
  }
  EXPECT_EQ(received, bytes);
  close(host);
}

TEST(PtyLine, BytesSentBeforeTheHostConnectsWaitForIt) {
  auto line = new_pty();
  ASSERT_NE(line, nullptr);
  for (char c : std::string("early")) line->put(static_cast<uint8_t>(c));
  line->configure(0x91);  // drains into the line; the host is not there yet
  const int host = open(line->path().c_str(), O_RDWR | O_NOCTTY);
  ASSERT_GE(host, 0);
  EXPECT_EQ(read_from(host, 5), "early");
  close(host);
}

// Bytes just written may still be on their way into the host's queue, which
// then looks empty: finish must wait for them all the same.
TEST(PtyLine, FinishWaitsUntilTheHostHasReadWhatWasSent) {
  for (const size_t size : {size_t{10}, size_t{3000}}) {
    auto line = new_pty();
    ASSERT_NE(line, nullptr);
    const int host = open(line->path().c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(host, 0);
    const std::string sent(size, 'w');
    for (char c : sent) line->put(static_cast<uint8_t>(c));
    line->flush();
    std::string received;
    std::chrono::steady_clock::time_point reading;
    std::thread reader([&] {
      std::this_thread::sleep_for(milliseconds(200));  // a host that reads late
      reading = std::chrono::steady_clock::now();
      received = read_from(host, size);
    });
    line->finish();  // the end of a run: the pseudo-terminal goes once this returns
    const auto finished = std::chrono::steady_clock::now();
    reader.join();
    EXPECT_GE(finished, reading) << "finish returned before the host read " << size << " bytes";
    EXPECT_EQ(received, sent);
    close(host);
  }
}

// The host's read that empties its queue lets the bytes held up behind it in
// the kernel move in only as it returns; the end of a run that took that
// moment for an empty queue closed the line on them.
TEST(PtyLine, AHostReadingAFloodAsItComesGetsEveryByteBeforeTheLineCloses) {
  constexpr size_t kSize = 256 * 1024;
  for (int round = 0; round < 100; ++round) {
    auto line = new_pty();
    ASSERT_NE(line, nullptr);
    const int host = open(line->path().c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(host, 0);
    std::string received;
    std::thread reader([&] { received = read_from(host, kSize); });
    for (size_t i = 0; i < kSize; ++i) line->put(static_cast<uint8_t>('a' + i % 26));
    line.reset();  // the end of a run: finish, then the pseudo-terminal goes
    reader.join();
    close(host);
    ASSERT_EQ(received.size(), kSize) << "round " << round;
  }
}

// A receive loop waits in its front end, on the line's descriptor.
TEST(PtyLine, EmptyLineGivesNothingAndItsDescriptorWakesWhenTheHostWrites) {
  auto line = new_pty();
  ASSERT_NE(line, nullptr);
  const int host = open(line->path().c_str(), O_RDWR | O_NOCTTY);
  ASSERT_GE(host, 0);
  uint8_t byte = 0;
  EXPECT_FALSE(line->get(byte));
  pollfd waiting{line->wait_descriptor(), POLLIN, 0};
  // A zero timeout only asks for the present state: the descriptor must not be ready while the
  // line is empty.
  EXPECT_EQ(poll(&waiting, 1, 0), 0);
  write_to(host, "A");
  EXPECT_EQ(poll(&waiting, 1, 10000), 1);
  ASSERT_TRUE(line->get(byte));
  EXPECT_EQ(byte, 'A');
  close(host);
}

TEST(PtyLine, MissingHostStallsOnceThenDropsWithoutWaiting) {
  auto line = new_pty();
  ASSERT_NE(line, nullptr);
  // The shorter stall limit keeps the test quick and sets the scale for both time checks below;
  // the settle time stays at its default.
  line->set_limits(milliseconds(200), FdSerialLine::kSettleTime);
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < 1000000; ++i) line->put('x');  // far more than the line holds
  line->flush();
  const auto first = std::chrono::steady_clock::now() - start;
  EXPECT_GT(line->dropped(), 0u);
  // The bound is loose for slow machines, yet far below what waiting 200 ms for each of many
  // blocks would take.
  EXPECT_LT(first, milliseconds(3000));
  for (int i = 0; i < 200000; ++i) line->put('y');
  const auto again = std::chrono::steady_clock::now();
  line->flush();
  // 150 ms lies under the stall limit of 200 ms, so a second full wait would be noticed.
  EXPECT_LT(std::chrono::steady_clock::now() - again, milliseconds(150));  // no second stall
}

TEST(PtyLine, SettlesOnlyAfterTheLineWentQuiet) {
  auto line = new_pty();
  ASSERT_NE(line, nullptr);
  line->set_limits(FdSerialLine::kStallLimit, milliseconds(100));
  const int host = open(line->path().c_str(), O_RDWR | O_NOCTTY);
  ASSERT_GE(host, 0);
  uint8_t byte = 0;
  write_to(host, "A");
  // The byte may need a moment to cross the pseudo-terminal, so get is tried up to 100 times and
  // stops at the first success.
  for (int i = 0; i < 100 && !line->get(byte); ++i) {
  }
  EXPECT_FALSE(line->settled());
  const auto start = std::chrono::steady_clock::now();
  while (!line->settled() && std::chrono::steady_clock::now() - start < milliseconds(2000)) line->get(byte);
  EXPECT_TRUE(line->settled());
  // The quiet time counts from the byte, which came slightly before start was taken, so a little
  // less than the 100 ms limit is accepted.
  EXPECT_GE(std::chrono::steady_clock::now() - start, milliseconds(80));
  close(host);
}

// googletest builds a new fixture for each test, so every test gets its own pseudo-terminal, whose
// host path stands in for a device.
struct DeviceFixture : ::testing::Test {
  std::unique_ptr<PtyLine> pty = new_pty();
  std::string error;
};

TEST_F(DeviceFixture, SecondUserGetsAClearError) {
  ASSERT_NE(pty, nullptr);
  auto first = DeviceLine::open(pty->path(), error);
  ASSERT_NE(first, nullptr) << error;
  auto second = DeviceLine::open(pty->path(), error);
  EXPECT_EQ(second, nullptr);
  EXPECT_NE(error.find("in use by another program"), std::string::npos) << error;
  // Destroying the first line must release its claim, or the open that follows would be refused
  // too.
  first.reset();
  EXPECT_NE(DeviceLine::open(pty->path(), error), nullptr) << error;  // free again once closed
}

TEST_F(DeviceFixture, NonSerialPathsAreRefused) {
  // /dev/null opens without trouble, so this reaches the check for a serial line, while the
  // missing path fails at the open itself.
  EXPECT_EQ(DeviceLine::open("/dev/null", error), nullptr);
  EXPECT_NE(error.find("not a serial line"), std::string::npos) << error;
  EXPECT_EQ(DeviceLine::open("/nonexistent/tty", error), nullptr);
  EXPECT_NE(error.find("cannot open"), std::string::npos) << error;
}

TEST(LineConfiguration, ByteGivesSpeedDataBitsParityAndStopBits) {
  struct Case {
    uint8_t byte;
    speed_t speed;
    tcflag_t size;
    tcflag_t flags;  // of CSTOPB, PARENB, PARODD
  };
  const Case cases[] = {
      {0x4E, B1200, CS7, CSTOPB | PARENB},  // 7 data bits, 2 stop bits, even
      {0x65, B4800, CS8, PARENB | PARODD},  // odd
      {0x91, B38400, CS8, 0},
      {0xA1, B57600, CS8, 0},
      {0x01, B9600, CS8, 0},  // a code outside the table runs at 9600
  };
  for (const Case& c : cases) {
    termios t{};
    // The settings start out opposite to what most cases want, so the function has to clear old
    // bits and not just add new ones. For 0x91, CSTOPB, PARENB and PARODD must all go.
    t.c_lflag = ICANON | ECHO;
    t.c_iflag = IXON | ICRNL;
    t.c_cflag = CS8 | PARENB | PARODD | CSTOPB;
    set_line_configuration(t, c.byte);
    EXPECT_EQ(cfgetospeed(&t), c.speed) << int(c.byte);
    EXPECT_EQ(cfgetispeed(&t), c.speed) << int(c.byte);
    EXPECT_EQ(t.c_cflag & CSIZE, c.size) << int(c.byte);
    EXPECT_EQ(t.c_cflag & (CSTOPB | PARENB | PARODD), c.flags) << int(c.byte);
    EXPECT_EQ(t.c_lflag & (ICANON | ECHO), 0u);
    EXPECT_EQ(t.c_iflag & (IXON | ICRNL), 0u);
  }
}

// A pseudo-terminal takes the speed; data bits and parity only a real port.
TEST_F(DeviceFixture, ConfigureAppliesTheSpeedToTheDevice) {
  ASSERT_NE(pty, nullptr);
  auto line = DeviceLine::open(pty->path(), error);
  ASSERT_NE(line, nullptr) << error;
  for (const auto& [byte, speed] : {std::pair{uint8_t{0x4E}, B1200}, {uint8_t{0xA1}, B57600}}) {
    line->configure(byte);
    // The settings are read back from the descriptor, which shows that they reached the device and
    // not just a local copy.
    termios t{};
    ASSERT_EQ(tcgetattr(line->fd(), &t), 0);
    EXPECT_EQ(cfgetospeed(&t), speed);
    EXPECT_EQ(t.c_lflag & (ICANON | ECHO), 0u);
  }
}

TEST(LineRates, ConfigurationForEveryRateOfTheTable) {
  for (int32_t rate : {150, 300, 600, 1200, 2400, 4800, 9600, 19200, 38400, 57600}) {
    const std::optional<uint8_t> byte = configuration_for_rate(rate);
    // The optional is checked before it is dereferenced. Each rate then goes to its byte and back,
    // so the two functions cannot drift apart.
    ASSERT_TRUE(byte) << rate;
    EXPECT_EQ(*byte & 0x0F, 0x01) << rate;  // 8 data bits, 1 stop bit, no parity
    EXPECT_EQ(baud_rate_of_configuration(*byte), rate);
  }
  EXPECT_EQ(configuration_for_rate(19200), 0x81);
  EXPECT_FALSE(configuration_for_rate(115200));
  // Here an unlisted rate gives no value, whereas serial_configuration_byte falls back to the 9600
  // code for the same 100.
  EXPECT_FALSE(configuration_for_rate(100));
}

}  // namespace
