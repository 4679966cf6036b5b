// The headless script parser on arbitrary text: every line kind with its
// escapes, numbers and file names, and the header lines of a .test file in
// front of it; what parses writes back as lines that parse to the same events.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fuzz/fuzz_run.h"
#include "sim/script/script.h"
#include "sim/test_runner/test_file.h"

namespace {

// The same text as a .test file: its headers read, its script parsed.
void as_test_file(const uint8_t* data, size_t size) {
  static const std::string folder = fuzz::scratch_disk("script");
  fuzz::put_file(folder, "fuzz.test", data, size);
  const std::string path = folder + "/fuzz.test";
  std::string error;
  const std::optional<TestFile> test = read_test_file(path, error);
  ScriptError script_error;
  if (test) parse_script(test->script, script_error, folder_of(path));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  as_test_file(data, size);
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
    same = a.kind == b.kind && a.key == b.key && a.text == b.text && a.symbology == b.symbology &&
           (a.expect == nullptr) == (b.expect == nullptr);
    if (same && a.expect != nullptr) {
      const Expectation &x = *a.expect, &y = *b.expect;
      same = x.kind == y.kind && x.number == y.number && x.columns == y.columns && x.column == y.column &&
             x.hidden == y.hidden && x.to_fill == y.to_fill;
    }
  }
  if (!same && again.size() <= kMaxScriptLine) {
    std::fprintf(stderr, "written lines read back differently:\n%s\n", again.c_str());
    std::abort();
  }
  return 0;
}
