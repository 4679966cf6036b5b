/*
 * Turns a typed line into a scan event by handing it to the script parser, so the prompt accepts
 * what a script accepts.
 */
#include "sim/interactive_scan_prompt.h"

ScanPrompt::ScanPrompt() : line_("Scan: ", 120, "Enter: scan  Esc: cancel", true) {}

ScanPrompt::Outcome ScanPrompt::key(const std::string& host_key, std::optional<ScriptEvent>& scan) {
  switch (line_.key(host_key)) {
    case PromptLine::Key::Editing: return Outcome::Editing;
    case PromptLine::Key::Cancelled: return Outcome::Cancelled;
    case PromptLine::Key::Entered: break;
  }
  ScriptError error;
  const auto events = parse_script("scan " + line_.text(), error);
  // Anything but exactly one event keeps the prompt open for correction, and scan stays untouched.
  if (!events || events->size() != 1) {
    line_.fail(error.message);
    return Outcome::Editing;
  }
  scan = (*events)[0];
  line_.close();
  return Outcome::Scanned;
}
