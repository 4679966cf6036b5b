#pragma once
// The service manager's notification socket, by its datagram protocol: a
// datagram of "NAME=VALUE" lines to the AF_UNIX socket NOTIFY_SOCKET names
// (a path, or @ for the abstract namespace). READY=1 once the collector
// serves, STATUS= with its counts, WATCHDOG=1 at half of WATCHDOG_USEC when
// the unit asks for it (and WATCHDOG_PID, when set, is this process),
// STOPPING=1 on the way out. Without NOTIFY_SOCKET it does nothing.
#include <chrono>
#include <optional>
#include <string>

#include "collect/metrics.h"

namespace collect {

class ServiceNotifier {
 public:
  ServiceNotifier();  // reads the environment
  ~ServiceNotifier();
  ServiceNotifier(const ServiceNotifier&) = delete;
  ServiceNotifier& operator=(const ServiceNotifier&) = delete;

  bool active() const { return fd_ >= 0; }
  // How often the manager wants to hear from it: half its watchdog time.
  std::optional<std::chrono::milliseconds> watchdog_period() const { return watchdog_; }
  // Sends the lines in one datagram; false when it could not be sent.
  bool send(const std::string& lines) const;

 private:
  int fd_ = -1;
  std::string address_;
  std::optional<std::chrono::milliseconds> watchdog_;
};

// "STATUS=..." of the counts, one line.
std::string status_line(const MetricsSnapshot& counts);

}  // namespace collect
