#include "sim/headless/headless.h"

#include <unistd.h>

#include <algorithm>

#include "platform/serial_line.h"
#include "sim/headless/failure_display.h"
#include "sim/input_wait.h"
#include "sim/observe/command_place.h"
#include "sim/observe/run_observer.h"
#include "sim/observe/runtime_view.h"

namespace {

std::string describe(const ScriptEvent& e) {
  return "line " + std::to_string(e.line) + " (" + script_line(e) + ")";
}

std::string unread_host_bytes(Terminal& terminal) {
  auto* line = dynamic_cast<RecordedSerialLine*>(&terminal.serial());
  if (line == nullptr || !line->has_incoming()) return "";
  return " (" + std::to_string(line->incoming_size()) + " bytes from the host unread)";
}

}  // namespace

// Written out at once; only the last is kept, unless an in-process run asks
// for all. Made only for one of them: a run without --screens writes none.
void HeadlessFrontEnd::snapshot(const Terminal& terminal) {
  ++snapshot_count_;
  if (screens_file_ == nullptr && !keep_snapshots_) return;
  write_snapshot(terminal, snapshot_count_, last_);
  if (screens_file_ != nullptr) {
    std::fwrite(last_.text, 1, last_.length, screens_file_);
    std::fflush(screens_file_);  // a killed run keeps every screen it showed
  }
  if (keep_snapshots_) snapshots_.emplace_back(last_.text, last_.length);
}

// A recorded line keeps what it sent only for a script that expects it.
void HeadlessFrontEnd::attached(Terminal& terminal) {
  auto* line = dynamic_cast<RecordedSerialLine*>(&terminal.serial());
  const bool expects_sent = std::any_of(events_.begin(), events_.end(), [](const ScriptEvent& e) {
    return e.kind == ScriptEvent::Kind::Expect && e.expect->kind == Expectation::Kind::Sent;
  });
  if (line != nullptr && expects_sent) line->keep_sent(true);
}

// "613 WAITKEY": the command that waits, as the failure messages name it.
static std::string waiting_command(const Terminal& terminal) {
  const uint32_t offset = running_command_or(terminal.program_counter());
  return std::to_string(offset) + " " + command_word_at(offset);
}

void HeadlessFrontEnd::wait_pass(Terminal& terminal) {
  // Host bytes do not hold the timeline back: what the program leaves of
  // them stays on the line.
  if (!terminal.keys.empty() || !terminal.scans.empty())
    end_run(terminal, "the wait at " + waiting_command(terminal) + " does not take the event of script " +
                          describe(events_[offered_]));
  snapshot(terminal);
  take_checks(terminal, false);
  if (next_ == events_.size()) {
    if (stop_at_script_end_) {
      stopped_ = true;
      terminal.terminate(0);
    }
    end_run(terminal, "the script has nothing more for the wait at " + waiting_command(terminal) +
                          unread_host_bytes(terminal));
  }
  offered_ = next_;
  const ScriptEvent& event = events_[next_++];
  auto* line = dynamic_cast<RecordedSerialLine*>(&terminal.serial());
  switch (event.kind) {
    case ScriptEvent::Kind::Key: terminal.keys.push_back(event.key); break;
    case ScriptEvent::Kind::Scan: terminal.scans.push_back(Scan{event.text, event.symbology}); break;
    case ScriptEvent::Kind::Host:
      if (line != nullptr) line->deliver(event.text);
      break;
    case ScriptEvent::Kind::Clock:
    case ScriptEvent::Kind::Expect: break;  // taken by take_checks
  }
}

// The runtime waits for the key that acknowledges "End of program".
static bool at_end_of_program() {
  if (!ObserverHub::running_command()) return false;
  const uint32_t offset = ObserverHub::current_offset();
  return offset >= runtime_view::program_capacity() || runtime_view::program()[offset] == OP_END;
}

void HeadlessFrontEnd::take_checks(Terminal& terminal, bool ended) {
  ended = ended || at_end_of_program();
  for (; next_ < events_.size() && !events_[next_].is_input(); ++next_) {
    const ScriptEvent& event = events_[next_];
    if (event.kind == ScriptEvent::Kind::Clock) terminal.clock = *parse_clock(event.text);
    else check(terminal, event, ended);
  }
}

