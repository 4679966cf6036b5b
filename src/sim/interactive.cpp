#include "sim/interactive.h"

#include "platform/serial_pty.h"
#include "sim/headless.h"
#include "sim/input_wait.h"

namespace {

constexpr int kPollMs = 10;           // a pass's nap where no descriptor can be waited on
constexpr int kNoLineDescriptor = -2;  // a live line that has no descriptor
constexpr int kKeysPerPass = 64;      // what a pass reads of a burst of keys
constexpr auto kBeepFlash = std::chrono::milliseconds(400);

struct LegendEntry {
  const char* label;
  const char* action;
};
constexpr LegendEntry kLegendEntries[] = {
    {"ENTER", "ENTER"}, {"CLR", "CLR"},   {"F1", "F1"},     {"F2", "F2"},       {"F3", "F3"},
    {"F4", "F4"},       {"UP", "UP"},     {"DOWN", "DOWN"}, {"NEXT", "NEXT"},   {"PREV", "PREV"},
    {"DEBUG", "DEBUG"}, {"scan", "scan"}, {"off", "quit"},  {"redraw", "redraw"},
};

std::string joined(const std::vector<std::string>& names) {
  std::string text;
  for (const std::string& name : names) text += (text.empty() ? "" : " ") + name;
  return text;
}

// A snapshot without its "screen N" line, to compare screens.
std::string screen_body(const std::string& snapshot) { return snapshot.substr(snapshot.find('\n') + 1); }

}  // namespace

std::vector<LegendLine> key_legend(const KeyMap& keys) {
  std::vector<LegendLine> legend;
  for (const LegendEntry& e : kLegendEntries) {
    const std::vector<std::string> names = keys.keys_for(*parse_key_action(e.action));
    if (!names.empty()) legend.push_back(LegendLine{e.label, joined(names)});
  }
  return legend;
}

InteractiveFrontEnd::InteractiveFrontEnd(std::unique_ptr<Console> console, KeyMap keys)
    : console_(std::move(console)), keys_(std::move(keys)), legend_(key_legend(keys_)) {}

void InteractiveFrontEnd::record_to(FILE* file) {
  feed_.record_to(file);
  recording_ = file != nullptr;
}

void InteractiveFrontEnd::wait_pass(Terminal& terminal) { pass(terminal, -1); }

// A reception waits on the line as well. A live line that cannot be waited on
// is looked at again after a short nap; a recorded line brings nothing.
void InteractiveFrontEnd::serial_wait_pass(Terminal& terminal) {
  SerialLine& line = terminal.serial();
  const int descriptor = line.wait_descriptor();
  const bool live = dynamic_cast<RecordedSerialLine*>(&line) == nullptr;
  pass(terminal, descriptor >= 0 ? descriptor : live ? kNoLineDescriptor : -1);
}

void InteractiveFrontEnd::pass(Terminal& terminal, int line) {
  feed_.note_taken(terminal);
  note_screen(terminal);
  draw(terminal);
  read_input(terminal, line);
  feed_.offer(terminal);
}

// How long a pass may sleep when nothing comes: until the beep's flash ends,
// until a scanner feed at its end is looked at again, or without end.
int InteractiveFrontEnd::wait_limit_ms(int line) const {
  constexpr int kFeedAtEndMs = 1000;
  int limit = kWaitForever;
  const auto shorten = [&limit](int ms) { limit = limit == kWaitForever || ms < limit ? ms : limit; };
  if (line == kNoLineDescriptor) shorten(kPollMs);
  if (scanner_ != nullptr && scanner_->at_end()) shorten(kFeedAtEndMs);
  const auto now = std::chrono::steady_clock::now();
  if (now < alert_until_)
    shorten(static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(alert_until_ - now).count()) + 1);
  return limit;
}

