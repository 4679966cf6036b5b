#pragma once
// The operator's keys and scans on their way to the terminal. They are
// offered as a headless run offers its script: one event at a wait, the next
// only once the runtime has taken that one. What was taken is recorded in
// the order it was taken, so the recording replays with the same screens.
// An event that a wait leaves untaken does not hold up the other kind: a key
// pressed while the runtime waits for a scan stays for a later key wait, and
// the scans go on.
#include <cstdio>
#include <deque>
#include <vector>

#include "platform/terminal.h"
#include "sim/script.h"

class InputFeed {
 public:
  void push(ScriptEvent event) { pending_.push_back(std::move(event)); }
  // Notes what the runtime took since the last offer (and records it).
  void note_taken(const Terminal& terminal);
  void offer(Terminal& terminal);
  // Whether offer would hand the terminal an event now.
  bool can_offer(const Terminal& terminal) const { return next_offer(terminal) != pending_.end(); }
  // Each taken event goes to this file as a script line, flushed at once, so
  // that a session ended by a signal keeps what it recorded (not owned).
  void record_to(FILE* file);
  size_t waiting() const { return pending_.size() + offered_.size(); }

 private:
  bool queued(const Terminal& terminal, ScriptEvent::Kind kind) const;
  std::deque<ScriptEvent>::const_iterator next_offer(const Terminal& terminal) const;
  void record(const ScriptEvent& event);

  std::deque<ScriptEvent> pending_;
  std::vector<ScriptEvent> offered_;  // in offer order, at most one of each kind
  FILE* record_ = nullptr;
};
