#pragma once
// JUnit XML of a test run, for CI servers.
#include <string>
#include <vector>

#include "sim/test_runner/test_process.h"

std::string junit_xml(const std::vector<TestOutcome>& outcomes);
// Text made fit for XML: markup characters escaped, bytes XML cannot hold
// (controls, broken UTF-8) replaced by '?'.
std::string xml_text(const std::string& text);
