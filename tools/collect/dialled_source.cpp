/*
 * Drives one outgoing TCP connection without blocking on the connect: dial() begins it, complete()
 * settles it once the descriptor is writable or the time is up, and closed() ends it.
 * connecting_fd_ marks a connection under way, line_ one that is made; with neither, next_dial_
 * says when to try again. complete() may only follow a dial() that returned a descriptor, since it
 * uses connecting_fd_ unchecked.
 */
#include "collect/dialled_source.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "host/address_lookup.h"
#include "platform/serial_device.h"
#include "platform/serial_rfc2217.h"

namespace collect {

namespace {

constexpr std::chrono::seconds kFirstPause{1};
constexpr std::chrono::seconds kLongestPause{60};
constexpr std::chrono::seconds kConnectTimeout{10};

std::string framing_text(uint8_t configuration) {
  const LineFraming f = framing_of_configuration(configuration);
  return std::to_string(f.rate) + " baud " + std::to_string(f.data_bits) + f.parity + std::to_string(f.stop_bits);
}

}  // namespace

DialledSource::DialledSource(std::string target, uint8_t configuration)
    : target_(std::move(target)), configuration_(configuration) {
  const std::optional<std::string> server = rfc2217_line_address(target_);
  telnet_ = server.has_value();
  address_ = telnet_ ? *server : target_;
}

DialledSource::~DialledSource() {
  if (connecting_fd_ >= 0) close(connecting_fd_);
}

int DialledSource::dial(std::string& log) {
  sockaddr_storage peer{};
  unsigned length = 0;
  std::string error;
  if (!host::look_up_tcp_address(address_, peer, length, error)) return failed(error, log), -1;
  connecting_fd_ = begin_tcp_connection(peer, length);
  if (connecting_fd_ < 0) return failed(target_ + ": cannot connect (" + std::strerror(errno) + ")", log), -1;
  connect_deadline_ = Clock::now() + kConnectTimeout;
  return connecting_fd_;
}

bool DialledSource::complete(bool timed_out, std::string& log) {
  const int fd = connecting_fd_;
  // Cleared at once, so that connecting() turns false and the destructor cannot close the
  // descriptor a second time.
  connecting_fd_ = -1;
  // Stands as the reason when the time ran out; otherwise SO_ERROR overwrites it, with 0 for a
  // connection made.
  int failure = ETIMEDOUT;
  socklen_t size = sizeof failure;
  if (!timed_out && getsockopt(fd, SOL_SOCKET, SO_ERROR, &failure, &size) != 0) failure = errno;
  if (failure != 0) {
    close(fd);
    failed(target_ + ": cannot connect (" + std::strerror(failure) + ")", log);
    return false;
  }
  if (telnet_) line_ = Rfc2217Line::adopt(fd, address_, host::look_up_tcp_address);
  else line_ = TcpLine::adopt(fd, address_, host::look_up_tcp_address);
  line_->configure(configuration_);
  pause_ = kFirstPause;
  last_state_ = "connected";
  log = target_ + ": connected" + (telnet_ ? ", its port set to " + framing_text(configuration_) : "");
  return true;
}

void DialledSource::closed(const std::string& why, std::string& log) {
  line_.reset();
  next_dial_ = Clock::now() + pause_;
  last_state_ = "closed";
  log = target_ + ": " + why + "; dialling again";
}

void DialledSource::failed(const std::string& reason, std::string& log) {
  line_.reset();
  next_dial_ = Clock::now() + pause_;
  // Doubled only after next_dial_ is set, so repeated failures wait 1, 2, 4, 8, 16, 32 and then 60
  // s.
  pause_ = std::min(pause_ * 2, kLongestPause);
  // An unchanged reason leaves log untouched, so a server that stays down is reported once.
  if (reason == last_state_) return;
  last_state_ = reason;
  log = reason + "; dialling again in pauses growing to " + std::to_string(kLongestPause.count()) + " s";
}

}  // namespace collect
