#pragma once
// One debugging session of a run: the adapter's side of the protocol. It
// watches the run as an observer (before each command, file and line
// failures, the end) and is told of every pass of a wait by its front end;
// at those points, on the runtime's own thread, it answers the requests that
// the protocol reader queued, and while the program is stopped it blocks
// there until the client lets it go on.
#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/interpreter.h"
#include "sim/dap/engine/breakpoints.h"
#include "sim/dap/protocol_channel.h"
#include "sim/dap/request_queue.h"
#include "sim/dap/engine/run_history.h"
#include "sim/observe/run_observer.h"
#include "sim/observe/source_map.h"
#include "sim/script/script.h"

class Terminal;

// Thrown out of a wait to leave the command that waits, once its state is
// put back as before it; whoever started the run catches it and calls
// DebugSession::resume_after_unwind.
struct WaitUnwound {};

class DebugSession : public RunObserver {
 public:
  // Sets up the run from a launch request's arguments; "" or why it cannot.
  using Launcher = std::function<std::string(const nlohmann::json& arguments)>;

  // Launch mode with a launcher; attach mode without one.
  explicit DebugSession(Launcher launcher);
  ~DebugSession() override;

  // A new client, from any thread: the runtime's thread takes it at its
  // next serve point. Attach mode has one client after another.
  void offer(std::shared_ptr<Connection> connection);

  // Launch mode, before the run: answers requests until the client has
  // launched and finished its configuration; false when it went away first.
  bool serve_until_configured();
  // The run the session watches (after launch, or at once in attach mode).
  void watch(Terminal& terminal, const SourceMap& map);
  void set_stop_on_entry(bool on) { stop_on_entry_ = on; }

  // RunObserver
  void before_command(uint32_t offset) override;
  bool wants_commands() const override { return true; }
  void file(const FileEvent& event) override;
  void line_failed(const char* what, int error) override;
  void run_ending(uint8_t code) override;

  // A front end's pass of a wait: the display for the console once per wait,
  // then requests and a pause.
  void wait_pass();
  // Input typed in the debug console, oldest first.
  std::optional<ScriptEvent> take_input();
  // Headless waits with nothing to deliver: blocks serving requests until
  // the console gives input (true) or the client went away (false).
  bool wait_for_input();
  // The program met END (or its command limit): its last wait needs no person.
  bool program_ended() const { return program_ended_; }
  void output(const std::string& text, const std::string& category = "console");
  // After a WaitUnwound: runs the program on from the command that waited,
  // stopped before it (or run back from there to a breakpoint).
  [[noreturn]] void resume_after_unwind();

 private:
  enum Mode { kRun, kStep, kStepOut };
  using Handler = void (DebugSession::*)(const nlohmann::json& request);
  struct Route {
    const char* command;
    Handler handler;
    bool needs_run;  // answered only once the run exists
  };
  static const Route kRoutes[];

  void adopt_offered();
  // The rest of before_command for a command that may be one to stop at.
  void decide_stop(uint32_t offset, uint8_t opcode, bool at_breakpoint);
  void handle(const nlohmann::json& request);
  void serve_pending();
  void stop(const std::string& reason, const std::string& text, const std::vector<int>& ids = {});
  void stay_stopped();
  void client_gone();
  void resume(const nlohmann::json& request, Mode mode);
  void tell_history_limits();
  [[noreturn]] void unwind_wait(const nlohmann::json& request, bool then_reverse);
  static void enter_at_resume(uint32_t offset);
  void reverse_to_breakpoint();
  std::string place(uint32_t offset) const;

  void on_initialize(const nlohmann::json& request);
  void on_launch(const nlohmann::json& request);
  void on_attach(const nlohmann::json& request);
  void on_set_breakpoints(const nlohmann::json& request);
  void on_set_function_breakpoints(const nlohmann::json& request);
  void on_set_instruction_breakpoints(const nlohmann::json& request);
  void on_set_exception_breakpoints(const nlohmann::json& request);
  void on_configuration_done(const nlohmann::json& request);
  void on_continue(const nlohmann::json& request);
  void on_next(const nlohmann::json& request);
  void on_step_out(const nlohmann::json& request);
  void on_step_back(const nlohmann::json& request);
  void on_reverse_continue(const nlohmann::json& request);
  void on_pause(const nlohmann::json& request);
  void on_threads(const nlohmann::json& request);
  void on_stack_trace(const nlohmann::json& request);
  void on_scopes(const nlohmann::json& request);
  void on_variables(const nlohmann::json& request);
  void on_set_variable(const nlohmann::json& request);
  void on_evaluate(const nlohmann::json& request);
  void on_disassemble(const nlohmann::json& request);
  void on_read_memory(const nlohmann::json& request);
  void on_loaded_sources(const nlohmann::json& request);
  void on_terminate(const nlohmann::json& request);
  void on_disconnect(const nlohmann::json& request);

  Launcher launcher_;
  std::mutex offer_mutex_;
  std::shared_ptr<Connection> offered_;
  std::atomic<bool> has_offer_{false};
  std::shared_ptr<Connection> connection_;
  ProtocolChannel* channel_ = nullptr;  // of connection_, nullptr without a client
  RequestQueue* queue_ = nullptr;
  Terminal* terminal_ = nullptr;
  SourceMap map_;
  std::unique_ptr<RunHistory> history_;
  Breakpoints breakpoints_;
  bool attach_mode_ = false;
  bool launched_ = false;
  bool configured_ = false;
  bool stop_on_entry_ = false;
  bool stopped_ = false;
  bool at_command_ = false;     // stopped before a command (not inside a wait)
  bool in_wait_ = false;        // in a wait, where the command can be left
  bool pause_requested_ = false;
  bool waited_ = false;         // a wait since the step out began
  bool evaluating_ = false;     // a condition reads files: their events are not failures
  bool break_on_failure_ = false;
  bool break_on_unknown_ = true;
  bool history_told_ = false;
  bool program_ended_ = false;
  bool ending_ = false;
  bool disconnected_ = false;
  Mode mode_ = kRun;
  uint32_t current_ = 0;
  uint64_t commands_ = 0;
  uint64_t shown_at_ = UINT64_MAX;  // commands_ when the display was last written out
  std::deque<ScriptEvent> input_;
  enum class AfterUnwind { kNothing, kStop, kReverse };
  AfterUnwind after_unwind_ = AfterUnwind::kNothing;
  uint32_t resume_at_ = 0;
  CommandObserver observer_ = nullptr;  // the hub's, while the resume hook stands in for it
  static DebugSession* resuming_;        // for the resume hook, a plain function
};
