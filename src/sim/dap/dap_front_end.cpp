#include "sim/dap/dap_front_end.h"

#include <unistd.h>

#include <filesystem>

#include "core/screen.h"
#include "platform/serial_line.h"
#include "sim/input_wait.h"
#include "sim/observe/command_place.h"

namespace {
// Host bytes wait on the line until a reception reads them; keys and scans are for this wait.
bool input_waiting(const Terminal& terminal) { return !terminal.keys.empty() || !terminal.scans.empty(); }
}  // namespace

void deliver_event(Terminal& terminal, const ScriptEvent& event) {
  switch (event.kind) {
    case ScriptEvent::Kind::Key: terminal.keys.push_back(event.key); break;
    case ScriptEvent::Kind::Scan: terminal.scans.push_back(Scan{event.text, event.symbology}); break;
    case ScriptEvent::Kind::Host:
      if (auto* line = dynamic_cast<RecordedSerialLine*>(&terminal.serial())) line->deliver(event.text);
      break;
    case ScriptEvent::Kind::Clock:
      if (const auto clock = parse_clock(event.text)) terminal.clock = *clock;
      break;
    case ScriptEvent::Kind::Expect: break;  // a test's check: under the debugger a person looks instead
  }
}

// Input still there at the next pass is input this wait does not take (a
// scan while the program waits for a key): it is dropped, and said so.
void DapFrontEnd::drop_untaken(Terminal& terminal) {
  const std::string what = !terminal.keys.empty() ? "key" : "scan";
  const uint32_t offset = running_command_or(terminal.program_counter());
  session_.output("the wait at " + std::to_string(offset) + " " + command_word_at(offset) + " does not take the " +
                      what + " given to it: dropped",
                  "important");
  terminal.keys.clear();
  terminal.scans.clear();
}

void DapFrontEnd::wait_pass(Terminal& terminal) {
  session_.wait_pass();
  if (input_waiting(terminal)) drop_untaken(terminal);
  // The "End of program" screen waits for a key that no one needs to press.
  if (session_.program_ended()) {
    terminal.keys.push_back(KEY_ENTER);
    return;
  }
  // The script's timeline first, then what is typed in the console; a new
  // clock is no input, so the wait still gets the event after it.
  for (;;) {
    std::optional<ScriptEvent> event;
    if (next_ < script_.size()) event = script_[next_++];
    else if (!(event = session_.take_input()) && !session_.wait_for_input()) terminal.terminate(0);
    if (!event) continue;
    deliver_event(terminal, *event);
    if (event->is_input()) return;
  }
}

// A live line runs on the host's clock: the timeline moves on once it is quiet.
// Until then only the line can bring anything: the pass sleeps on it.
void DapFrontEnd::serial_wait_pass(Terminal& terminal) {
  if (terminal.serial().settled()) return wait_pass(terminal);
  wait_on_unsettled_line(terminal.serial());
}

void DapFrontEnd::terminating(Terminal&, uint8_t) {
  if (temporary_disk_.empty()) return;
  std::error_code ignored;
  std::filesystem::remove_all(temporary_disk_, ignored);
}

// Drained before the requests are served: one that comes after wakes the next wait.
void AttachedFrontEnd::drain_wake() {
  uint64_t count = 0;
  (void)!read(wake_, &count, sizeof count);
}

void AttachedFrontEnd::notice_soon(std::string text) {
  {
    std::lock_guard<std::mutex> lock(pending_mutex_);
    pending_notice_ = std::move(text);
  }
  const uint64_t one = 1;
  (void)!write(wake_, &one, sizeof one);
}

void AttachedFrontEnd::show_pending_notice(Terminal& terminal) {
  std::string text;
  {
    std::lock_guard<std::mutex> lock(pending_mutex_);
    text.swap(pending_notice_);
  }
  if (!text.empty()) window_.notice(terminal, text);
}

// Input typed in the console goes first, and then the window's pass, which
// may sleep until a key, is left out: the wait takes the input at once.
void AttachedFrontEnd::wait_pass(Terminal& terminal) {
  if (!input_waiting(terminal)) {
    if (std::optional<ScriptEvent> typed = session_.take_input()) {
      deliver_event(terminal, *typed);
      return;
    }
  }
  window_.wait_pass(terminal);
  drain_wake();
  show_pending_notice(terminal);
  session_.wait_pass();
}

void AttachedFrontEnd::serial_wait_pass(Terminal& terminal) {
  window_.serial_wait_pass(terminal);
  drain_wake();
  show_pending_notice(terminal);
  session_.wait_pass();
}
