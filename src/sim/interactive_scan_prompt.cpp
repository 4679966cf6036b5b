#include "sim/interactive_scan_prompt.h"

namespace {
constexpr const char* kPrompt = "Scan: ";
constexpr size_t kLongestText = 120;
}  // namespace

void ScanPrompt::open() {
  open_ = true;
  text_.clear();
  problem_.clear();
}

ScanPrompt::Outcome ScanPrompt::key(const std::string& host_key, std::optional<ScriptEvent>& scan) {
  if (host_key == "Esc" || host_key == "C-g") {
    open_ = false;
    return Outcome::Cancelled;
  }
  if (host_key == "Enter") {
    if (text_.empty()) {
      open_ = false;
      return Outcome::Cancelled;
    }
    ScriptError error;
    const auto events = parse_script("scan " + text_, error);
    if (!events || events->size() != 1) {
      problem_ = error.message;
      return Outcome::Editing;
    }
    scan = (*events)[0];
    open_ = false;
    return Outcome::Scanned;
  }
  problem_.clear();
  if (host_key == "Backspace" || host_key == "Delete") {
    if (!text_.empty()) text_.pop_back();
  } else if (text_.size() < kLongestText && (host_key == "Space" || host_key.size() == 1)) {
    text_ += host_key == "Space" ? ' ' : host_key[0];
  }
  return Outcome::Editing;
}

StatusLine ScanPrompt::status() const {
  StatusLine status;
  status.text = kPrompt + text_;
  status.right = {problem_.empty() ? "Enter: scan  Esc: cancel" : problem_};
  status.alert = !problem_.empty();
  status.cursor_column = static_cast<int>(status.text.size());
  return status;
}
