// Run control: the serve points, stopping, stepping forwards and backwards,
// the end of the run and of the client.
#include "sim/dap/debug_session.h"

#include <cstdlib>
#include <cstring>
#include <utility>

#include "core/interpreter.h"
#include "core/program_area.h"
#include "core/state.h"
#include "platform/dos.h"
#include "platform/terminal.h"
#include "sim/headless/headless.h"
#include "sim/observe/command_place.h"
#include "sim/observe/failure_report.h"

using nlohmann::json;

DebugSession* DebugSession::resuming_ = nullptr;

// attach_mode_ tests the member launcher_, not the parameter, which has been moved from. This
// relies on launcher_ being declared before attach_mode_ in the class.
DebugSession::DebugSession(Launcher launcher) : launcher_(std::move(launcher)), attach_mode_(!launcher_) {}

DebugSession::~DebugSession() = default;

// The connection is stored before the flag is released, so a thread that sees the flag also finds
// the connection. An offer not yet adopted is replaced by the newer one.
void DebugSession::offer(std::shared_ptr<Connection> connection) {
  std::lock_guard<std::mutex> lock(offer_mutex_);
  offered_ = std::move(connection);
  has_offer_.store(true, std::memory_order_release);
}

// Runs on the runtime's thread. The atomic flag keeps the usual case, no new client, free of the
// lock. channel_ and queue_ point into connection_, so they are valid only while it is held.
void DebugSession::adopt_offered() {
  if (!has_offer_.load(std::memory_order_acquire)) return;
  std::lock_guard<std::mutex> lock(offer_mutex_);
  connection_ = std::move(offered_);
  has_offer_.store(false, std::memory_order_release);
  channel_ = &connection_->channel;
  queue_ = &connection_->queue;
  // A new client starts its handshake afresh; a disconnected_ left over from the last one would
  // end the serving loops at once.
  disconnected_ = launched_ = configured_ = false;
}

void DebugSession::output(const std::string& text, const std::string& category) {
  if (channel_ != nullptr) channel_->output(text, category);
}

std::string DebugSession::place(uint32_t offset) const { return describe_command(offset, map_); }

// Until this is called there is no history, and before_command only counts commands and adopts a
// client. The map is copied, so the caller's need not live on.
void DebugSession::watch(Terminal& terminal, const SourceMap& map) {
  terminal_ = &terminal;
  map_ = map;
  history_ = std::make_unique<RunHistory>(terminal);
}

// A connection must have been offered before the call, since queue_ is used unchecked. launched_
// and configured_ may come in either order; the loop needs both.
bool DebugSession::serve_until_configured() {
  adopt_offered();
  while (!(launched_ && configured_)) {
    std::optional<json> request = queue_->take(true);
    if (!request) return false;
    handle(*request);
    if (disconnected_) return false;
  }
  return true;
}

// channel_ is tested again on each round, because a handled disconnect clears both channel_ and
// queue_. Pending without a request can mean that the stream closed, which counts as the client
// leaving.
void DebugSession::serve_pending() {
  while (channel_ != nullptr && queue_->pending()) {
    std::optional<json> request = queue_->take(false);
    if (!request) {
      if (queue_->closed()) client_gone();
      return;
    }
    handle(*request);
  }
}

// Tells the client, then blocks until it lets the program go on. The mode falls back to kRun and a
// waiting pause is used up, so one step or pause gives one stop.
void DebugSession::stop(const std::string& reason, const std::string& text, const std::vector<int>& ids) {
  if (channel_ == nullptr) return;
  stopped_ = true;
  mode_ = kRun;
  pause_requested_ = false;
  json body = {{"reason", reason}, {"description", text}, {"text", text}, {"threadId", 1}, {"allThreadsStopped", true}};
  if (!ids.empty()) body["hitBreakpointIds"] = ids;
  channel_->event("stopped", body);
  stay_stopped();
}

// Ends when a handler clears stopped_ or the client is dropped. A step back out of a wait leaves
// it by an exception instead.
void DebugSession::stay_stopped() {
  while (stopped_ && channel_ != nullptr) {
    std::optional<json> request = queue_->take(true);
    if (!request) return client_gone();
    handle(*request);
  }
}

