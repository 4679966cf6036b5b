// A dcterm configured without nlohmann-json has no debug adapter: both ways
// in refuse with the reason, and nothing else of the adapter is ever reached.
#include <cstdio>
#include <cstdlib>

#include "sim/dap/dap_server.h"

namespace {

constexpr const char* kMissing =
    "this dcterm was built without the debug adapter (install nlohmann-json3-dev and build it again)";

}  // namespace

int run_dap(const Options&) {
  std::fprintf(stderr, "dcterm: --dap: %s\n", kMissing);
  return 2;
}

int listen_for_debugger(uint16_t&, std::string& error) {
  error = std::string("--dap-port: ") + kMissing;
  return -1;
}

// Unreachable: listen_for_debugger never gives a listener.
FrontEnd* attach_debugger(int, Terminal&, FrontEnd& window, const SourceMap&, bool) { return &window; }

void run_attached() { std::abort(); }
