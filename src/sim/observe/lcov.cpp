/*
 * Writes coverage maps as lcov text, reads such text back and sums several maps into one. Reading
 * and merging share the same saturating additions, so counts stop at INT64_MAX instead of
 * wrapping. Throughout, a branch count of -1 means its command never ran, which is kept apart from
 * 0, a way not taken.
 */
#include "sim/observe/lcov.h"

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <sstream>

namespace {

std::string record_of(const std::string& file, const FileCoverage& c) {
  std::string text = "TN:\nSF:" + file + "\n";
  size_t branches_hit = 0;
  for (const auto& [key, taken] : c.branches) {
    text += "BRDA:" + std::to_string(key[0]) + "," + std::to_string(key[1]) + "," + std::to_string(key[2]) + "," +
            (taken < 0 ? std::string("-") : std::to_string(taken)) + "\n";
    // Neither -1 nor 0 counts as hit; the comparison adds 1 only for a way really taken.
    branches_hit += taken > 0;
  }
  text += "BRF:" + std::to_string(c.branches.size()) + "\nBRH:" + std::to_string(branches_hit) + "\n";
  size_t lines_hit = 0;
  for (const auto& [line, count] : c.lines) {
    text += "DA:" + std::to_string(line) + "," + std::to_string(count) + "\n";
    lines_hit += count > 0;
  }
  text += "LF:" + std::to_string(c.lines.size()) + "\nLH:" + std::to_string(lines_hit) + "\nend_of_record\n";
  return text;
}

// Counts of many runs add up to at most the largest count, never around it.
int64_t add_counts(int64_t a, int64_t b) { return a > INT64_MAX - b ? INT64_MAX : a + b; }
// Line counts stay within what a tracefile can say again (a signed count).
uint64_t add_counts(uint64_t a, uint64_t b) {
  constexpr uint64_t kLargest = INT64_MAX;
  // Testing a first keeps kLargest - a from wrapping below zero.
  return a > kLargest || b > kLargest - a ? kLargest : a + b;
}

// Reads "N,N,...": exactly count numbers; '-' allowed for the last when dash_last.
bool numbers(const std::string& text, size_t count, bool dash_last, std::array<int64_t, 4>& out) {
  std::istringstream in(text);
  std::string item;
  size_t n = 0;
  while (std::getline(in, item, ',')) {
    // Refusing an item past count also keeps the writes to out within the numbers asked for.
    if (n == count) return false;
    if (dash_last && n + 1 == count && item == "-") {
      out[n++] = -1;
      continue;
    }
    // Signs and spaces, which strtoll would accept, are refused here; errno then reveals a number
    // too large for long long.
    if (item.empty() || item.find_first_not_of("0123456789") != std::string::npos) return false;
    errno = 0;
    const long long value = std::strtoll(item.c_str(), nullptr, 10);
    if (errno == ERANGE) return false;
    out[n++] = value;
  }
  return n == count;
}

}  // namespace

std::string lcov_text(const Coverage& coverage) {
  std::string text;
  for (const auto& [file, c] : coverage) text += record_of(file, c);
  return text;
}

std::optional<Coverage> parse_lcov(const std::string& text, std::string& error) {
  Coverage coverage;
  FileCoverage* current = nullptr;
  std::istringstream in(text);
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) {
    std::array<int64_t, 4> v{};
    const auto bad = [&] { return error = "line " + std::to_string(number) + ": " + line, std::nullopt; };
    if (line.rfind("SF:", 0) == 0) {
      // Several records for one file share an entry, so their counts add up. The pointer stays
      // valid as files are added, since std::map does not move its elements.
      current = &coverage[line.substr(3)];
    } else if (line == "end_of_record") {
      current = nullptr;
    } else if (line.rfind("DA:", 0) == 0) {
      // DA may carry a checksum as a third item; only line and count matter.
      const std::string items = line.substr(3, line.find(',', line.find(',') + 1) - 3);
      // "DA:12,5,sum" leaves "12,5" in items. The bound on v[0] lets the line number fit the int
      // key.
      if (current == nullptr || !numbers(items, 2, false, v) || v[0] > INT32_MAX) return bad();
      uint64_t& count = current->lines[static_cast<int>(v[0])];
      count = add_counts(count, static_cast<uint64_t>(v[1]));
    } else if (line.rfind("BRDA:", 0) == 0) {
      if (current == nullptr || !numbers(line.substr(5), 4, true, v) || v[0] > INT32_MAX || v[1] > INT32_MAX ||
          v[2] > INT32_MAX)
        return bad();
      // A new branch starts as never run. A real count first turns -1 into 0, so "-" followed by 3
      // gives 3 and not 2.
      int64_t& taken = current->branches.try_emplace({int(v[0]), int(v[1]), int(v[2])}, -1).first->second;
      if (v[3] >= 0) taken = add_counts(taken < 0 ? 0 : taken, v[3]);
    }
  }
  return coverage;
}

void merge_coverage(Coverage& into, const Coverage& other) {
  for (const auto& [file, c] : other) {
    FileCoverage& target = into[file];
    for (const auto& [line, count] : c.lines) target.lines[line] = add_counts(target.lines[line], count);
    for (const auto& [key, taken] : c.branches) {
      int64_t& sum = target.branches.try_emplace(key, -1).first->second;
      // Two branches at -1 stay at -1, while -1 merged with 0 becomes 0: the command ran, but not
      // this way.
      if (taken >= 0) sum = add_counts(sum < 0 ? int64_t{0} : sum, taken);
    }
  }
}
