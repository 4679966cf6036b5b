#pragma once
// dcterm test: finds .test files, runs each in its own process, prints
// PASS/FAIL lines and a summary, and writes JUnit XML, coverage and
// updated snapshots when asked. Returns the exit status.
// program_name: how dcterm was started, for the command that runs a failed test again.
int run_tests(const char* program_name, int argc, char** argv);
