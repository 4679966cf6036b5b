/*
 * Limits how many rejected transfers of one source are kept in a time window and counts the
 * others. admit() opens a source's window at its first rejected transfer and decides on each one;
 * ended() reports and removes windows that are over, and next_report() tells when it is next worth
 * calling. The windows are shared under one mutex.
 */
#include "collect/reject_budget.h"

namespace collect {

namespace {
std::string transfers(uint64_t n, const char* what) {
  return std::to_string(n) + " " + what + (n == 1 ? " transfer" : " transfers");
}
}  // namespace

bool RejectBudget::admit(const std::string& source, Clock::time_point at, uint64_t bytes,
                         std::vector<std::string>& notices) {
  const std::lock_guard<std::mutex> lock(mutex_);
  auto [found, fresh] = windows_.try_emplace(source);
  Window& window = found->second;
  // A clock set back starts a new minute too, rather than one that never ends.
  if (fresh || at >= window.start + window_ || at < window.start) {
    // The old window is summed up before it is overwritten, or its count would go unreported if
    // ended() had not run in between.
    if (!fresh && window.counted > 0) notices.push_back(summary(source, window));
    window = Window{at};
  }
  if (window.kept < kept_per_window_) {
    ++window.kept;
    return true;
  }
  // Only the first transfer past the limit gives a notice: with 10 kept, that is the 11th.
  if (window.counted++ == 0)
    notices.push_back(source + ": " + transfers(kept_per_window_, "rejected") +
                      " within a minute; more are counted until it is over, not kept");
  window.counted_bytes += bytes;
  return false;
}

std::vector<std::string> RejectBudget::ended(Clock::time_point now, bool all) {
  const std::lock_guard<std::mutex> lock(mutex_);
  std::vector<std::string> lines;
  for (auto it = windows_.begin(); it != windows_.end();) {
    const Window& window = it->second;
    // A window that starts after now, as when the clock was set back, counts as over too. Windows
    // without a count are removed silently, so quiet sources do not pile up.
    if (!all && now >= window.start && now < window.start + window_) {
      ++it;
      continue;
    }
    if (window.counted > 0) lines.push_back(summary(it->first, window));
    it = windows_.erase(it);
  }
  return lines;
}

std::optional<RejectBudget::Clock::time_point> RejectBudget::next_report() const {
  const std::lock_guard<std::mutex> lock(mutex_);
  std::optional<Clock::time_point> next;
  for (const auto& [source, window] : windows_) {
    // Windows that only kept transfers owe no line and so set no wake-up time.
    if (window.counted > 0 && (!next || window.start + window_ < *next)) next = window.start + window_;
  }
  return next;
}

std::string RejectBudget::summary(const std::string& source, const Window& window) {
  return source + ": " + transfers(window.counted, "more rejected") + " (" + std::to_string(window.counted_bytes) +
         " bytes) within the minute, counted, not kept";
}

}  // namespace collect
