#pragma once
// What the collector has done, counted as it happens by the loop and the
// store threads and read whole, as a snapshot, by whoever reports it (the
// service manager's status line, /metrics, the status page).
#include <chrono>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <string>

namespace collect {

struct SourceCounts {
  std::map<std::string, uint64_t> transfers;  // by status: ok, duplicate, checksum, incomplete
  uint64_t bytes = 0;
  uint64_t lines = 0;
  uint64_t rate_held = 0;  // rejected transfers counted but not kept
  std::chrono::system_clock::time_point last_transfer{};
  std::string last_status;
  std::string today;  // the local date of today_count, YYYY-MM-DD
  uint64_t today_count = 0;
};

struct RejectedNote {
  std::string source;
  std::string received_at;  // UTC, ISO 8601
  std::string status;
  std::string reason;
};

struct MetricsSnapshot {
  std::map<std::string, SourceCounts> sources;
  std::deque<RejectedNote> rejected;  // the most recent last
  uint64_t database_errors = 0;       // attempts to record that failed
  uint64_t database_retries = 0;      // attempts made while the database was failing
  bool database_failing = false;
  std::string database_error;  // the last failure
  uint64_t open_connections = 0;
  uint64_t replies = 0;
  std::map<std::string, uint64_t> overload;  // by kOverloadEvents' names
  uint64_t buffered_bytes = 0;               // transfers' bytes held in memory
  uint64_t held_transfers = 0;               // verified transfers waiting for room in the inbox
  uint64_t changes = 0;  // rises with every change, for a reader that reports only news
  std::chrono::system_clock::time_point started{};
};

// What the collector did to stay within its limits, each counted by name.
constexpr const char* kOverloadEvents[] = {
    "idle_closed",        // a connection outside a transfer silent past --idle-timeout
    "gave_way",           // the longest-idle connection closed for a new one at the cap
    "connection_refused", // a new connection refused: every slot inside a transfer
    "memory_closed",      // the greediest connection closed at the bound of buffered bytes
    "transfer_refused",   // a verified transfer neither kept nor held: memory or inbox
    "accept_paused",      // accepting paused: no descriptor left
    "inbox_full",         // a verified transfer held in memory: the inbox had no room
};

class Metrics {
 public:
  static constexpr size_t kRejectedKept = 20;

  Metrics() { counts_.started = std::chrono::system_clock::now(); }
  void recorded(const std::string& source, const std::string& status, uint64_t bytes, uint64_t lines,
                const std::string& received_at, const std::string& reason);
  void rate_held(const std::string& source);
  void database_failed(const std::string& error, bool retry);
  void database_works();
  void connections(uint64_t open);
  void overload(const char* event);
  MetricsSnapshot snapshot() const;

 private:
  mutable std::mutex mutex_;
  MetricsSnapshot counts_;
};

// The collector's one set of counts.
Metrics& metrics();

// Today's local date, YYYY-MM-DD.
std::string local_date(std::chrono::system_clock::time_point at);

}  // namespace collect