// One poll on every source, and only when there is nothing to hand on: a
// key the console has already read, or an event the feed could offer now,
// goes first.
void InteractiveFrontEnd::read_input(Terminal& terminal, int line) {
  const int console = console_->input_descriptor();
  std::string key = console_->read_key(console < 0 ? kPollMs : 0);
  if (key.empty() && console >= 0 && !feed_.can_offer(terminal)) {
    wait_for_input({console, scanner_ != nullptr ? scanner_->wait_descriptor() : -1, line}, wait_limit_ms(line));
    key = console_->read_key(0);
  }
  for (int count = 0; !key.empty(); key = ++count < kKeysPerPass ? console_->read_key(0) : "")
    handle(key, terminal);
  if (scanner_ == nullptr) return;
  for (const std::string& code : scanner_->poll()) {
    ScriptEvent scan;
    scan.kind = ScriptEvent::Kind::Scan;
    scan.text = code;
    feed_.push(scan);
  }
  for (std::string& warning : scanner_->take_warnings()) note_ = std::move(warning);
}

void InteractiveFrontEnd::handle(const std::string& host_key, Terminal& terminal) {
  if (host_key == "Resize") {
    drawn_.clear();
    return;
  }
  const KeyAction action = keys_.action_of(host_key);
  // Switching off works everywhere, the scan prompt included.
  if (action.kind == KeyAction::Kind::Quit) terminal.terminate(0);
  if (prompt_.is_open()) {
    std::optional<ScriptEvent> scan;
    const ScanPrompt::Outcome outcome = prompt_.key(host_key, scan);
    if (outcome == ScanPrompt::Outcome::Scanned) {
      note_ = "scanned " + scan->text;
      feed_.push(*scan);
    }
    if (outcome == ScanPrompt::Outcome::Cancelled) note_.clear();
    return;
  }
  switch (action.kind) {
    case KeyAction::Kind::Key: {
      ScriptEvent key;
      key.key = action.code;
      feed_.push(key);
      note_.clear();
      break;
    }
    case KeyAction::Kind::Scan: prompt_.open(); break;
    case KeyAction::Kind::Redraw:
      console_->invalidate();
      drawn_.clear();
      break;
    case KeyAction::Kind::None: note_ = host_key + " is no terminal key"; break;
    case KeyAction::Kind::Quit: break;
  }
}

void InteractiveFrontEnd::beeped(Terminal&) {
  console_->bell();
  alert_until_ = std::chrono::steady_clock::now() + kBeepFlash;
}

StatusLine InteractiveFrontEnd::status(Terminal& terminal) const {
  if (prompt_.is_open()) return prompt_.status();
  StatusLine line;
  line.alert = std::chrono::steady_clock::now() < alert_until_;
  line.text = line.alert ? " BEEP " : note_;
  const auto add = [&line](const std::string& indicator) { line.right += (line.right.empty() ? "" : "  ") + indicator; };
  // A host connects to the pseudo-terminal by its path, so it stays in view.
  if (const auto* pty = dynamic_cast<PtyLine*>(&terminal.serial())) add("line " + pty->path());
  if (terminal.scanner_on) add("scanner on");
  if (recording_) add("REC");
  return line;
}

void InteractiveFrontEnd::draw(Terminal& terminal) {
  const StatusLine line = status(terminal);
  const int width = console_->width(), height = console_->height();
  const std::string shown = display_snapshot(terminal, 0) + line.text + '\n' + line.right + '\n' +
                            std::to_string(line.alert) + std::to_string(line.cursor_column.value_or(-1)) + ' ' +
                            std::to_string(width) + 'x' + std::to_string(height);
  if (shown == drawn_) return;
  drawn_ = shown;
  console_->draw(lay_out(terminal.display, line, legend_, width, height, console_->ascii()));
}

void InteractiveFrontEnd::note_screen(const Terminal& terminal) {
  if (!keep_screens_ && screens_file_ == nullptr) return;
  const std::string body = screen_body(display_snapshot(terminal, 0));
  if (body == last_screen_) return;
  last_screen_ = body;
  const std::string snapshot = "screen " + std::to_string(++screen_count_) + "\n" + body;
  if (keep_screens_) screens_.push_back(snapshot);
  if (screens_file_ != nullptr) {
    std::fputs(snapshot.c_str(), screens_file_);
    std::fflush(screens_file_);
  }
}

void InteractiveFrontEnd::terminating(Terminal& terminal, uint8_t code) {
  if (!ended_) {
    ended_ = true;
    feed_.note_taken(terminal);
    note_screen(terminal);
    console_->restore();
    if (scanner_ != nullptr) scanner_->close();
    if (screens_file_ != nullptr) std::fflush(screens_file_);
  }
  if (throw_on_end_) throw RunEnded{code};
}
