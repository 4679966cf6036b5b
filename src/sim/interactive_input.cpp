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

// With nothing outstanding the next event goes, whatever its kind; with one
// left untaken by a wait, the next event of the other kind may pass it.
std::deque<ScriptEvent>::const_iterator InputFeed::next_offer(const Terminal& terminal) const {
  return std::find_if(pending_.begin(), pending_.end(), [&](const ScriptEvent& event) {
    const bool kind_outstanding = std::any_of(offered_.begin(), offered_.end(),
                                              [&](const ScriptEvent& e) { return e.kind == event.kind; });
    return !kind_outstanding && !queued(terminal, event.kind);
  });
}

void InputFeed::offer(Terminal& terminal) {
  const auto it = next_offer(terminal);
  if (it == pending_.end()) return;
  if (it->kind == ScriptEvent::Kind::Key) terminal.keys.push_back(it->key);
  else terminal.scans.push_back(Scan{it->text, it->symbology});
  offered_.push_back(*it);
  pending_.erase(it);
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
