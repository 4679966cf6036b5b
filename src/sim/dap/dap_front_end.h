#pragma once
// The front ends of a debugged run. Launched, the terminal runs headless:
// each wait takes the next event of the launch's script, then what was typed
// in the debug console, and with nothing to give it blocks until the client
// gives input, pauses or ends the run. Attached, the interactive window (or
// any front end) runs as usual and the session is told of each of its passes.
#include <mutex>
#include <string>
#include <vector>

#include "platform/terminal.h"
#include "sim/dap/debug_session.h"
#include "sim/script/script.h"

// Hands one event of a timeline to the terminal.
void deliver_event(Terminal& terminal, const ScriptEvent& event);

class DapFrontEnd : public FrontEnd {
 public:
  DapFrontEnd(DebugSession& session, std::vector<ScriptEvent> script) : session_(session), script_(std::move(script)) {}

  void wait_pass(Terminal& terminal) override;
  void serial_wait_pass(Terminal& terminal) override;
  // A temporary disk made for the run goes when the run ends.
  void remove_at_end(std::string directory) { temporary_disk_ = std::move(directory); }
  void terminating(Terminal& terminal, uint8_t code) override;

 private:
  void drop_untaken(Terminal& terminal);

  DebugSession& session_;
  std::vector<ScriptEvent> script_;
  size_t next_ = 0;
  std::string temporary_disk_;
};

class AttachedFrontEnd : public FrontEnd {
 public:
  // wake: the eventfd that ends the window's waits when a request comes.
  AttachedFrontEnd(FrontEnd& window, DebugSession& session, int wake) : window_(window), session_(session), wake_(wake) {}

  void wait_pass(Terminal& terminal) override;
  void serial_wait_pass(Terminal& terminal) override;
  void beeped(Terminal& terminal) override { window_.beeped(terminal); }
  void notice(Terminal& terminal, const std::string& text) override { window_.notice(terminal, text); }
  void terminating(Terminal& terminal, uint8_t code) override { window_.terminating(terminal, code); }
  // From another thread: a notice the window shows at its next pass.
  void notice_soon(std::string text);

 private:
  void drain_wake();
  void show_pending_notice(Terminal& terminal);

  FrontEnd& window_;
  DebugSession& session_;
  int wake_;
  std::mutex pending_mutex_;
  std::string pending_notice_;
};
