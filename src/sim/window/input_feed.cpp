#include "sim/window/input_feed.h"

#include <algorithm>
#include <ctime>

namespace {
constexpr size_t kRoomAtStart = 128;  // keys waiting at once, before the feed has to grow
}  // namespace

InputFeed::InputFeed() {
  pending_.reserve(kRoomAtStart);
  offered_.reserve(2);  // at most one of each kind
}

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
size_t InputFeed::next_offer(const Terminal& terminal) const {
  for (size_t i = 0; i < pending_.size(); ++i) {
    const ScriptEvent& event = pending_[i];
    if (event.kind == ScriptEvent::Kind::Clock) return offered_.empty() ? i : pending_.size();
    const bool kind_outstanding = std::any_of(offered_.begin(), offered_.end(),
                                              [&](const ScriptEvent& e) { return e.kind == event.kind; });
    if (!kind_outstanding && !queued(terminal, event.kind)) return i;
  }
  return pending_.size();
}

// A clock change takes no wait of its own: the next event follows it at once.
void InputFeed::offer(Terminal& terminal) {
  const size_t next = next_offer(terminal);
  if (next == pending_.size()) return;
  ScriptEvent event = std::move(pending_[next]);
  pending_.erase(pending_.begin() + static_cast<std::ptrdiff_t>(next));
  if (event.kind == ScriptEvent::Kind::Clock) {
    if (change_clock_) change_clock_(terminal, event);
    return offer(terminal);
  }
  if (event.kind == ScriptEvent::Kind::Key) terminal.keys.push_back(event.key);
  else terminal.scans.push_back(Scan{event.text, event.symbology});
  offered_.push_back(std::move(event));
}

void InputFeed::record(const ScriptEvent& event) {
  if (record_ != nullptr) record_->event(event);
}

std::unique_ptr<ScriptRecorder> record_session(FILE* file, const std::string& head, Terminal& terminal,
                                               InputFeed& feed) {
  auto recorder = file != nullptr ? std::make_unique<ScriptRecorder>(file, head) : nullptr;
  feed.record_to(recorder.get());
  if (recorder == nullptr) return nullptr;
  recorder->clock(clock_reading(terminal.clock, std::time(nullptr)));
  terminal.serial().watch_received([&feed, &terminal, recorder = recorder.get()](const uint8_t* bytes, size_t count) {
    feed.note_taken(terminal);
    recorder->host_bytes(bytes, count);
  });
  return recorder;
}
