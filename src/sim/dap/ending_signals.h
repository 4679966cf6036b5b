#pragma once
// The adapter's disk copy is removed however the editor ends the adapter:
// SIGTERM, SIGINT and SIGHUP are taken by a thread of their own (blocked in
// every other thread), which removes the folder and then lets the signal end
// the process as it would have.
#include <string>

// Call before any other thread starts, so that each inherits the blocked signals.
void take_ending_signals();
// The folder to remove when such a signal comes ("" for none).
void remove_on_ending_signal(const std::string& folder);