// Launch mode: the run ends with its client. Attach mode: the window goes on
// undisturbed and the next client may attach.
void DebugSession::client_gone() {
  // The raw pointers are cleared together with the connection that owns their targets. Breakpoints
  // go too, or the window's run would stop for nobody.
  channel_ = nullptr;
  queue_ = nullptr;
  connection_.reset();
  stopped_ = false;
  mode_ = kRun;
  breakpoints_.clear();
  // The ending_ test keeps a client that leaves during run_ending from ending the run a second
  // time.
  if (!attach_mode_ && terminal_ != nullptr && !ending_) terminal_->terminate(0);
}

// Called before each command, so the common case has to be quick: count, record, serve what is
// queued, and return unless something may call for a stop. Commands are counted without a client
// too, but history is recorded only while one is attached.
void DebugSession::before_command(uint32_t offset) {
  current_ = offset;
  ++commands_;
  if (channel_ == nullptr) adopt_offered();
  if (channel_ == nullptr || history_ == nullptr) return;
  history_->record(offset);
  at_command_ = true;
  // Requests are served before the breakpoint test, so a breakpoint or pause that has just arrived
  // already holds for this command.
  if (queue_->pending()) serve_pending();
  // An offset beyond the program area reads as END instead of reading past the array.
  const uint8_t opcode = offset < kProgramCapacity ? ProgramImage.program[offset] : kEndOpcode;
  evaluating_ = true;
  const bool at_breakpoint = breakpoints_.hit(offset);
  evaluating_ = false;
  // Most commands are none to stop at or after: decided without more.
  const bool unknown = opcode != kEndOpcode && find_opcode(opcode) == nullptr;
  // The end is judged at pc, not at offset, and a pc past the capacity counts as END. Such a
  // command takes the long way so that decide_stop can set program_ended_.
  const bool before_end = pc >= kProgramCapacity || ProgramImage.program[pc] == kEndOpcode;
  if (!at_breakpoint && !unknown && !before_end && mode_ == kRun && !pause_requested_ &&
      after_unwind_ == AfterUnwind::kNothing && !(commands_ == 1 && stop_on_entry_)) {
    // The command is about to run: a stop from inside it, after a failure, must not pass for a
    // stop before a command, where stepping back is allowed.
    at_command_ = false;
    program_ended_ = false;
    return;
  }
  decide_stop(offset, opcode, at_breakpoint);
}

// The first reason that matches wins: a step that lands on a breakpoint is reported as
// "breakpoint" with its ids, not as "step".
void DebugSession::decide_stop(uint32_t offset, uint8_t opcode, bool at_breakpoint) {
  std::string reason, text;
  std::vector<int> ids;
  // Taken and cleared in one go, so that it holds for this command only.
  const AfterUnwind after_unwind = std::exchange(after_unwind_, AfterUnwind::kNothing);
  // reverse_to_breakpoint sends its own stopped event, so reason stays empty and stop is not
  // called for a second one.
  if (after_unwind == AfterUnwind::kReverse) {
    stopped_ = true;
    reverse_to_breakpoint();
    stay_stopped();
  } else if (after_unwind == AfterUnwind::kStop) reason = "step", text = place(offset);
  else if (commands_ == 1 && stop_on_entry_) reason = "entry", text = "at the first command";
  else if (at_breakpoint) reason = "breakpoint", text = "breakpoint at " + place(offset), ids = breakpoints_.ids_at(offset);
  else if (pause_requested_) reason = "pause", text = "paused at " + place(offset);
  else if (mode_ == kStep || (mode_ == kStepOut && waited_)) reason = "step", text = place(offset);
  else if (opcode != kEndOpcode && find_opcode(opcode) == nullptr && break_on_unknown_)
    reason = "exception", text = "Unknown command " + std::to_string(opcode) + " at offset " + std::to_string(offset);
  if (!reason.empty()) stop(reason, text, ids);
  at_command_ = false;
  // Worked out after the stop, because stepping back during it may have moved pc.
  program_ended_ = pc >= kProgramCapacity || ProgramImage.program[pc] == kEndOpcode;
  if (program_ended_) output("the program ends" + (map_.where(pc).empty() ? "" : " at " + map_.where(pc)));
}

namespace {
// Set for the scope, also when a step back leaves it by an exception.
struct Flagged {
  explicit Flagged(bool& flag) : flag_(flag) { flag_ = true; }
  ~Flagged() { flag_ = false; }
  bool& flag_;
};
}  // namespace

