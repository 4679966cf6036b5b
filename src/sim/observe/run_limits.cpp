/*
 * Ends a run from inside before_command or a wait. Command count, stop signal and wall clock are
 * tested in that order, and the first that applies goes to end, which names the place and
 * terminates through the terminal. Since end does not return, a command over the limit is not run.
 */
#include "sim/observe/run_limits.h"


#include <csignal>
#include <cstring>

#include "platform/terminal.h"
#include "sim/observe/command_place.h"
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

void RunLimits::before_command(uint32_t offset) {
  // END is the program ending by itself, never a runaway.
  const bool runs_a_command = std::strcmp(command_word_at(offset), "END") != 0;
  // With a limit of 1000 the count reaches 1001 before the 1001st command and the run ends there;
  // a limit of 0 skips the counting.
  if (runs_a_command && settings_.max_commands != 0 && ++commands_ > settings_.max_commands)
    end("--max-commands " + std::to_string(settings_.max_commands) + " reached", kLimitStatus);
  check();
}

void RunLimits::check() {
  // The status is 128 plus the signal number, so SIGTERM, which is 15, gives 143.
  if (const int signal_number = stop_signal(); signal_number != 0)
    end(std::string("ended by ") + signal_name(signal_number), signal_status(signal_number));
  if (!settings_.timeout.empty() && wall_clock_limit_reached())
    end("--timeout " + settings_.timeout + " reached", kLimitStatus);
}

void RunLimits::end(const std::string& why, uint8_t status) {
  const ObserverHub& hub = ObserverHub::instance();
  const std::string where = hub.running_command() ? describe_command(hub.current_offset(), map_) : "start-up";
  terminal_.terminate(status, "dcterm: " + why + " at " + where + "\n");
}
