// The process entry: options, a simulated terminal, then the runtime's life.
#include <cstdio>

#include "command_line/option_reader.h"
#include "sim/options.h"
#include "sim/session.h"
#include "sim/test_runner/test_runner.h"

// Hands a first argument of "test" to the test runner, shifted so that this word becomes its
// argv[0]; otherwise parses the options, returning 2 on a mistake, letting help win over version,
// and running a session last.
int main(int argc, char** argv) {
  if (argc > 1 && std::string(argv[1]) == "test") return run_tests(argv[0], argc - 1, argv + 1);
  std::string error;
  const auto options = parse_options(argc, argv, error);
  if (!options) {
    std::fputs(command_line::mistake_text("dcterm", kSynopsis, error).c_str(), stderr);
    return 2;
  }
  if (options->help) {
    std::fputs(usage_text().c_str(), stdout);
    return 0;
  }
  if (options->version) {
    std::puts(command_line::version_line("dcterm").c_str());
    return 0;
  }
  return run_session(*options);
}