// Called again and again during one wait. Setting waited_ is what lets a step out finish:
// decide_stop then stops at the next command.
void DebugSession::wait_pass() {
  const Flagged waiting(in_wait_);
  if (channel_ == nullptr) adopt_offered();
  if (channel_ == nullptr || terminal_ == nullptr) return;
  waited_ = true;
  // With commands_ at 7 the first pass sets shown_at_ to 7, and later passes of the same wait skip
  // the display.
  if (shown_at_ != commands_) {
    shown_at_ = commands_;
    std::string screen = display_snapshot(*terminal_, static_cast<int>(commands_));
    // Drops the first line; without a newline find gives npos, npos + 1 is 0, and nothing is
    // erased. The substr below drops the last character.
    screen.erase(0, screen.find('\n') + 1);
    output("waits at " + place(current_) + ":\n" + screen.substr(0, screen.size() - 1));
  }
  serve_pending();
  if (pause_requested_ && channel_ != nullptr) stop("pause", "paused while the program waits at " + place(current_));
}

std::optional<ScriptEvent> DebugSession::take_input() {
  if (input_.empty()) return std::nullopt;
  ScriptEvent event = input_.front();
  input_.pop_front();
  return event;
}

// Blocks on the request queue until a handler has put something in input_. The client is checked
// on each round, since a request or a stop may have dropped it.
bool DebugSession::wait_for_input() {
  const Flagged waiting(in_wait_);
  bool told = false;
  while (input_.empty()) {
    if (channel_ == nullptr) return false;
    if (!told) {
      output("the program waits for input: type a script line in the debug console (ENTER, type 123, scan 4006381333931)");
      told = true;
    }
    std::optional<json> request = queue_->take(true);
    if (!request) {
      client_gone();
      return false;
    }
    handle(*request);
    if (pause_requested_ && channel_ != nullptr) stop("pause", "paused while the program waits at " + place(current_));
  }
  return true;
}

// Reads made by a breakpoint condition are left out through evaluating_. A stop here is inside the
// command, where stepping back is refused unless the command is in a wait.
void DebugSession::file(const FileEvent& event) {
  if (evaluating_ || channel_ == nullptr) return;
  const std::string text = FailureReport::failure_text(event);
  if (text.empty()) return;
  output(place(current_) + ": " + text, "stderr");
  if (break_on_failure_) stop("exception", text);
}

void DebugSession::line_failed(const char* what, int error) {
  if (channel_ == nullptr) return;
  const std::string text = std::string("cannot ") + what + " the serial line: " + std::strerror(error);
  output(place(current_) + ": " + text, "stderr");
  if (break_on_failure_) stop("exception", text);
}

// ending_ is set before anything is sent, so a second call returns at once and a disconnect
// handled below does not end the run again.
void DebugSession::run_ending(uint8_t code) {
  if (channel_ == nullptr || ending_) return;
  ending_ = true;
  stopped_ = false;
  if (code != 0) output("the run ends with exit status " + std::to_string(code) + " at " + place(current_), "important");
  channel_->event("exited", {{"exitCode", code}});
  channel_->event("terminated");
  if (attach_mode_ || disconnected_) return;
  // The client still says goodbye; answer until it does or goes away.
  while (!disconnected_) {
    std::optional<json> request = queue_->take(true);
    if (!request) return;
    handle(*request);
  }
}

// Clearing stopped_ lets stay_stopped return once this handler is done; clearing waited_ makes a
// step out count only waits from now on.
void DebugSession::resume(const json& request, Mode mode) {
  mode_ = mode;
  waited_ = false;
  stopped_ = false;
  channel_->respond(request, {{"allThreadsContinued", true}});
}

void DebugSession::on_continue(const json& request) { resume(request, kRun); }
void DebugSession::on_next(const json& request) { resume(request, kStep); }
void DebugSession::on_step_out(const json& request) { resume(request, kStepOut); }

// Only sets a flag, which the next command or wait pass turns into a stop. When already stopped
// there is nothing left to do but answer.
void DebugSession::on_pause(const json& request) {
  channel_->respond(request);
  if (!stopped_) pause_requested_ = true;
}

// Told once for the session, not once for each client.
void DebugSession::tell_history_limits() {
  if (history_told_) return;
  history_told_ = true;
  output("stepping back restores fields, codes, pc, the display and the settings; files on the disk, bytes on "
         "the line and keys or scans already taken stay as they are",
         "important");
}

// A command stopped after a failed operation may hold a file open: it is not
// left half done.
constexpr const char* kNotInsideACommand =
    "stepping back works before a command or inside a wait, not inside a command stopped after a failure";

