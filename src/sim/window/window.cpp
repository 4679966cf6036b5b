#include "sim/window/window.h"

#include <poll.h>
#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string_view>

#include "platform/serial_pty.h"
#include "sim/headless/headless.h"
#include "sim/input_wait.h"

namespace {

constexpr int kPollMs = 10;           // a pass's nap where no descriptor can be waited on
constexpr int kNoLineDescriptor = -2;  // a live line that has no descriptor
constexpr int kKeysPerPass = 64;      // what a pass reads of a burst of keys
constexpr auto kBeepFlash = std::chrono::milliseconds(400);

struct LegendEntry {
  const char* label;
  const char* action;
  LegendRole role = LegendRole::Other;
};
// Switching off, scanning and F4 (back, leave) stay in view in any window.
constexpr LegendEntry kLegendEntries[] = {
    {"ENTER", "ENTER"}, {"CLR", "CLR"},     {"F1", "F1"},     {"F2", "F2"},
    {"F3", "F3"},       {"F4", "F4", LegendRole::Essential},  {"UP", "UP"},
    {"DOWN", "DOWN"},   {"NEXT", "NEXT"},   {"PREV", "PREV"}, {"DEBUG", "DEBUG"},
    {"scan", "scan", LegendRole::Essential},  {"clock", "clock"},
    {"quit", "quit", LegendRole::Quit},       {"redraw", "redraw"},
    {"help", "help", LegendRole::Help},
};

std::string joined(const std::vector<std::string>& names) {
  std::string text;
  for (const std::string& name : names) text += (text.empty() ? "" : " ") + name;
  return text;
}

// A moment as the status line shows it: "2024-03-07 23:59:00".
struct ShownMoment {
  explicit ShownMoment(const ClockMoment& m) {
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", m.year, m.month, m.day, m.hour, m.minute, m.second);
  }
  char text[40];
};

}  // namespace

std::vector<LegendLine> key_legend(const KeyMap& keys) {
  std::vector<LegendLine> legend;
  for (const LegendEntry& e : kLegendEntries) {
    const std::vector<std::string> names = keys.keys_for(*parse_key_action(e.action));
    if (!names.empty()) legend.push_back(LegendLine{e.label, joined(names), e.role});
  }
  return legend;
}

WindowFrontEnd::WindowFrontEnd(std::unique_ptr<Console> console, KeyMap keys)
    : console_(std::move(console)), keys_(std::move(keys)), legend_(key_legend(keys_)) {
  clock_problem_.reserve(64);
  feed_.change_clock_with([this](Terminal& terminal, const ScriptEvent& change) { change_clock(terminal, change.text); });
}

void WindowFrontEnd::record_to(FILE* file, Terminal& terminal, const std::string& head) {
  recorder_ = file != nullptr ? std::make_unique<ScriptRecorder>(file, head) : nullptr;
  feed_.record_to(recorder_.get());
  if (recorder_ == nullptr) return;
  recorder_->clock(clock_reading(terminal.clock, std::time(nullptr)));
  // What the runtime read of the line goes in after what it took before.
  terminal.serial().watch_received([this, &terminal](const uint8_t* bytes, size_t count) {
    feed_.note_taken(terminal);
    recorder_->host_bytes(bytes, count);
  });
}

void WindowFrontEnd::wait_pass(Terminal& terminal) { pass(terminal, -1); }

// A reception waits on the line as well. A live line that cannot be waited on
// is looked at again after a short nap; a recorded line brings nothing.
void WindowFrontEnd::serial_wait_pass(Terminal& terminal) {
  SerialLine& line = terminal.serial();
  const int descriptor = line.wait_descriptor();
  const bool live = dynamic_cast<RecordedSerialLine*>(&line) == nullptr;
  pass(terminal, descriptor >= 0 ? descriptor : live ? kNoLineDescriptor : -1);
}

void WindowFrontEnd::pass(Terminal& terminal, int line) {
  feed_.note_taken(terminal);
  note_screen(terminal);
  draw(terminal);
  read_input(terminal, line);
  feed_.offer(terminal);
}

// How long a pass may sleep when nothing comes: until the beep's flash ends,
// until a scanner feed at its end is looked at again, until the next second
// of a running clock on the status line, or without end.
int WindowFrontEnd::wait_limit_ms(int line) const {
  constexpr int kFeedAtEndMs = 1000;
  int limit = kWaitForever;
  const auto shorten = [&limit](int ms) { limit = limit == kWaitForever || ms < limit ? ms : limit; };
  if (line == kNoLineDescriptor) shorten(kPollMs);
  if (scanner_ != nullptr && scanner_->at_end()) shorten(kFeedAtEndMs);
  if (clock_ticks_) {
    const auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
    shorten(1000 - static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(since_epoch).count() % 1000));
  }
  const auto now = std::chrono::steady_clock::now();
  if (now < alert_until_)
    shorten(static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(alert_until_ - now).count()) + 1);
  return limit;
}

