/*
 * Drives the terminal's waits on the terminal's own thread. A pass reports what the runtime took,
 * publishes the screen if its text changed, sleeps when the feed has nothing to offer, then turns
 * queued page messages into events and offers the next one. Keys, scans and clock changes go
 * through the feed and so keep their order, while replies to a page and redraws act at once. The
 * server's thread reaches this object only through the callback set in start(), which puts into
 * the inbox. terminating() sends the last screen.
 */
#include "sim/web/web_front_end.h"

#include <ctime>

#include <nlohmann/json.hpp>

#include "platform/serial_pty.h"
#include "sim/input_wait.h"
#include "sim/web/screen_message.h"
#include "sim/window/clock_prompt.h"
#include "sim/window/window.h"

namespace {

constexpr int kPollMs = 10;            // a pass's nap on a live line that has no descriptor
// Tells pass() that the line is live but cannot be slept on, so the wait gets a time limit; -1
// means there is no such line and the wait has none.
constexpr int kNoLineDescriptor = -2;

std::string to_page(std::initializer_list<std::pair<const char*, std::string>> members) {
  nlohmann::json message{{"v", kWebProtocolVersion}};
  for (const auto& [name, value] : members) message[name] = value;
  // The replace handler writes U+FFFD for bytes that are not valid UTF-8, where the default one
  // would throw.
  return message.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// The hello's members: the legend of the key map, as the window shows it.
std::string greeting(const KeyMap& keys) {
  nlohmann::json legend = nlohmann::json::array();
  for (const LegendLine& line : key_legend(keys)) legend.push_back({{"label", line.label}, {"keys", line.keys}});
  // A fragment, not a whole object: it starts with a comma because the hub puts it behind the
  // hello's own members and adds the closing brace.
  return ",\"legend\":" + legend.dump() + ",\"protocol\":" + std::to_string(kWebProtocolVersion);
}

}  // namespace

WebFrontEnd::WebFrontEnd(std::unique_ptr<WebServer> server, KeyMap keys)
    : server_(std::move(server)), keys_(std::move(keys)) {
  feed_.change_clock_with([this](Terminal& terminal, const ScriptEvent& change) { change_clock(terminal, change.text); });
}

void WebFrontEnd::start() {
  // Runs on the server's thread, so it must touch nothing here but the inbox, which has its own
  // lock.
  server_->start(greeting(keys_), [this](const WebMessage& message, uint64_t from) { inbox_.put(message, from); });
}

void WebFrontEnd::record_to(FILE* file, Terminal& terminal, const std::string& head) {
  // Once this is set, applied clock changes go to the recorder too and the pages show REC.
  recorder_ = record_session(file, head, terminal, feed_);
}

void WebFrontEnd::wait_pass(Terminal& terminal) { pass(terminal, -1); }

void WebFrontEnd::serial_wait_pass(Terminal& terminal) {
  SerialLine& line = terminal.serial();
  const int descriptor = line.wait_descriptor();
  // A recorded line without a descriptor gets -1 and the pass sleeps until a message comes; a live
  // one without a descriptor has to be looked at again every kPollMs.
  const bool live = dynamic_cast<RecordedSerialLine*>(&line) == nullptr;
  pass(terminal, descriptor >= 0 ? descriptor : live ? kNoLineDescriptor : -1);
}

void WebFrontEnd::pass(Terminal& terminal, int line) {
  feed_.note_taken(terminal);
  // Comes before the sleep, which may last without limit: the pages would otherwise keep the state
  // from before the runtime's last step.
  publish(terminal);
  if (!feed_.can_offer(terminal))
    wait_for_input({inbox_.descriptor(), line}, line == kNoLineDescriptor ? kPollMs : kWaitForever);
  take_messages(terminal);
  feed_.offer(terminal);
}

void WebFrontEnd::take_messages(Terminal& terminal) {
  // take() appends, so the items of the previous pass must go first or they would be handled
  // twice.
  taken_.clear();
  inbox_.take(taken_);
  for (const InboxItem& item : taken_) handle(item, terminal);
}

void WebFrontEnd::handle(const InboxItem& item, Terminal& terminal) {
  const WebMessage& message = item.message;
  switch (message.kind) {
    case WebMessage::Kind::Press: {
      ScriptEvent key;
      key.key = message.code;
      feed_.push(key);
      note_.clear();
      break;
    }
    case WebMessage::Kind::HostKey: host_key(message.text, item.from, terminal); break;
    case WebMessage::Kind::Scan: {
      ScriptEvent scan;
      scan.kind = ScriptEvent::Kind::Scan;
      scan.text = message.text;
      scan.symbology = message.symbology;
      // Set before the push, because the move leaves scan.text unspecified.
      note_.set({"scanned ", scan.text});
      feed_.push(std::move(scan));
      break;
    }
    case WebMessage::Kind::Clock: ask_clock_change(message.text, item.from, terminal); break;
    case WebMessage::Kind::SwitchOff: terminal.terminate(0);
    case WebMessage::Kind::Take: break;  // the server's own affair
  }
}

// A key of the computer's keyboard, through the key map as in the window;
// the prompts and the key table are the page's, opened on the page that asked.
void WebFrontEnd::host_key(const std::string& name, uint64_t from, Terminal& terminal) {
  const KeyAction action = keys_.action_of(name);
  switch (action.kind) {
    case KeyAction::Kind::Key: {
      ScriptEvent key;
      key.key = action.code;
      feed_.push(key);
      note_.clear();
      break;
    }
    case KeyAction::Kind::Quit: terminal.terminate(0);
    case KeyAction::Kind::Scan: server_->send_to(from, to_page({{"t", "open"}, {"what", "scan"}})); break;
    case KeyAction::Kind::Clock: server_->send_to(from, to_page({{"t", "open"}, {"what", "clock"}})); break;
    case KeyAction::Kind::Help: server_->send_to(from, to_page({{"t", "open"}, {"what", "help"}})); break;
    // An empty string equals no screen message, so the next publish() sends the screen even if
    // nothing changed.
    case KeyAction::Kind::Redraw: published_.clear(); break;
    // read_web_message() let the name through as a host key, so this is a real key to which the
    // map gives no action.
    case KeyAction::Kind::None: note_.set({name, " is no terminal key"}); break;
  }
}

// Checked against the clock as it stands now, as the clock prompt checks it;
// applied when its turn in the feed comes.
void WebFrontEnd::ask_clock_change(const std::string& change, uint64_t from, Terminal& terminal) {
  // Only the verdict is used. Events ahead in the feed may move the clock first, so change_clock()
  // works the result out again from the text: "+1h" counts from the clock at that time.
  if (!changed_clock(change, terminal.clock, std::time(nullptr), clock_problem_)) {
    server_->send_to(from, to_page({{"t", "problem"}, {"field", "clock"}, {"text", clock_problem_}}));
    return;
  }
  ScriptEvent event;
  event.kind = ScriptEvent::Kind::Clock;
  event.text = change;
  feed_.push(std::move(event));
}

void WebFrontEnd::change_clock(Terminal& terminal, const std::string& change) {
  // A change that fails at this second check shows up in the note, which all pages see, not as a
  // problem message to the page that asked.
  apply_clock_change(change, terminal.clock, std::time(nullptr), note_, recorder_.get(), clock_problem_);
}

void WebFrontEnd::beeped(Terminal&) { server_->broadcast(to_page({{"t", "beep"}})); }

// publish() compares this text to decide whether to send, so whatever a page is to show must be
// part of it.
std::string WebFrontEnd::screen(Terminal& terminal) const {
  PageStatus status;
  status.note = note_.text();
  // A host connects to the pseudo-terminal by its path, so it stays in view.
  if (const auto* pty = dynamic_cast<const PtyLine*>(&terminal.serial()))
    status.indicators.push_back("line " + pty->path());
  if (terminal.scanner_on) status.indicators.push_back("scanner on");
  if (recorder_ != nullptr) status.indicators.push_back("REC");
  status.ended = ended_;
  return screen_message(terminal.display, terminal.clock, status);
}

void WebFrontEnd::publish(Terminal& terminal) {
  std::string shown = screen(terminal);
  if (shown == published_) return;
  published_ = shown;
  server_->publish_screen(std::move(shown));
}

// The pages see the last screen and the status the run ends with.
void WebFrontEnd::terminating(Terminal& terminal, uint8_t code) {
  // Done once, even if called again. ended_ is set before screen() is called, so that the last
  // screen carries the exit code.
  if (!ended_) {
    feed_.note_taken(terminal);
    if (recorder_ != nullptr) recorder_->finish();
    ended_ = code;
    server_->finish(screen(terminal));
  }
  if (throw_on_end_) throw RunEnded{code};
}
