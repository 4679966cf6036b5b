/*
 * Opens a serial device for exclusive use and turns the firmware's configuration byte into termios
 * settings. DeviceLine::open saves the settings it finds and makes the line raw; the base class
 * then calls apply to configure it, and queued_output and after_drain while it waits for sent
 * bytes to leave. apply keeps the rate and character length that after_drain needs for its pause.
 */
#include "platform/serial_device.h"

#include "platform/run_events.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

struct LineSpeed {
  uint8_t code;  // bits 4 to 7 of the configuration byte
  int32_t rate;
  speed_t speed;
};
constexpr LineSpeed kLineSpeeds[] = {
    {1, 150, B150},    {2, 300, B300},    {3, 600, B600},     {4, 1200, B1200},   {5, 2400, B2400},
    {6, 4800, B4800},  {7, 9600, B9600},  {8, 19200, B19200}, {9, 38400, B38400}, {10, 57600, B57600},
};
constexpr LineSpeed kUnknownCodeSpeed = {7, 9600, B9600};  // the firmware runs other codes at 9600

constexpr uint8_t kEightDataBits = 0x01;
constexpr uint8_t kTwoStopBits = 0x02;
// Both 0x00 and 0x08 under this mask mean no parity, since only 0x0C and 0x04 are tested for.
constexpr uint8_t kParityMask = 0x0C;
constexpr uint8_t kParityEven = 0x0C;
constexpr uint8_t kParityOdd = 0x04;

// Characters a transmitter may still hold when the driver's queue is empty.
constexpr int kTransmitterCharacters = 32;
// Pseudo-terminal ends (the host's side of a dcterm --serial pty).
constexpr unsigned kFirstPtyMajor = 136;
constexpr unsigned kLastPtyMajor = 143;

// Shifts the baud code down and looks it up: 0x81 gives code 8 and 19200, while 0xF1 gives code
// 15, which the table lacks, and so 9600.
const LineSpeed& speed_of(uint8_t configuration) {
  for (const LineSpeed& s : kLineSpeeds) {
    if (s.code == configuration >> 4) return s;
  }
  return kUnknownCodeSpeed;
}

// Start bit, data, parity and stop bits: 0x71 gives 1 + 8 + 0 + 1 = 10, and 0x7E gives 1 + 7 + 1 +
// 2 = 11.
int bits_per_character(uint8_t configuration) {
  const int data = (configuration & kEightDataBits) != 0 ? 8 : 7;
  const int parity = (configuration & kParityMask) == kParityEven || (configuration & kParityMask) == kParityOdd;
  return 1 + data + parity + ((configuration & kTwoStopBits) != 0 ? 2 : 1);
}

void make_raw(termios& t) {
  cfmakeraw(&t);
  t.c_cflag |= CLOCAL | CREAD;
  t.c_cflag &= ~static_cast<tcflag_t>(CRTSCTS);
  // With both at zero a read returns at once with whatever is there, even nothing.
  t.c_cc[VMIN] = 0;
  t.c_cc[VTIME] = 0;
}

// Reads errno, so it must run before close or any other call that may change it.
std::string reason(const std::string& path, const char* what) {
  return path + ": " + what + " (" + std::strerror(errno) + ")";
}

bool is_pseudo_terminal(int fd) {
  struct stat st {};
  return fstat(fd, &st) == 0 && S_ISCHR(st.st_mode) && major(st.st_rdev) >= kFirstPtyMajor &&
         major(st.st_rdev) <= kLastPtyMajor;
}

}  // namespace

struct DeviceLine::SavedSettings {
  termios settings;
};

std::optional<int32_t> baud_rate_of_configuration(uint8_t configuration) {
  for (const LineSpeed& s : kLineSpeeds) {
    if (s.code == configuration >> 4) return s.rate;
  }
  return std::nullopt;
}

std::optional<uint8_t> configuration_for_rate(int32_t rate) {
  for (const LineSpeed& s : kLineSpeeds) {
    if (s.rate == rate) return static_cast<uint8_t>(kEightDataBits | (s.code << 4));
  }
  return std::nullopt;
}

