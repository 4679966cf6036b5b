#pragma once
// The operator's keys and scans on their way to the terminal. They are
// offered as a headless run offers its script: one event at a wait, the next
// only once the runtime has taken that one. What was taken is recorded in
// the order it was taken, so the recording replays with the same screens.
// An event that a wait leaves untaken does not hold up the other kind: a key
// pressed while the runtime waits for a scan stays for a later key wait, and
// the scans go on. A change of the clock takes its place in the same line.
// Events move through buffers that keep their room, so keys on their way
// allocate nothing once as many have waited before.
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/terminal.h"
#include "sim/window/recorder.h"
#include "sim/script/script.h"

class InputFeed {
 public:
  InputFeed();
  void push(ScriptEvent event) { pending_.push_back(std::move(event)); }
  // Notes what the runtime took since the last offer (and records it).
  void note_taken(const Terminal& terminal);
  void offer(Terminal& terminal);
  // Whether offer would hand the terminal an event (or change the clock) now.
  bool can_offer(const Terminal& terminal) const { return next_offer(terminal) < pending_.size(); }
  // Clock events (a change as the clock prompt takes it, in text) go here
  // when their turn comes.
  void change_clock_with(std::function<void(Terminal&, const ScriptEvent&)> change) { change_clock_ = std::move(change); }
  // Each taken event goes to this recording (not owned; nullptr for none).
  void record_to(ScriptRecorder* recorder) { record_ = recorder; }
  size_t waiting() const { return pending_.size() + offered_.size(); }

 private:
  bool queued(const Terminal& terminal, ScriptEvent::Kind kind) const;
  // The index of the next event to offer; pending_.size() for none.
  size_t next_offer(const Terminal& terminal) const;
  void record(const ScriptEvent& event);

  std::vector<ScriptEvent> pending_;  // short: taken from the front with an erase
  std::vector<ScriptEvent> offered_;  // in offer order, at most one of each kind
  ScriptRecorder* record_ = nullptr;
  std::function<void(Terminal&, const ScriptEvent&)> change_clock_;
};

// A recording of the session the feed hands on, into file (not owned;
// nothing when file is null): head, the clock the terminal starts with, then
// each event taken, with what the runtime reads of the line after what it
// took before.
std::unique_ptr<ScriptRecorder> record_session(FILE* file, const std::string& head, Terminal& terminal,
                                               InputFeed& feed);
