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
// left untaken by a wait, the next event of the other kind may pass it. A
// clock change waits until every event before it was taken and holds back
// the events after it.
std::deque<ScriptEvent>::const_iterator InputFeed::next_offer(const Terminal& terminal) const {
  for (auto it = pending_.begin(); it != pending_.end(); ++it) {
    if (it->kind == ScriptEvent::Kind::Clock) return offered_.empty() ? it : pending_.end();
    const bool kind_outstanding = std::any_of(offered_.begin(), offered_.end(),
                                              [&](const ScriptEvent& e) { return e.kind == it->kind; });
    if (!kind_outstanding && !queued(terminal, it->kind)) return it;
  }
  return pending_.end();
}

// A clock change takes no wait of its own: the next event follows it at once.
void InputFeed::offer(Terminal& terminal) {
  const auto it = next_offer(terminal);
  if (it == pending_.end()) return;
  if (it->kind == ScriptEvent::Kind::Clock) {
    const ScriptEvent change = *it;
    pending_.erase(it);
    if (change_clock_) change_clock_(terminal, change);
    return offer(terminal);
  }
  if (it->kind == ScriptEvent::Kind::Key) terminal.keys.push_back(it->key);
  else terminal.scans.push_back(Scan{it->text, it->symbology});
  offered_.push_back(*it);
  pending_.erase(it);
}

void InputFeed::record(const ScriptEvent& event) {
  if (record_ != nullptr) record_->event(event);
}
