#pragma once
// Requests to end a run that come from outside the program: SIGTERM, SIGINT
// and SIGHUP, and the wall-clock limit of --timeout. The handlers only set a
// flag; the run limits observer acts on it at the next command or wait pass,
// so the run ends through the terminal and every output file is complete.
// A second such signal before that takes the handler that was there
// before (the interactive window's restore, or the default action).

// Catches SIGTERM, SIGINT and SIGHUP from now on.
void catch_stop_signals();
// The signal that asked the run to end, or 0.
int stop_signal();
// Starts the wall-clock limit; false when no timer can be set.
bool start_wall_clock_limit(double seconds);
bool wall_clock_limit_reached();