namespace {

bool hung_up(int descriptor) {
  pollfd console{descriptor, POLLIN, 0};
  return poll(&console, 1, 0) == 1 && (console.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
}

}  // namespace

// One poll on every source, and only when there is nothing to hand on: a
// key the console has already read, or an event the feed could offer now,
// goes first.
void WindowFrontEnd::read_input(Terminal& terminal, int line) {
  const int console = console_->input_descriptor();
  std::string key = console_->read_key(console < 0 ? kPollMs : 0);
  if (key.empty() && console >= 0 && !feed_.can_offer(terminal)) {
    wait_for_input({console, scanner_ != nullptr ? scanner_->wait_descriptor() : -1, line}, wait_limit_ms(line));
    key = console_->read_key(0);
    // A terminal that went away without a hang-up signal (one that is not
    // this process's controlling terminal) ends the run as the signal would.
    if (key.empty() && hung_up(console)) raise(SIGHUP);
  }
  for (int count = 0; !key.empty(); key = ++count < kKeysPerPass ? console_->read_key(0) : "")
    handle(key, terminal);
  if (scanner_ == nullptr) return;
  for (const std::string& scanned : scanner_->poll()) take_scanner_line(scanned);
  for (const std::string& warning : scanner_->take_warnings()) note_.set({warning});
}

// A line of the scanner feed: the code, and after a tab its symbology code.
void WindowFrontEnd::take_scanner_line(const std::string& line) {
  ScriptEvent scan;
  scan.kind = ScriptEvent::Kind::Scan;
  const size_t tab = line.find('\t');
  scan.text = line.substr(0, tab);
  if (tab != std::string::npos) {
    const std::string symbology = line.substr(tab + 1);
    const bool digits = !symbology.empty() && symbology.size() <= 3 &&
                        symbology.find_first_not_of("0123456789") == std::string::npos;
    const int value = digits ? std::stoi(symbology) : -1;
    if (value < 0 || value > 255) {
      note_.set({"scanner: symbology must be 0 to 255, not '", symbology, "'"});
      return;
    }
    scan.symbology = static_cast<uint8_t>(value);
  }
  feed_.push(scan);
}

void WindowFrontEnd::handle(const std::string& host_key, Terminal& terminal) {
  if (host_key == "Resize") {
    drawn_.clear();
    return;
  }
  const KeyAction action = keys_.action_of(host_key);
  // Switching off works everywhere, the prompts and the key table included.
  if (action.kind == KeyAction::Kind::Quit) terminal.terminate(0);
  if (key_table_shown_) {
    key_table_shown_ = false;
    drawn_.clear();
    return;
  }
  if (prompt_.is_open() || clock_prompt_.is_open()) return handle_prompt(host_key, terminal);
  switch (action.kind) {
    case KeyAction::Kind::Key: {
      ScriptEvent key;
      key.key = action.code;
      feed_.push(key);
      note_.clear();
      break;
    }
    case KeyAction::Kind::Scan: prompt_.open(); break;
    case KeyAction::Kind::Clock: clock_prompt_.open(); break;
    case KeyAction::Kind::Help: key_table_shown_ = true; break;
    case KeyAction::Kind::Redraw:
      console_->invalidate();
      drawn_.clear();
      break;
    case KeyAction::Kind::None: note_.set({host_key, " is no terminal key"}); break;
    case KeyAction::Kind::Quit: break;
  }
}

void WindowFrontEnd::handle_prompt(const std::string& host_key, Terminal& terminal) {
  if (clock_prompt_.is_open()) {
    ScriptEvent change;
    change.kind = ScriptEvent::Kind::Clock;
    const ClockPrompt::Outcome outcome = clock_prompt_.key(host_key, terminal.clock, std::time(nullptr), change.text);
    if (outcome == ClockPrompt::Outcome::Changed) feed_.push(change);
    if (outcome == ClockPrompt::Outcome::Cancelled) note_.clear();
    return;
  }
  std::optional<ScriptEvent> scan;
  const ScanPrompt::Outcome outcome = prompt_.key(host_key, scan);
  if (outcome == ScanPrompt::Outcome::Scanned) {
    note_.set({"scanned ", scan->text});
    feed_.push(std::move(*scan));
  }
  if (outcome == ScanPrompt::Outcome::Cancelled) note_.clear();
}

// A change from the clock prompt, once the events before it were taken.
void WindowFrontEnd::change_clock(Terminal& terminal, const std::string& change) {
  const std::time_t host_now = std::time(nullptr);
  const std::optional<ClockSetting> clock = changed_clock(change, terminal.clock, host_now, clock_problem_);
  if (!clock) return note_.set({clock_problem_});
  terminal.clock = *clock;
  const ClockMoment now = clock_reading(*clock, host_now);
  if (clock->follows_host()) note_.set({"clock: the host's"});
  else note_.set({"clock set to ", ShownMoment(now).text});
  if (recorder_ != nullptr) recorder_->clock(now);
}

void WindowFrontEnd::beeped(Terminal&) {
  console_->bell();
  alert_until_ = std::chrono::steady_clock::now() + kBeepFlash;
}

// The status line into status_, whose strings keep their room from pass to
// pass: a pass that shows what the last one showed allocates nothing.
void WindowFrontEnd::update_status(Terminal& terminal) {
  if (prompt_.is_open()) return prompt_.status(status_);
  if (clock_prompt_.is_open()) return clock_prompt_.status(status_);
  StatusLine& line = status_;
  line.alert = std::chrono::steady_clock::now() < alert_until_;
  line.text.assign(line.alert ? std::string_view(" BEEP ") : note_.text());
  line.cursor_column.reset();
  size_t count = 0;
  const auto indicator = [&line, &count](std::string_view first, std::string_view second = {}) {
    if (line.right.size() <= count) line.resize_right(count + 1);
    line.right[count].assign(first).append(second);
    ++count;
  };
  // A host connects to the pseudo-terminal by its path, so it stays in view.
  if (const auto* pty = dynamic_cast<PtyLine*>(&terminal.serial())) indicator("line ", pty->path());
  if (!terminal.clock.follows_host())
    indicator("clock ", ShownMoment(clock_reading(terminal.clock, std::time(nullptr))).text);
  if (terminal.scanner_on) indicator("scanner on");
  if (recorder_ != nullptr) indicator("REC");
  line.resize_right(count);
}

void WindowFrontEnd::draw(Terminal& terminal) {
  update_status(terminal);
  const StatusLine& line = status_;
  clock_ticks_ = terminal.clock.running && !key_table_shown_ && !prompt_.is_open() && !clock_prompt_.is_open();
  const int width = console_->width(), height = console_->height();
  write_snapshot(terminal, 0, snapshot_);
  std::string& shown = shown_;
  shown.assign(snapshot_.text, snapshot_.length).append(line.text).push_back('\n');
  for (const std::string& indicator : line.right) shown.append(indicator).push_back('\n');
  char sizes[64];
  std::snprintf(sizes, sizeof sizes, "%d%d %dx%d%s", line.alert ? 1 : 0, line.cursor_column.value_or(-1), width,
                height, key_table_shown_ ? " keys" : "");
  shown.append(sizes);
  if (shown == drawn_) return;
  drawn_.assign(shown);
  // The frame, the legend and the status line stay as they were laid out
  // while the status line and the size do: then only the display is redrawn,
  // into the canvas laid out before.
  const std::string_view layout(shown.data() + snapshot_.length, shown.size() - snapshot_.length);
  if (!key_table_shown_ && layout == laid_out_ &&
      lay_out_display(canvas_, terminal.display, line, console_->ascii()))
    return console_->draw(canvas_);
  if (key_table_shown_) {
    lay_out_key_table(canvas_, legend_, width, height);
    laid_out_.clear();  // the display is not on it
  } else {
    lay_out(canvas_, terminal.display, line, legend_, width, height, console_->ascii());
    laid_out_.assign(layout);
  }
  console_->draw(canvas_);
}

// Compared and kept in buffers that keep their room: only a new screen is written.
void WindowFrontEnd::note_screen(const Terminal& terminal) {
  if (!keep_screens_ && screens_file_ == nullptr) return;
  write_snapshot(terminal, 0, snapshot_);
  const std::string_view snapshot(snapshot_.text, snapshot_.length);
  const std::string_view body = snapshot.substr(snapshot.find('\n') + 1);
  if (body == last_screen_) return;
  last_screen_.assign(body);
  char heading[32];
  std::snprintf(heading, sizeof heading, "screen %d\n", ++screen_count_);
  if (keep_screens_) screens_.push_back(heading + last_screen_);
  if (screens_file_ != nullptr) {
    std::fputs(heading, screens_file_);
    std::fwrite(last_screen_.data(), 1, last_screen_.size(), screens_file_);
    std::fflush(screens_file_);
  }
}

void WindowFrontEnd::terminating(Terminal& terminal, uint8_t code) {
  if (!ended_) {
    ended_ = true;
    feed_.note_taken(terminal);
    if (recorder_ != nullptr) recorder_->finish();
    note_screen(terminal);
    console_->restore();
    if (scanner_ != nullptr) scanner_->close();
    if (screens_file_ != nullptr) std::fflush(screens_file_);
  }
  if (throw_on_end_) throw RunEnded{code};
}
