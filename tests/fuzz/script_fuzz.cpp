// The headless script parser on arbitrary text: every line kind with its
// escapes, numbers and file names; what parses writes back as lines that
// parse to the same events.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "sim/script.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  ScriptError error;
  std::vector<ScriptError> warnings;
  // host-file names resolve against a directory of nothing in particular.
  const auto events = parse_script(text, error, "/nonexistent", &warnings);
  if (!events) return 0;
  std::string again;
  for (const ScriptEvent& e : *events) again += script_line(e) + "\n";
  const auto back = parse_script(again, error);
  bool same = back && back->size() == events->size();
  for (size_t i = 0; same && i < events->size(); ++i) {
    const ScriptEvent &a = (*events)[i], &b = (*back)[i];
    same = a.kind == b.kind && a.key == b.key && a.text == b.text && a.symbology == b.symbology;
  }
  if (!same && again.size() <= kMaxScriptLine) {
    std::fprintf(stderr, "written lines read back differently:\n%s\n", again.c_str());
    std::abort();
  }
  return 0;
}
