// The window's prompts fed any key names: the texts stay within their room,
// a scan entered parses back as the scan it made, and a clock change entered
// is one the clock takes.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "sim/script/script.h"
#include "sim/window/clock_prompt.h"
#include "sim/window/prompt_line.h"
#include "sim/window/scan_prompt.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ScanPrompt scan;
  ClockPrompt clock;
  PromptLine bare("Lot:", 8, "Enter", false);
  scan.open();
  clock.open();
  bare.open();
  const ClockSetting setting;
  const std::time_t now = 1700000000;
  const std::string input(reinterpret_cast<const char*>(data), size);
  // Key names one a line, as the window names host keys ("a", "Space", "Backspace", "Enter", "Esc", ...),
  // and any other name.
  for (size_t start = 0; start <= input.size();) {
    const size_t end = std::min(input.find('\n', start), input.size());
    const std::string key = input.substr(start, end - start);
    start = end + 1;
    // The window names a character key by the character alone, printable and no blank ("Space").
    if (key.size() == 1 && (key[0] <= 0x20 || key[0] >= 0x7F)) continue;
    std::optional<ScriptEvent> scanned;
    if (!scan.is_open()) scan.open();
    if (scan.key(key, scanned) == ScanPrompt::Outcome::Scanned) {
      if (!scanned || scanned->kind != ScriptEvent::Kind::Scan) std::abort();
      ScriptEvent again;
      std::string message;
      if (!parse_scan(script_line(*scanned).substr(5), again, message) || again.text != scanned->text ||
          again.symbology != scanned->symbology)
        std::abort();
    }
    std::string change;
    if (!clock.is_open()) clock.open();
    if (clock.key(key, setting, now, change) == ClockPrompt::Outcome::Changed) {
      std::string problem;
      if (!changed_clock(change, setting, now, problem)) std::abort();
    }
    if (!bare.is_open()) bare.open();
    if (bare.key(key) == PromptLine::Key::Entered) bare.close();
    if (bare.text().size() > 8 || bare.text().find(' ') != std::string::npos) std::abort();
    (void)scan.status();
    (void)clock.status();
    (void)bare.status();
  }
  return 0;
}