LineFraming framing_of_configuration(uint8_t configuration) {
  LineFraming framing;
  framing.rate = speed_of(configuration).rate;
  framing.data_bits = (configuration & kEightDataBits) != 0 ? 8 : 7;
  const uint8_t parity = configuration & kParityMask;
  framing.parity = parity == kParityEven ? 'E' : parity == kParityOdd ? 'O' : 'N';
  framing.stop_bits = (configuration & kTwoStopBits) != 0 ? 2 : 1;
  return framing;
}

DeviceLine::DeviceLine(int fd, bool pseudo_terminal)
    : FdSerialLine(fd), saved_(std::make_unique<SavedSettings>()), pseudo_terminal_(pseudo_terminal) {}

std::unique_ptr<DeviceLine> DeviceLine::open(const std::string& path, std::string& error) {
  const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    error = reason(path, errno == EBUSY ? "in use by another program" : "cannot open the serial line");
    return nullptr;
  }
  termios settings {};
  if (!isatty(fd) || tcgetattr(fd, &settings) != 0) {
    error = path + ": not a serial line";
    close(fd);
    return nullptr;
  }
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    error = reason(path, errno == EWOULDBLOCK ? "in use by another program" : "cannot lock the serial line");
    close(fd);
    return nullptr;
  }
  // From here line owns the descriptor: a later failure just returns, and the destructor restores
  // the settings and closes it.
  std::unique_ptr<DeviceLine> line(new DeviceLine(fd, is_pseudo_terminal(fd)));
  line->saved_->settings = settings;
  ioctl(fd, TIOCEXCL);
  make_raw(settings);
  if (tcsetattr(fd, TCSANOW, &settings) != 0) {
    error = reason(path, "cannot configure the serial line");
    return nullptr;
  }
  return line;
}

DeviceLine::~DeviceLine() {
  // finish must run here: in the base destructor the overrides of queued_output and after_drain
  // are no longer reached. The old settings go back after the drain, so that the last bytes can
  // leave at their own rate.
  finish();
  if (fd() >= 0) {
    tcsetattr(fd(), TCSANOW, &saved_->settings);
    ioctl(fd(), TIOCNXCL);
  }
}

void set_line_configuration(termios& t, uint8_t configuration) {
  make_raw(t);
  const LineSpeed& speed = speed_of(configuration);
  cfsetispeed(&t, speed.speed);
  cfsetospeed(&t, speed.speed);
  // Clears the earlier size, stop and parity bits, or a change from two stop bits to one would not
  // take effect.
  t.c_cflag &= ~static_cast<tcflag_t>(CSIZE | CSTOPB | PARENB | PARODD);
  t.c_cflag |= (configuration & kEightDataBits) != 0 ? CS8 : CS7;
  if ((configuration & kTwoStopBits) != 0) t.c_cflag |= CSTOPB;
  if ((configuration & kParityMask) == kParityEven) t.c_cflag |= PARENB;
  if ((configuration & kParityMask) == kParityOdd) t.c_cflag |= PARENB | PARODD;
}

void DeviceLine::apply(uint8_t configuration) {
  termios t {};
  if (tcgetattr(fd(), &t) != 0) return;
  set_line_configuration(t, configuration);
  if (tcsetattr(fd(), TCSANOW, &t) != 0) report_line_failure("configure", errno);
  baud_rate_ = speed_of(configuration).rate;
  bits_per_character_ = bits_per_character(configuration);
}

int DeviceLine::queued_output(bool) {
  int queued = 0;
  // A failed query counts as an empty queue, so the drain ends instead of waiting on an unknown.
  return ioctl(fd(), TIOCOUTQ, &queued) == 0 && queued > 0 ? queued : 0;
}

// The driver's queue is empty; the transmitter may still be shifting out its
// last characters, which a change of rate would garble. A pseudo-terminal
// has no transmitter.
void DeviceLine::after_drain() {
  if (pseudo_terminal_) return;
  // At 9600 baud and 10 bits this is 32 * 10 * 1000 / 9600 + 1 = 34 ms; the 1 makes up for the
  // division rounding down.
  line_pause_ms(kTransmitterCharacters * bits_per_character_ * 1000 / baud_rate_ + 1);
}
