#pragma once
// A launch request's run: the program (source or MACRO), its disk (a folder,
// or a fresh copy of a fixture folder, or a fresh empty one), the clock, the
// script timeline and the command limit, set up on a headless terminal.
#include <string>

#include <nlohmann/json.hpp>

#include "sim/options.h"

class DebugSession;

// Sets up the terminal and the session's view of it; "" or the reason.
std::string launch_run(const nlohmann::json& arguments, const Options& options, DebugSession& session);
