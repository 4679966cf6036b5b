#pragma once
// Sets up the simulated terminal from the options and runs the runtime in it.
#include "sim/options.h"

// Runs the whole process life; returns only on a set-up error (exit status).
int run_session(const Options& options);
