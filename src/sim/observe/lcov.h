#pragma once
// Coverage of macro programs as lcov tracefiles: per source file the count
// of each line that holds a command and of each IF's two ways. Read back and
// summed, so that the runs of many tests make one report.
#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>

struct FileCoverage {
  std::map<int, uint64_t> lines;  // line -> times run
  // (line, block, branch) -> times taken; -1 when the command never ran ("-").
  std::map<std::array<int, 3>, int64_t> branches;
};

// Source file (as written after SF:) -> its coverage.
using Coverage = std::map<std::string, FileCoverage>;

std::string lcov_text(const Coverage& coverage);
// Nothing, with error naming the line, for text that is no tracefile.
std::optional<Coverage> parse_lcov(const std::string& text, std::string& error);
void merge_coverage(Coverage& into, const Coverage& other);
