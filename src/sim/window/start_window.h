#pragma once
// Sets up the interactive front end from the options: key map, recording,
// scanner feed and the curses console, with the user's terminal restored on
// every way out.
#include <cstdio>
#include <string>

#include "platform/terminal.h"
#include "sim/options.h"

// Nothing, with error set, when a file cannot be used or there is no window.
// screens: each new screen goes there (may be null).
FrontEnd* start_window(const Options& options, Terminal& terminal, FILE* screens, std::string& error);
// The comment a recording opens with: the program, the options, how to replay it.
std::string recording_head(const Options& options, const ClockSetting& clock);
