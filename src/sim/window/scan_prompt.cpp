/*
 * Turns the text typed at the prompt into a scan event, and closes the prompt only once that text
 * parses.
 */
#include "sim/window/scan_prompt.h"

ScanPrompt::ScanPrompt() : line_("Scan: ", 120, "Enter: scan  Esc: cancel", true) {}

ScanPrompt::Outcome ScanPrompt::key(const std::string& host_key, std::optional<ScriptEvent>& scan) {
  switch (line_.key(host_key)) {
    case PromptLine::Key::Editing: return Outcome::Editing;
    case PromptLine::Key::Cancelled: return Outcome::Cancelled;
    case PromptLine::Key::Entered: break;
  }
  // Read as the rest of a script's scan line.
  ScriptEvent event;
  // A text that does not parse leaves the prompt open and scan untouched.
  if (!parse_scan(line_.text(), event, line_.problem())) return Outcome::Editing;
  scan = std::move(event);
  line_.close();
  return Outcome::Scanned;
}
