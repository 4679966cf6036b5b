#include "sim/session.h"

#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>

#include "core/startup.h"
#include "platform/terminal.h"
#include "sim/headless.h"
#include "sim/interactive_session.h"
#include "sim/serial_setup.h"

namespace {

int fail(const std::string& message, int status = 2) {
  std::fprintf(stderr, "dcterm: %s\n", message.c_str());
  return status;
}

// "-" is standard output.
FILE* open_output(const std::string& path) {
  if (path == "-") return stdout;
  return path.empty() ? nullptr : std::fopen(path.c_str(), "wb");
}

std::string directory_of(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? "." : path.substr(0, slash == 0 ? 1 : slash);
}

}  // namespace

int run_session(const Options& options) {
  std::optional<std::vector<ScriptEvent>> events;
  if (!options.script.empty()) {
    std::ifstream in(options.script, std::ios::binary);
    if (!in) return fail("cannot read script " + options.script);
    std::ostringstream text;
    text << in.rdbuf();
    ScriptError error;
    events = parse_script(text.str(), error, directory_of(options.script));
    if (!events) return fail(options.script + ":" + std::to_string(error.line) + ": " + error.message);
  }

  TerminalIdentity identity{options.firmware_id.value_or(ExpectedFirmwareId),
                            options.terminal_type.value_or(ExpectedTerminalType),
                            options.keyboard_variant.value_or(0)};
  static Terminal terminal(identity, Disk(options.disk));
  if (!options.clock.empty()) {
    const auto clock = parse_clock(options.clock);
    if (!clock) return fail("--clock needs YYYY-MM-DDTHH:MM:SS, not '" + options.clock + "'");
    terminal.clock = *clock;
  }
  FILE* log = open_output(options.fw_log);
  FILE* screens = open_output(options.screens);
  FILE* serial_out = open_output(options.serial_out);
  if ((!options.fw_log.empty() && !log) || (!options.screens.empty() && !screens) ||
      (!options.serial_out.empty() && !serial_out))
    return fail("cannot write an output file");
  terminal.log_to(log);
  std::string line_error;
  std::unique_ptr<SerialLine> line = open_serial_line(options.serial, serial_out, line_error);
  if (!line) return fail(line_error);
  terminal.set_serial_line(std::move(line));
  if (events) {
    static HeadlessFrontEnd front_end(std::move(*events));
    front_end.write_screens_to(screens);
    terminal.set_front_end(&front_end);
  } else {
    std::string error;
    FrontEnd* front_end = start_interactive(options, screens, error);
    if (front_end == nullptr) return fail(error);
    terminal.set_front_end(front_end);
  }
  install_terminal(&terminal);
  runtime_main();
}