// A command that waits is inside its handler: the state goes back to before
// it, and the handler is left by an exception, caught where the run began,
// which runs the program on from that command.
void DebugSession::unwind_wait(const json& request, bool then_reverse) {
  tell_history_limits();
  resume_at_ = history_->undo_current();
  after_unwind_ = then_reverse ? AfterUnwind::kReverse : AfterUnwind::kStop;
  stopped_ = false;
  // The answer goes out before the throw, as nothing returns to this request afterwards. On the
  // way out Flagged clears in_wait_.
  channel_->respond(request);
  throw WaitUnwound{};
}

// The runtime begins its loop at offset 0: this stands in for the hub's
// observer for the first command, moves pc to the command that waited, and
// hands over to the hub, which no one else told of the first offset.
void DebugSession::enter_at_resume(uint32_t) {
  DebugSession* self = resuming_;
  const CommandObserver hub = self->observer_;
  command_observer = hub;
  pc = self->resume_at_;
  if (hub != nullptr) hub(pc);
}

void DebugSession::resume_after_unwind() {
  resuming_ = this;
  observer_ = command_observer.load();
  command_observer = enter_at_resume;
  run_program();
  // The program met END. The start-up's own ending is out of reach from here,
  // so the run ends with its status but without the last firmware calls
  // (screen cleared, terminal mode and the line's idle settings put back).
  dos_terminate(0);
  std::abort();
}

// Before a command the step is made in place: pc and current_ move together and stopped_ stays
// set, so the client is still being served. Inside a wait unwind_wait throws and does not return
// here.
void DebugSession::on_step_back(const json& request) {
  if (!stopped_) return channel_->fail(request, "step back works when stopped");
  if (!at_command_ && !in_wait_) return channel_->fail(request, kNotInsideACommand);
  if (!at_command_) unwind_wait(request, false);
  if (history_->empty()) return channel_->fail(request, "no earlier command is recorded");
  tell_history_limits();
  current_ = pc = history_->step_back();
  channel_->respond(request);
  channel_->event("stopped", {{"reason", "step"}, {"description", place(current_)}, {"threadId", 1}, {"allThreadsStopped", true}});
}

// An empty history is not refused here: reverse_to_breakpoint then reports a stop without moving.
// The answer goes out before that stopped event.
void DebugSession::on_reverse_continue(const json& request) {
  if (!stopped_) return channel_->fail(request, "reverse continue works when stopped");
  if (!at_command_ && !in_wait_) return channel_->fail(request, kNotInsideACommand);
  if (!at_command_) unwind_wait(request, true);
  tell_history_limits();
  channel_->respond(request);
  reverse_to_breakpoint();
}

// Goes back one command at a time and tests breakpoints at each. Stopped at 70 after commands at
// 10, 40 and 55, with a breakpoint at 40, it passes 55 and stops at 40; without a hit it ends at
// the oldest record.
void DebugSession::reverse_to_breakpoint() {
  std::string reason = "step", text = "the first recorded command";
  std::vector<int> ids;
  while (!history_->empty()) {
    current_ = pc = history_->step_back();
    evaluating_ = true;
    const bool hit = breakpoints_.hit(current_);
    evaluating_ = false;
    if (hit) {
      reason = "breakpoint", text = "breakpoint at " + place(current_), ids = breakpoints_.ids_at(current_);
      break;
    }
  }
  json body = {{"reason", reason}, {"description", text}, {"threadId", 1}, {"allThreadsStopped", true}};
  if (!ids.empty()) body["hitBreakpointIds"] = ids;
  channel_->event("stopped", body);
}

void DebugSession::on_terminate(const json& request) {
  channel_->respond(request);
  terminal_->terminate(0);
}

// In launch mode a disconnect ends the run; in attach mode only terminateDebuggee does, and
// otherwise the window's run goes on.
void DebugSession::on_disconnect(const json& request) {
  const bool end_run = !attach_mode_ || request.value("arguments", json::object()).value("terminateDebuggee", false);
  channel_->respond(request);
  disconnected_ = true;
  // run_ending is answering: disconnected_ is enough to end its loop.
  if (ending_) return;
  if (end_run && terminal_ != nullptr) {
    // Cleared first, so that run_ending returns at once instead of sending events to a client that
    // has said goodbye.
    channel_ = nullptr;
    terminal_->terminate(0);
  }
  // Before a launch there is no run to end; disconnected_ makes serve_until_configured return
  // false.
  if (terminal_ == nullptr) return;
  client_gone();
}
