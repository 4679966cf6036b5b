#include "sim/interactive_input.h"

#include <algorithm>

bool InputFeed::queued(const Terminal& terminal, ScriptEvent::Kind kind) const {
  return kind == ScriptEvent::Kind::Key ? !terminal.keys.empty() : !terminal.scans.empty();
}

void InputFeed::note_taken(const Terminal& terminal) {
  for (auto it = offered_.begin(); it != offered_.end();) {
    if (queued(terminal, it->kind)) {
      ++it;
      continue;
    }
    record(*it);
    it = offered_.erase(it);
  }
}

void InputFeed::offer(Terminal& terminal) {
  // With nothing outstanding the next event goes, whatever its kind; with one
  // left untaken by a wait, the next event of the other kind may pass it.
  for (auto it = pending_.begin(); it != pending_.end(); ++it) {
    const bool kind_outstanding = std::any_of(offered_.begin(), offered_.end(),
                                              [&](const ScriptEvent& e) { return e.kind == it->kind; });
    if (kind_outstanding || queued(terminal, it->kind)) continue;
    if (it->kind == ScriptEvent::Kind::Key) terminal.keys.push_back(it->key);
    else terminal.scans.push_back(Scan{it->text, it->symbology});
    offered_.push_back(*it);
    pending_.erase(it);
    return;
  }
}

void InputFeed::record_to(FILE* file) {
  record_ = file;
  if (record_ == nullptr) return;
  std::fputs("# recorded by dcterm: replay with dcterm --script FILE\n", record_);
  std::fflush(record_);
}

void InputFeed::record(const ScriptEvent& event) {
  if (record_ == nullptr) return;
  std::fputs((script_line(event) + "\n").c_str(), record_);
  std::fflush(record_);
}
