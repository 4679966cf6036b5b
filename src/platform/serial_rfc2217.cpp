/*
 * Carries a serial line over a TCP connection in Telnet coding, with the port's rate and framing
 * set by com port commands. Data and commands to the server pass through pending_ in one order,
 * and flush_pending writes out what the socket takes. Received bytes run through the phase_
 * decoder in read_bytes, which keeps the data, answers option requests and stores the settings the
 * server confirms in applied_. negotiate must come first on each connection.
 */
#include "platform/serial_rfc2217.h"

#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>

namespace {

constexpr const char* kRfc2217Prefix = "rfc2217://";

constexpr uint8_t kIac = 255, kDont = 254, kDo = 253, kWont = 252, kWill = 251, kSb = 250, kSe = 240;
constexpr uint8_t kBinary = 0, kSuppressGoAhead = 3, kComPort = 44;
// Com port commands of the client; the server answers each with 100 more.
constexpr uint8_t kSetBaudRate = 1, kSetDataSize = 2, kSetParity = 3, kSetStopSize = 4;
constexpr uint8_t kServerOffset = 100;
// More than this waiting unwritten, and a write takes nothing more for now.
constexpr size_t kPendingLimit = 1 << 17;

bool wanted(uint8_t option) { return option == kBinary || option == kSuppressGoAhead || option == kComPort; }

}  // namespace

std::optional<std::string> rfc2217_line_address(const std::string& choice) {
  if (choice.rfind(kRfc2217Prefix, 0) != 0) return std::nullopt;
  return choice.substr(std::strlen(kRfc2217Prefix));
}

// Room for the most that can wait (a block coded, every byte doubled, beyond
// the limit), so that a run's transfers allocate nothing.
Rfc2217Line::Rfc2217Line(int fd, std::string address, TcpAddressResolver resolve)
    : TcpLine(fd, std::move(address), resolve) {
  pending_.reserve(kPendingLimit + 2 * kBlockSize);
}

std::unique_ptr<Rfc2217Line> Rfc2217Line::open(const std::string& address, std::string& error,
                                               TcpAddressResolver resolve) {
  std::unique_ptr<TcpLine> plain = TcpLine::open(address, error, resolve);
  if (!plain) return nullptr;
  // plain closes its own descriptor when it goes at the return; the duplicate keeps the connection
  // open for the new line.
  const int fd = dup(plain->fd());
  if (fd < 0) return error = address + ": " + std::strerror(errno), nullptr;
  return adopt(fd, address, resolve);
}

std::unique_ptr<Rfc2217Line> Rfc2217Line::adopt(int fd, const std::string& address, TcpAddressResolver resolve) {
  // For the whole process: a write to a connection the peer has closed then fails with an errno
  // instead of ending the process.
  std::signal(SIGPIPE, SIG_IGN);
  std::unique_ptr<Rfc2217Line> line(new Rfc2217Line(fd, address, resolve));
  line->negotiate();
  return line;
}

// The client offers com port control and asks for an 8-bit path both ways.
void Rfc2217Line::negotiate() {
  // Runs again after a reconnection, so the decoder's state, unsent bytes and answers of the old
  // connection are dropped first.
  phase_ = Phase::Data;
  sub_length_ = 0;
  pending_.clear();
  applied_ = {0, 0, 0, 0};
  std::memset(answered_, 0, sizeof answered_);
  const uint8_t offers[] = {kIac, kWill, kComPort, kIac, kWill, kBinary, kIac, kDo, kBinary,
                            kIac, kWill, kSuppressGoAhead, kIac, kDo, kSuppressGoAhead};
  // Row 1 is for our side, row 0 for the server's. Marking our own offers keeps answer from
  // replying to the server's agreement; its WILL for com port control is left unmarked and gets
  // one DO.
  for (const uint8_t option : {kComPort, kBinary, kSuppressGoAhead}) answered_[1][option] = true;
  for (const uint8_t option : {kBinary, kSuppressGoAhead}) answered_[0][option] = true;
  send_control(offers, sizeof offers);
}

void Rfc2217Line::reconnected() { negotiate(); }

void Rfc2217Line::apply(uint8_t configuration) {
  TcpLine::apply(configuration);
  const LineFraming framing = framing_of_configuration(configuration);
  const uint32_t rate = static_cast<uint32_t>(framing.rate);
  // Most significant byte first: 9600 is 0x2580 and goes out as 0, 0, 37, 128.
  const uint8_t rate_bytes[] = {static_cast<uint8_t>(rate >> 24), static_cast<uint8_t>(rate >> 16),
                                static_cast<uint8_t>(rate >> 8), static_cast<uint8_t>(rate)};
  set_port(kSetBaudRate, rate_bytes, sizeof rate_bytes);
  const uint8_t size = static_cast<uint8_t>(framing.data_bits);
  set_port(kSetDataSize, &size, 1);
  const uint8_t parity = framing.parity == 'O' ? 2 : framing.parity == 'E' ? 3 : 1;
  set_port(kSetParity, &parity, 1);
  const uint8_t stop = static_cast<uint8_t>(framing.stop_bits);
  set_port(kSetStopSize, &stop, 1);
  flush_pending();
}

// Eight data bits go out as 255 250 44 2 8 255 240. A value byte of 255 is doubled, or the server
// would take it for a command; four doubled bytes just fill message.
void Rfc2217Line::set_port(uint8_t command, const uint8_t* value, size_t count) {
  uint8_t message[4 + 2 * 4 + 2];
  size_t n = 0;
  message[n++] = kIac;
  message[n++] = kSb;
  message[n++] = kComPort;
  message[n++] = command;
  for (size_t i = 0; i < count && i < 4; ++i) {
    message[n++] = value[i];
    if (value[i] == kIac) message[n++] = kIac;
  }
  message[n++] = kIac;
  message[n++] = kSe;
  send_control(message, n);
}

