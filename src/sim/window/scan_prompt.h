#pragma once
// The scan prompt of the status line: the operator types a barcode and,
// after a blank, the scanner's symbology code, as a script's scan line
// writes them ("4006381333931 18"; \xHH and \s stand for any byte).
#include <optional>
#include <string>

#include "sim/window/layout.h"
#include "sim/window/prompt_line.h"
#include "sim/script/script.h"

class ScanPrompt {
 public:
  enum class Outcome { Editing, Scanned, Cancelled };

  ScanPrompt();
  void open() { line_.open(); }
  bool is_open() const { return line_.is_open(); }
  // Takes one host key; Scanned puts the scan into scan.
  Outcome key(const std::string& host_key, std::optional<ScriptEvent>& scan);
  void status(StatusLine& status) const { line_.status(status); }
  StatusLine status() const { return line_.status(); }

 private:
  PromptLine line_;
};
