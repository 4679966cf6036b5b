// dcterm test --update on any test text and any updates (as a run writes
// them): nothing is read outside the text; without updates, and for updates
// of lines the text does not have, the text comes back line for line.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "sim/test_runner/snapshot_update.h"

namespace {

// The text as the update writes it: every line ended by a line break.
std::string lines_ended(const std::string& text) {
  std::string out;
  for (size_t start = 0; start < text.size();) {
    const size_t end = std::min(text.find('\n', start), text.size());
    out.append(text, start, end - start) += '\n';
    start = end + 1;
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  const size_t split = input.find('\0');
  const std::string text = input.substr(0, split);
  const std::string updates = split == std::string::npos ? "" : input.substr(split + 1);
  const UpdatedText none = apply_display_updates(text, "");
  if (none.text != lines_ended(text) || none.screens != 0 || none.lines != 0) std::abort();
  const UpdatedText updated = apply_display_updates(text, updates);
  size_t update_lines = 1;
  for (char c : updates) update_lines += c == '\n';
  if (updated.screens + updated.lines > update_lines) std::abort();
  if (updated.screens + updated.lines == 0 && updated.text != none.text) std::abort();
  // A line far past the text's end changes nothing.
  const UpdatedText beyond = apply_display_updates(text, "999999999 expect-cursor 1,1\n");
  if (beyond.lines != 0 || beyond.text != none.text) std::abort();
  return 0;
}
