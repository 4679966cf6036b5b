#pragma once
// dcterm test: finds .test files, runs each in its own process, prints
// PASS/FAIL lines and a summary, and writes JUnit XML, coverage and
// updated snapshots when asked. Returns the exit status.
int run_tests(int argc, char** argv);
