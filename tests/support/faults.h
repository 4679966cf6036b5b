#pragma once
// Faults for end-to-end tests: a disk that fills up, a process killed.
#include <chrono>
#include <functional>
#include <string>

#include "support/harness.h"

// Runs the script with the process's file size limit at limit bytes, as a
// full disk would stop a write.
RunResult run_with_file_limit(Harness& h, unsigned long limit, const std::string& script = "ENTER");

// Starts the dcterm executable on the harness's disk with the script file
// .script, waits until started() holds (at most 20 s, so a slow start cannot
// eat the delay), lets it run for delay and kills it. False if it ended by itself.
bool run_and_kill(const Harness& h, std::chrono::microseconds delay, const std::function<bool()>& started);
