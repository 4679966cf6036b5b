/*
 * Runs one session from its options: checks them, builds the terminal, connects its parts and
 * starts the runtime. run_session first parses the script and loads the program, then opens the
 * output files and the serial line, and then picks a front end: headless when there is a script,
 * else the window. The option observers and a debugger are attached after it, as they need the
 * finished terminal. Problems met on the way print a message and return 2 before the runtime
 * starts. The terminal, the headless front end and the source map are static, since other parts
 * are given their addresses.
 */
#include "sim/session.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <fstream>
#include <memory>
#include <sstream>

#include "core/program_area.h"
#include "core/startup.h"
#include "platform/terminal.h"
#include "sim/dap/dap_server.h"
#include "sim/headless/headless.h"
#include "sim/input_file.h"
#include "sim/observe/coverage.h"
#include "sim/observe/failure_report.h"
#include "sim/observe/option_observers.h"
#include "sim/observe/run_observer.h"
#include "sim/program_source.h"
#include "sim/window/start_window.h"
#include "sim/serial_setup.h"
#include "sim/test_runner/test_file.h"

namespace {

int fail(const std::string& message, int status = 2) {
  std::fprintf(stderr, "dcterm: %s\n", message.c_str());
  return status;
}

// "-" is standard output.
FILE* open_output(const std::string& path) {
  // Null stands for no path as well as for a failed open; run_session tells them apart by whether
  // a path was given.
  if (path == "-") return stdout;
  return path.empty() ? nullptr : std::fopen(path.c_str(), "wb");
}

std::string directory_of(const std::string& path) {
  const size_t slash = path.rfind('/');
  // a/b.txt gives a, b.txt gives the current directory, and /b.txt gives / where a plain cut would
  // leave an empty string.
  return slash == std::string::npos ? "." : path.substr(0, slash == 0 ? 1 : slash);
}

void warn(const std::string& message) { std::fprintf(stderr, "dcterm: warning: %s\n", message.c_str()); }

// Empty when the disk directory can be used, else why not.
std::string disk_problem(const std::string& directory) {
  struct stat st {};
  if (stat(directory.c_str(), &st) != 0) return "disk directory " + directory + " does not exist";
  if (!S_ISDIR(st.st_mode)) return "disk " + directory + " is not a directory";
  return "";
}

// Warnings about the program the runtime is about to load from the disk.
void check_disk_program(const Disk& disk) {
  DiskPath path;
  // Only a regular file is a program: a FIFO would hold start-up up here.
  const bool found = disk.resolve("MACRO", path) && path.entry == DiskPath::Entry::Regular;
  std::ifstream in(found ? path.c_str() : "", std::ios::binary);
  if (!found || !in) {
    // A missing MACRO is worth a warning only when the bound program starts with the end opcode
    // too; otherwise that program has something to run.
    if (ProgramImage.program[0] == kEndOpcode)
      warn("no MACRO on the disk " + disk.directory() + " and no program bound: the empty program runs");
    return;
  }
  std::string head(512, '\0');
  in.read(head.data(), static_cast<std::streamsize>(head.size()));
  // Cut to what was read, so that a file under 512 bytes is not judged with zeros at its end.
  head.resize(static_cast<size_t>(in.gcount()));
  if (looks_like_source(head))
    warn("MACRO on the disk looks like macro source text; assemble it with dctool asm, or run it with --program");
}

// The clock of the options, which parsing found good.
void set_clock(const Options& options, ClockSetting& clock) {
  const bool running = !options.clock_from.empty();
  const std::optional<ClockSetting> parsed = parse_clock(running ? options.clock_from : options.clock);
  if (!parsed) return;
  // Only clock_from is tied to the host's present time; clock is taken as parsed. clock_from wins
  // when both are set.
  clock = running ? clock_set(ClockSetting{}, parsed->moment, std::time(nullptr)) : *parsed;
}

// At file scope because the front end and the observers are handed this map, not the one in
// program, which is local to run_session.
SourceMap program_map;

// Interactive runs whose stderr is the window's terminal tell failures on the
// status line alone.
bool stderr_is_the_window = false;

void report_failure(const std::string& text) {
  const std::string line = "dcterm: " + text + "\n";
  if (!stderr_is_the_window) (void)!write(2, line.data(), line.size());
  // The notice needs an installed terminal with a front end; without either, the text can go to
  // stderr alone.
  Terminal* t = installed_terminal;
  if (t != nullptr && t->front_end() != nullptr) t->front_end()->notice(*t, text);
}

// The script of a headless run: --script, or the script part of a test file.
std::optional<std::string> script_text(const Options& options, std::string& error) {
  if (!options.test_file.empty()) {
    std::optional<TestFile> test = read_test_file(options.test_file, error);
    if (!test) return std::nullopt;
    return test->script;
  }
  std::optional<std::string> text = read_input(options.script);
  if (!text) error = "cannot read script " + options.script;
  return text;
}

}  // namespace

