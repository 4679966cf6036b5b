#pragma once
// The two ways in for a debugger: `dcterm --dap`, the protocol on standard
// input and output with the run launched by the client; `dcterm --dap-port
// PORT`, a listener on 127.0.0.1 through which one client at a time attaches
// to the run in the window.
#include <cstdint>
#include <string>

#include "sim/options.h"

class DebugSession;
class FrontEnd;
class Terminal;
class SourceMap;

// Serves the protocol on stdin/stdout until the run ends; returns only when
// the client went away before launching (exit status).
int run_dap(const Options& options);

// The listening socket on 127.0.0.1:port, or -1 with error set; taken
// before the window opens, so a port in use is a plain error message.
// Port 0 lets the system choose; port is then the one it chose.
int listen_for_debugger(uint16_t& port, std::string& error);
// Serves clients of the run in terminal from the listener; returns the front
// end that wraps the window for them. Only clients of dcterm's own user are
// served; a refusal is told in the window, and on stderr when tell_on_stderr.
FrontEnd* attach_debugger(int listener, Terminal& terminal, FrontEnd& window, const SourceMap& map,
                          bool tell_on_stderr);
// Runs the program of the window with the debugger attached (in place of
// runtime_main), so that stepping back can leave a waiting command.
[[noreturn]] void run_attached();