void HeadlessFrontEnd::check(Terminal& terminal, const ScriptEvent& event, bool ended) {
  if (update_file_ != nullptr && event.expect->kind == Expectation::Kind::Screen) {
    update_screen(terminal, event);
    return;
  }
  if (update_file_ != nullptr && is_display_line(*event.expect)) {
    update_line(terminal, event);
    return;
  }
  auto* line = dynamic_cast<RecordedSerialLine*>(&terminal.serial());
  const RunState state{terminal, ended, line != nullptr ? &line->sent() : nullptr};
  const std::optional<std::string> failure = check_expectation(*event.expect, state);
  if (failure) fail(terminal, event, *failure, ended);
}

void HeadlessFrontEnd::update_screen(const Terminal& terminal, const ScriptEvent& event) {
  std::string block = std::to_string(event.line) + "\n";
  for (int row = 0; row < Display::kRows; ++row) block += framed_row(terminal, row) + "\n";
  std::fputs(block.c_str(), update_file_);
  std::fflush(update_file_);
}

void HeadlessFrontEnd::update_line(const Terminal& terminal, const ScriptEvent& event) {
  const std::string line = std::to_string(event.line) + " " + display_line(*event.expect, terminal) + "\n";
  std::fputs(line.c_str(), update_file_);
  std::fflush(update_file_);
}

std::string HeadlessFrontEnd::where_the_program_stands(const Terminal& terminal) const {
  static const SourceMap no_map;
  return describe_command(running_command_or(terminal.program_counter()), map_ != nullptr ? *map_ : no_map);
}

void HeadlessFrontEnd::fail(Terminal& terminal, const ScriptEvent& event, const std::string& message, bool ended) {
  std::string text = script_name_ + ":" + std::to_string(event.line) + ": " + message + "\n";
  text += ended ? "  the program has ended" : "  the program waits at " + where_the_program_stands(terminal);
  text += "; the display:\n" + failure_display(terminal, *event.expect);
  end_reason_ = text;
  stopped_ = true;
  if (!throw_on_end_) (void)!write(2, text.data(), text.size());
  terminal.terminate(1);
}

// A live line (a device or a pseudo-terminal) runs on the host's clock, not
// the script's: the script moves on only once the line has gone quiet.
void HeadlessFrontEnd::serial_wait_pass(Terminal& terminal) {
  if (terminal.serial().settled()) return wait_pass(terminal);
  // Until then only the line can bring anything.
  wait_on_unsettled_line(terminal.serial());
}

void HeadlessFrontEnd::end_run(Terminal& terminal, const std::string& reason) {
  end_reason_ = reason;
  stopped_ = true;
  if (!throw_on_end_) {
    const std::string message = "dcterm: " + reason + "\n  the program waits at " + where_the_program_stands(terminal) +
                                "; the display:\n" + failure_display(terminal, Expectation{});
    (void)!write(2, message.data(), message.size());
  }
  terminal.terminate(3);
}

void HeadlessFrontEnd::terminating(Terminal& terminal, uint8_t code) {
  if (!ended_) {
    ended_ = true;
    snapshot(terminal);
    if (screens_file_ != nullptr) std::fflush(screens_file_);
    // The program ended by itself: the checks that stand before the next
    // input hold now; one behind input the program never took fails.
    if (!stopped_ && code == 0) {
      take_checks(terminal, true);
      if (next_ < events_.size()) check_after_untaken_input(terminal);
    }
  }
  if (throw_on_end_) throw RunEnded{code};
}

void HeadlessFrontEnd::check_after_untaken_input(Terminal& terminal) {
  const ScriptEvent& untaken = events_[next_];
  for (size_t i = next_; i < events_.size(); ++i) {
    if (events_[i].kind != ScriptEvent::Kind::Expect) continue;
    fail(terminal, events_[i],
         "expected " + script_line(events_[i]).substr(0, script_line(events_[i]).find('\n')) +
             " but the program ended before it took the event of script " + describe(untaken),
         true);
  }
}
