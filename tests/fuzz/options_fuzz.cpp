// The option parser on arbitrary command lines (arguments split at NUL
// bytes), and the clock and number forms it takes.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/terminal.h"
#include "sim/options.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<std::string> arguments = {"dcterm"};
  std::string current;
  for (size_t i = 0; i < size && arguments.size() < 64; ++i) {
    if (data[i] == 0) {
      arguments.push_back(current);
      current.clear();
    } else {
      current += static_cast<char>(data[i]);
    }
  }
  arguments.push_back(current);
  std::vector<char*> argv;
  for (std::string& a : arguments) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::string error;
  const std::optional<Options> options = parse_options(static_cast<int>(arguments.size()), argv.data(), error);
  if (options && !options->clock.empty()) parse_clock(options->clock);
  parse_clock(current);
  return 0;
}