void Rfc2217Line::send_control(const uint8_t* bytes, size_t count) {
  // Goes behind the data already waiting, so a command never overtakes it or lands inside a
  // doubled 0xFF.
  pending_.append(reinterpret_cast<const char*>(bytes), count);
  flush_pending();
}

// False when the connection failed.
bool Rfc2217Line::flush_pending() {
  while (!pending_.empty() && fd() >= 0) {
    const ssize_t n = ::write(fd(), pending_.data(), pending_.size());
    if (n > 0) {
      pending_.erase(0, static_cast<size_t>(n));
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      // A full socket is no failure: the rest stays in pending_ for a later call.
      return n < 0 && errno == EAGAIN;
    }
  }
  return true;
}

// Refuses what the client does not speak, once per option.
void Rfc2217Line::answer(uint8_t command, uint8_t option) {
  const bool asks_us = command == kDo || command == kDont;
  // DO and DONT speak about our side, WILL and WONT about the server's. DO 1 gets WONT 1 the first
  // time and nothing after that.
  bool& done = answered_[asks_us ? 1 : 0][option];
  if (done || command == kDont || command == kWont) return;
  done = true;
  const uint8_t reply = asks_us ? (wanted(option) ? kWill : kWont) : (wanted(option) ? kDo : kDont);
  const uint8_t message[] = {kIac, reply, option};
  send_control(message, sizeof message);
}

void Rfc2217Line::subnegotiation() {
  if (sub_length_ < 2 || sub_[0] != kComPort) return;
  const uint8_t* value = sub_ + 2;
  const size_t count = sub_length_ - 2;
  switch (sub_[1]) {
    case kServerOffset + kSetBaudRate:
      // The message 44 101 0 0 37 128 stores 37 * 256 + 128 = 9600; a shorter value leaves the old
      // rate.
      if (count >= 4)
        applied_.rate = static_cast<int32_t>((uint32_t{value[0]} << 24) | (uint32_t{value[1]} << 16) |
                                             (uint32_t{value[2]} << 8) | value[3]);
      break;
    case kServerOffset + kSetDataSize:
      if (count >= 1) applied_.data_bits = value[0];
      break;
    case kServerOffset + kSetParity:
      if (count >= 1) applied_.parity = value[0] == 2 ? 'O' : value[0] == 3 ? 'E' : value[0] == 1 ? 'N' : '?';
      break;
    case kServerOffset + kSetStopSize:
      if (count >= 1) applied_.stop_bits = value[0];
      break;
    default: break;
  }
}

// Decodes in place: the data bytes stay, the Telnet commands go.
long Rfc2217Line::read_bytes(uint8_t* into, size_t capacity) {
  // A run that only receives still gets its waiting commands out here.
  flush_pending();
  const long n = TcpLine::read_bytes(into, capacity);
  if (n <= 0) return n;
  size_t out = 0;
  // phase_ outlasts the call, so a command may be split between reads: 65 255 and then 255 66 give
  // 65, then 255 66. out never passes i, so only bytes already looked at are overwritten.
  for (long i = 0; i < n; ++i) {
    const uint8_t b = into[i];
    switch (phase_) {
      case Phase::Data:
        if (b == kIac) phase_ = Phase::Command;
        else into[out++] = b;
        break;
      case Phase::Command:
        if (b == kIac) {
          into[out++] = kIac;
          phase_ = Phase::Data;
        } else if (b == kWill || b == kWont || b == kDo || b == kDont) {
          command_ = b;
          phase_ = Phase::Option;
        } else if (b == kSb) {
          sub_length_ = 0;
          phase_ = Phase::Sub;
        } else {
          phase_ = Phase::Data;  // a command without an option (NOP, GA...)
        }
        break;
      case Phase::Option:
        answer(command_, b);
        phase_ = Phase::Data;
        break;
      case Phase::Sub:
        if (b == kIac) phase_ = Phase::SubCommand;
        else if (sub_length_ < kSubLimit) sub_[sub_length_++] = b;
        break;
      case Phase::SubCommand:
        if (b == kSe) {
          subnegotiation();
          phase_ = Phase::Data;
        } else {
          if (sub_length_ < kSubLimit) sub_[sub_length_++] = b;  // IAC IAC inside: one 0xFF
          phase_ = Phase::Sub;
        }
        break;
    }
  }
  // 0 when the block held only commands: refill then reports nothing received and leaves
  // last_activity_ as it was.
  return static_cast<long>(out);
}

// Takes all of bytes (coded into the pending ones) unless too much is waiting.
long Rfc2217Line::write_bytes(const uint8_t* bytes, size_t count) {
  if (!flush_pending()) return -1;
  if (pending_.size() >= kPendingLimit) {
    errno = EAGAIN;
    return -1;
  }
  for (size_t i = 0; i < count; ++i) {
    pending_ += static_cast<char>(bytes[i]);
    if (bytes[i] == kIac) pending_ += static_cast<char>(kIac);
  }
  if (!flush_pending()) return -1;
  // Counts the caller's bytes, not the coded ones: three with one 255 among them add four to
  // pending_ and return 3, even if some still wait there.
  return static_cast<long>(count);
}

int Rfc2217Line::queued_output(bool closing) {
  // drain only asks and waits, so pushing here is what empties pending_ meanwhile.
  flush_pending();
  return static_cast<int>(pending_.size()) + TcpLine::queued_output(closing);
}
