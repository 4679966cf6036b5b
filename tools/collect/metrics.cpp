/*
 * Keeps running counts of transfers, connections, database trouble and overload events in one
 * mutex-guarded MetricsSnapshot and hands out copies of it. The counting methods change the counts
 * and raise the change counter under the same lock, so a reader never sees one without the other.
 * Day counts roll over lazily: when a source's next transfer is recorded, and in the copy when
 * someone reads.
 */
#include "collect/metrics.h"

#include <ctime>

#include "collect/memory_budget.h"

namespace collect {

std::string local_date(std::chrono::system_clock::time_point at) {
  const std::time_t seconds = std::chrono::system_clock::to_time_t(at);
  std::tm parts{};
  localtime_r(&seconds, &parts);
  char text[16];
  std::strftime(text, sizeof text, "%Y-%m-%d", &parts);
  return text;
}

void Metrics::recorded(const std::string& source, const std::string& status, uint64_t bytes, uint64_t lines,
                       const std::string& received_at, const std::string& reason) {
  const auto now = std::chrono::system_clock::now();
  const std::string today = local_date(now);
  const std::lock_guard<std::mutex> lock(mutex_);
  // A source unknown so far gets its entry here, with zero counts and an empty date, which the
  // date check below then sets.
  SourceCounts& counts = counts_.sources[source];
  ++counts.transfers[status];
  counts.bytes += bytes;
  counts.lines += lines;
  counts.last_transfer = now;
  counts.last_status = status;
  if (counts.today != today) counts.today = today, counts.today_count = 0;
  ++counts.today_count;
  if (status == "checksum" || status == "incomplete") {
    counts_.rejected.push_back({source, received_at, status, reason});
    // One note goes in per call, so dropping one from the front is enough to hold the limit.
    if (counts_.rejected.size() > kRejectedKept) counts_.rejected.pop_front();
  }
  ++counts_.changes;
}

void Metrics::rate_held(const std::string& source) {
  const std::lock_guard<std::mutex> lock(mutex_);
  ++counts_.sources[source].rate_held;
  ++counts_.changes;
}

void Metrics::database_failed(const std::string& error, bool retry) {
  const std::lock_guard<std::mutex> lock(mutex_);
  ++counts_.database_errors;
  if (retry) ++counts_.database_retries;
  counts_.database_failing = true;
  counts_.database_error = error;
  ++counts_.changes;
}

// The attempt that succeeds after failures was itself a retry, so it is counted as one. While
// nothing is failing the call changes nothing, and readers that watch for changes stay quiet.
void Metrics::database_works() {
  const std::lock_guard<std::mutex> lock(mutex_);
  if (!counts_.database_failing) return;
  ++counts_.database_retries;
  counts_.database_failing = false;
  ++counts_.changes;
}

void Metrics::connections(uint64_t open) {
  const std::lock_guard<std::mutex> lock(mutex_);
  counts_.open_connections = open;
  ++counts_.changes;
}

void Metrics::overload(const char* event) {
  const std::lock_guard<std::mutex> lock(mutex_);
  ++counts_.overload[event];
  ++counts_.changes;
}

MetricsSnapshot Metrics::snapshot() const {
  const std::lock_guard<std::mutex> lock(mutex_);
  MetricsSnapshot copy = counts_;
  copy.buffered_bytes = memory_budget().used() + memory_budget().stored();
  copy.held_transfers = memory_budget().held_transfers();
  const std::string today = local_date(std::chrono::system_clock::now());
  // A source that sent nothing since midnight still carries yesterday's count; it is zeroed in the
  // copy only, and the stored entry waits for the next transfer.
  for (auto& [source, counts] : copy.sources)
    if (counts.today != today) counts.today = today, counts.today_count = 0;
  return copy;
}

Metrics& metrics() {
  static Metrics the_metrics;
  return the_metrics;
}

}  // namespace collect