int run_session(const Options& options) {
  if (options.dap) return run_dap(options);
  std::optional<std::vector<ScriptEvent>> events;
  const std::string script_path = options.test_file.empty() ? options.script : options.test_file;
  const std::string script_name = input_name(script_path);
  if (!script_path.empty()) {
    std::string problem;
    const std::optional<std::string> text = script_text(options, problem);
    if (!text) return fail(problem);
    ScriptError error;
    std::vector<ScriptError> warnings;
    // Relative paths in a script start from its own directory, or from the current one when it
    // comes from standard input.
    events = parse_script(*text, error, script_path == "-" ? "." : directory_of(script_path), &warnings);
    // Printed before the check of events, so that a cut line is reported even when the parse then
    // fails, perhaps because of the cut.
    for (const ScriptError& w : warnings)
      warn(script_name + ":" + std::to_string(w.line) + ": " + w.message);
    if (!events) return fail(script_name + ":" + std::to_string(error.line) + ": " + error.message);
  }

  if (const std::string problem = disk_problem(options.disk); !problem.empty()) return fail(problem);
  std::optional<LoadedProgram> program;
  if (!options.program.empty()) {
    std::string error;
    program = load_program(options.program, error);
    if (!program) {
      std::fprintf(stderr, "%s\n", error.c_str());
      return 2;
    }
    program_map = program->map;
  }
  // The map is empty without --program as well, so coverage of a program from the disk is refused
  // here too.
  if (!options.coverage.empty() && program_map.empty())
    return fail("--coverage needs a program run from source (--program FILE.dcm)");

  TerminalIdentity identity{options.firmware_id.value_or(ExpectedFirmwareId),
                            options.terminal_type.value_or(ExpectedTerminalType),
                            options.keyboard_variant.value_or(0)};
  static Terminal terminal(identity, Disk(options.disk));
  if (program && !terminal.set_program(program->bytes)) return fail("cannot keep the program " + options.program);
  if (!program) check_disk_program(terminal.disk);
  set_clock(options, terminal.clock);
  FILE* log = open_output(options.fw_log);
  FILE* screens = open_output(options.screens);
  FILE* serial_out = open_output(options.serial_out);
  if ((!options.fw_log.empty() && !log) || (!options.screens.empty() && !screens) ||
      (!options.serial_out.empty() && !serial_out))
    return fail("cannot write an output file");
  terminal.log_to(log);
  const auto output_name = [](const std::string& path) { return path == "-" ? std::string("standard output") : path; };
  terminal.watch_output(log, output_name(options.fw_log));
  terminal.watch_output(screens, output_name(options.screens));
  terminal.watch_output(serial_out, output_name(options.serial_out));
  std::string line_error;
  // The line only borrows serial_out for recording, so the file has to stay open while the line is
  // in use.
  std::unique_ptr<SerialLine> line = open_serial_line(options.serial, serial_out, line_error);
  if (!line) return fail(line_error);
  terminal.set_serial_line(std::move(line));
  // Stays -1 without a debugger; the tests further down rely on that.
  int debugger_listener = -1;
  if (options.dap_port) {
    std::string error;
    uint16_t port = *options.dap_port;
    debugger_listener = listen_for_debugger(port, error);
    if (debugger_listener < 0) return fail(error);
    std::fprintf(stderr, "dcterm: debug adapter listening on 127.0.0.1:%u\n", static_cast<unsigned>(port));
  }
  if (events) {
    static HeadlessFrontEnd front_end(std::move(*events));
    front_end.write_screens_to(screens);
    front_end.describe_with(script_name, &program_map);
    front_end.stop_at_script_end(!options.test_file.empty());
    if (!options.update_screens.empty()) {
      FILE* updates = open_output(options.update_screens);
      if (updates == nullptr) return fail("cannot write " + options.update_screens);
      front_end.update_screens_to(updates);
    }
    terminal.set_front_end(&front_end);
  } else {
    // The window is drawn on the terminal; lines written to it beside the
    // drawing would stay there as garbage.
    stderr_is_the_window = isatty(2) != 0;
    // Relies on the flag set just above, so the two stay in this order.
    if (options.trace == "-" && stderr_is_the_window)
      return fail("--trace - would write into the window: give a file, or send stderr elsewhere");
    std::string error;
    FrontEnd* front_end = start_window(options, terminal, screens, error);
    if (front_end == nullptr) return fail(error);
    terminal.set_front_end(front_end);
  }
  std::string observer_error;
  if (!install_option_observers(options, program_map, terminal, observer_error)) return fail(observer_error);
  // attach_debugger is given the present front end and its result takes that place, so one must
  // have been set by now: the pointer is dereferenced here.
  if (debugger_listener >= 0)
    terminal.set_front_end(
        attach_debugger(debugger_listener, terminal, *terminal.front_end(), program_map, !stderr_is_the_window));
  static FailureReport failures(program_map, report_failure);
  ObserverHub& hub = ObserverHub::instance();
  // The observers are static since the hub is given their addresses; they are added before attach
  // ties the hub to the terminal.
  hub.add(&failures);
  if (!options.coverage.empty()) {
    static ProgramCoverage coverage(program_map, options.coverage);
    hub.add(&coverage);
  }
  hub.attach(terminal);
  // report_failure finds the terminal through installed_terminal, so it goes in before the runtime
  // starts.
  install_terminal(&terminal);
  if (debugger_listener >= 0) run_attached();
  runtime_main();
}
