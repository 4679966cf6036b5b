#pragma once
// Requests to end a run that come from outside the program: SIGTERM, SIGINT
// and SIGHUP, and the wall-clock limit of --timeout. The handlers only set a
// flag and have the observers' hub take the command hook; the run limits
// observer acts on the flag at the next command or wait pass, so the run
// ends through the terminal and every output file is complete.
// A second such signal before that takes the handler that was there
// before (the interactive window's restore, or the default action).
#include <csignal>

namespace stop_flags {
extern volatile std::sig_atomic_t requested_signal;
extern volatile std::sig_atomic_t time_is_up;
}  // namespace stop_flags

// Catches SIGTERM, SIGINT and SIGHUP from now on.
void catch_stop_signals();
// The signal that asked the run to end, or 0.
inline int stop_signal() { return stop_flags::requested_signal; }
// Starts the wall-clock limit; false when no timer can be set.
bool start_wall_clock_limit(double seconds);
inline bool wall_clock_limit_reached() { return stop_flags::time_is_up != 0; }
// Either of the two.
inline bool stop_asked() { return (stop_flags::requested_signal | stop_flags::time_is_up) != 0; }
