#pragma once
// A noisy line forms rejected transfers as fast as its bytes come, each a
// file in rejected/ and a row. Per source, the first few rejected transfers
// of a minute are kept, enough to show what goes wrong; the rest of that
// minute are only counted: one log line says when counting begins, one how
// many were not kept once the minute is over. Verified transfers never pass
// through here. Shared by the store threads.
#include <chrono>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace collect {

class RejectBudget {
 public:
  using Clock = std::chrono::system_clock;
  static constexpr size_t kKeptPerWindow = 10;
  static constexpr std::chrono::seconds kWindow{60};

  explicit RejectBudget(size_t kept_per_window = kKeptPerWindow, std::chrono::seconds window = kWindow)
      : kept_per_window_(kept_per_window), window_(window) {}
  // Whether the rejected transfer of bytes that came from source at `at` is
  // kept; notices gets the log lines this decision owes.
  bool admit(const std::string& source, Clock::time_point at, uint64_t bytes, std::vector<std::string>& notices);
  // The log lines of the minutes over by now, or of all of them.
  std::vector<std::string> ended(Clock::time_point now, bool all = false);
  // When the next minute with a count ends.
  std::optional<Clock::time_point> next_report() const;

 private:
  struct Window {
    Clock::time_point start;
    size_t kept = 0;
    uint64_t counted = 0;
    uint64_t counted_bytes = 0;
  };
  static std::string summary(const std::string& source, const Window& window);

  size_t kept_per_window_;
  std::chrono::seconds window_;
  mutable std::mutex mutex_;
  std::map<std::string, Window> windows_;
};

}  // namespace collect
