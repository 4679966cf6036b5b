// Tracefiles on any text, as dcterm test reads the ones its runs leave:
// what parses writes back as text that parses to the same coverage, and
// merging it into nothing gives it again.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "sim/observe/lcov.h"

namespace {

bool same(const Coverage& a, const Coverage& b) {
  if (a.size() != b.size()) return false;
  for (const auto& [file, counts] : a) {
    const auto other = b.find(file);
    if (other == b.end() || other->second.lines != counts.lines || other->second.branches != counts.branches)
      return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::string error;
  const std::optional<Coverage> coverage = parse_lcov(text, error);
  if (!coverage) return 0;
  const std::optional<Coverage> again = parse_lcov(lcov_text(*coverage), error);
  if (!again || !same(*again, *coverage)) std::abort();
  Coverage merged;
  merge_coverage(merged, *coverage);
  if (!same(merged, *coverage)) std::abort();
  merge_coverage(merged, *coverage);
  for (const auto& [file, counts] : merged)
    for (const auto& [line, times] : counts.lines)
      if (times < coverage->at(file).lines.at(line)) std::abort();
  return 0;
}
