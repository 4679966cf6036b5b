/*
 * Looks up the notification socket once, at construction, and later sends each message as a single
 * datagram, building the address again from the saved name. A missing or unusable name leaves the
 * descriptor at -1, and every send then returns false at once. status_line stands apart: it folds
 * a metrics snapshot into text that send can carry.
 */
#include "collect/service_notify.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace collect {

ServiceNotifier::ServiceNotifier() {
  const char* socket_name = std::getenv("NOTIFY_SOCKET");
  if (socket_name == nullptr || (socket_name[0] != '/' && socket_name[0] != '@')) return;
  // The name must leave room in sun_path for a terminating zero, which also keeps the memcpy in
  // send within the array.
  if (std::strlen(socket_name) >= sizeof(sockaddr_un::sun_path)) return;
  address_ = socket_name;
  fd_ = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  const char* usec = std::getenv("WATCHDOG_USEC");
  const char* pid = std::getenv("WATCHDOG_PID");
  const bool ours = pid == nullptr || std::strtol(pid, nullptr, 10) == getpid();
  const long long micros = usec != nullptr ? std::strtoll(usec, nullptr, 10) : 0;
  // Microseconds over 2000 is half the time in milliseconds: 30000000 gives 15000. The floor of 1
  // prevents a period of zero.
  if (ours && micros > 0) watchdog_ = std::chrono::milliseconds(std::max<long long>(micros / 2000, 1));
}

ServiceNotifier::~ServiceNotifier() {
  if (fd_ >= 0) close(fd_);
}

bool ServiceNotifier::send(const std::string& lines) const {
  if (fd_ < 0) return false;
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, address_.data(), address_.size());
  if (address.sun_path[0] == '@') address.sun_path[0] = '\0';
  // The length ends with the name, because trailing zeros would count as part of an abstract one.
  const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + address_.size());
  return sendto(fd_, lines.data(), lines.size(), MSG_NOSIGNAL, reinterpret_cast<sockaddr*>(&address), length) ==
         static_cast<ssize_t>(lines.size());
}

std::string status_line(const MetricsSnapshot& counts) {
  uint64_t transfers = 0, rejected = 0, held = 0;
  for (const auto& [source, c] : counts.sources) {
    for (const auto& [status, n] : c.transfers) {
      transfers += n;
      if (status == "checksum" || status == "incomplete") rejected += n;
    }
    held += c.rate_held;
  }
  return "STATUS=" + std::to_string(transfers) + " transfers (" + std::to_string(rejected) + " rejected, " +
         std::to_string(held) + " not kept) from " + std::to_string(counts.sources.size()) + " sources, " +
         std::to_string(counts.open_connections) + " connections open, database " +
         (counts.database_failing ? "failing" : "ok");
}

}  // namespace collect
