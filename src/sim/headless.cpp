/*
 * Plays a script to the terminal, one input event for each wait of the program. A wait pass first
 * checks that the previous input was taken, then records the display, applies clock events and
 * delivers the next input. A wait the script cannot serve goes to end_run, which keeps the reason
 * and terminates with code 3. The terminating hook records the last display and, for in-process
 * runs, throws RunEnded.
 */
#include "sim/headless.h"

#include <unistd.h>

#include "platform/serial_line.h"
#include "sim/input_wait.h"

namespace {

// Lists runs of highlighted cells as row:first-last, or row:column for a single cell. Columns 3 to
// 5 and 7 of row 2 give "2:3-5 2:7".
std::string highlighted_cells(const Display& display) {
  std::string cells;
  for (int row = 0; row < Display::kRows; ++row) {
    for (int col = 0; col < Display::kColumns; ++col) {
      if (!display.cell(col, row).highlight) continue;
      int last = col;
      while (last + 1 < Display::kColumns && display.cell(last + 1, row).highlight) ++last;
      cells += (cells.empty() ? "" : " ") + std::to_string(row) + ":" + std::to_string(col);
      if (last > col) cells += "-" + std::to_string(last);
      // Continues behind the run, so its cells are not listed again.
      col = last;
    }
  }
  return cells.empty() ? "none" : cells;
}

std::string describe(const ScriptEvent& e) {
  return "line " + std::to_string(e.line) + " (" + script_line(e) + ")";
}

}  // namespace

std::string display_snapshot(const Terminal& terminal, int number) {
  const Display& d = terminal.display;
  std::string text = "screen " + std::to_string(number) + "\n";
  for (int row = 0; row < Display::kRows; ++row) text += "|" + d.row_text(row) + "|\n";
  text += "cursor " + std::to_string(d.cursor_column()) + "," + std::to_string(d.cursor_row()) +
          (d.cursor_visible() ? " shown" : " hidden") + "; highlight " + highlighted_cells(d) +
          "; beeps " + std::to_string(terminal.beeps) + "\n";
  return text;
}

void HeadlessFrontEnd::snapshot(const Terminal& terminal) {
  snapshots_.push_back(display_snapshot(terminal, static_cast<int>(snapshots_.size()) + 1));
  if (screens_file_ != nullptr) {
    std::fputs(snapshots_.back().c_str(), screens_file_);
    std::fflush(screens_file_);  // a killed run keeps every screen it showed
  }
}

void HeadlessFrontEnd::wait_pass(Terminal& terminal) {
  // Null for a line of another kind: its incoming bytes then do not count as pending, and a host
  // event is used up without being delivered.
  auto* line = dynamic_cast<RecordedSerialLine*>(&terminal.serial());
  const bool pending = !terminal.keys.empty() || !terminal.scans.empty() || (line && line->has_incoming());
  // Anything still queued at a new wait is input the program did not take, so the run ends instead
  // of piling up more.
  if (pending) {
    const ScriptEvent& offered = events_[offered_];
    end_run(terminal, "the wait at pc " + std::to_string(terminal.program_counter()) +
                          " does not take the event of script " + describe(offered));
  }
  snapshot(terminal);
  // Clock events do not use up a wait: all those before the next input are applied now, and the
  // last one holds. Their text must be a valid clock, as the result is dereferenced unchecked.
  for (; next_ < events_.size() && !events_[next_].is_input(); ++next_) terminal.clock = *parse_clock(events_[next_].text);
  if (next_ == events_.size())
    end_run(terminal, "the script has nothing more for the wait at pc " +
                          std::to_string(terminal.program_counter()));
  offered_ = next_;
  const ScriptEvent& event = events_[next_++];
  switch (event.kind) {
    case ScriptEvent::Kind::Key: terminal.keys.push_back(event.key); break;
    case ScriptEvent::Kind::Scan: terminal.scans.push_back(Scan{event.text, event.symbology}); break;
    case ScriptEvent::Kind::Host:
      if (line != nullptr) line->deliver(event.text);
      break;
    case ScriptEvent::Kind::Clock: break;  // taken before the input
  }
}

// A live line (a device or a pseudo-terminal) runs on the host's clock, not
// the script's: the script moves on only once the line has gone quiet.
void HeadlessFrontEnd::serial_wait_pass(Terminal& terminal) {
  SerialLine& line = terminal.serial();
  if (line.settled()) return wait_pass(terminal);
  // Until then only the line can bring anything: wait on it, or nap on a
  // line that cannot be waited on.
  constexpr int kNapMs = 5;
  const int descriptor = line.wait_descriptor();
  const int settle = line.settle_wait_ms();
  // With a descriptor the wait lasts up to the settle time. Without one it is cut to 5 ms: a
  // settle time of 20 naps 5, one of 3 naps 3. The script does not move in this pass.
  wait_for_input({descriptor}, descriptor >= 0 || settle < kNapMs ? settle : kNapMs);
}

void HeadlessFrontEnd::end_run(Terminal& terminal, const std::string& reason) {
  // Stored before terminate, which does not return here.
  end_reason_ = reason;
  if (!throw_on_end_) {
    const std::string message = "dcterm: " + reason + "\n";
    (void)!write(2, message.data(), message.size());
  }
  terminal.terminate(3);
}

void HeadlessFrontEnd::terminating(Terminal& terminal, uint8_t code) {
  // The last snapshot is taken once, even if this is called again.
  if (!ended_) {
    ended_ = true;
    snapshot(terminal);
    if (screens_file_ != nullptr) std::fflush(screens_file_);
  }
  if (throw_on_end_) throw RunEnded{code};
}
