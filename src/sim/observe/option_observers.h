#pragma once
// The observers that run options ask for (--trace, --max-commands,
// --timeout, and the stop signals every run catches), put on the hub in the
// order they must see each command: the run limits first, so a command they
// stop is never traced as run.
#include <string>

#include "sim/observe/failure_report.h"
#include "sim/observe/source_map.h"
#include "sim/options.h"

class Terminal;

// False with error set when the trace cannot be written or no timer set.
// Installed again, they replace the ones before.
bool install_option_observers(const Options& options, const SourceMap& map, Terminal& terminal, std::string& error);

// The observers every run has after those and the debugger: the failure
// report, telling sink, and --coverage. Installed again, they replace the
// ones before.
void install_report_observers(const Options& options, const SourceMap& map, FailureReport::Sink sink);
