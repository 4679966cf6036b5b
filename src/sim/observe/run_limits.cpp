/*
 * Counts commands and looks for stop requests, ending the run through the terminal when a limit or
 * signal applies. The count is checked before each command, while signals and the timeout are also
 * checked during waits.
 */
#include "sim/observe/run_limits.h"

#include <csignal>

#include "platform/terminal.h"
#include "sim/observe/command_place.h"
#include "sim/observe/runtime_view.h"
#include "sim/observe/stop_requests.h"

namespace {

const char* signal_name(int signal_number) {
  switch (signal_number) {
    case SIGTERM: return "SIGTERM";
    case SIGINT: return "SIGINT";
    case SIGHUP: return "SIGHUP";
    default: return "a signal";
  }
}

}  // namespace

bool RunLimits::wants_commands() const { return settings_.max_commands != 0 || stop_asked(); }

void RunLimits::before_command(uint32_t offset) {
  // With a limit of 1000, the 1001st command raises the count to 1001 and is stopped before it
  // runs.
  if (settings_.max_commands != 0 && ++commands_ > settings_.max_commands) limit_reached(offset);
  if (stop_asked()) check(offset);
}

void RunLimits::limit_reached(uint32_t offset) {
  // END is the program ending by itself, never a runaway.
  const bool at_end = offset >= runtime_view::program_capacity() || runtime_view::program()[offset] == OP_END;
  if (!at_end) end("--max-commands " + std::to_string(settings_.max_commands) + " reached", kLimitStatus, offset);
  // Reached only at END, since end does not return: END is taken out of the count again.
  --commands_;
}

void RunLimits::check(uint32_t offset) {
  // The signal is tested first, so its status wins over a timeout; SIGTERM gives 128 + 15 = 143.
  if (const int signal_number = stop_signal(); signal_number != 0)
    end(std::string("ended by ") + signal_name(signal_number), signal_status(signal_number), offset);
  if (!settings_.timeout.empty() && wall_clock_limit_reached())
    end("--timeout " + settings_.timeout + " reached", kLimitStatus, offset);
}

void RunLimits::end(const std::string& why, uint8_t status, uint32_t offset) {
  const std::string where = offset != kNoCommand ? describe_command(offset, map_) : "start-up";
  terminal_.terminate(status, "dcterm: " + why + " at " + where + "\n");
}
