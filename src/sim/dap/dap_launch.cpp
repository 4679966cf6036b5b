/*
 * Turns the JSON arguments of a launch request into a run that is ready to start. The helpers read
 * and check one argument each, and launch_run joins their results into a terminal with its front
 * end and observers. Failures travel as text: an empty error means success, and any other text
 * goes back to the caller as the reason for refusing. The terminal, front end, map and limits are
 * function statics, because pointers to them stay in use after launch_run has returned.
 */
#include "sim/dap/dap_launch.h"

#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "core/startup.h"
#include "platform/terminal.h"
#include "sim/dap/arguments.h"
#include "sim/dap/dap_front_end.h"
#include "sim/dap/debug_session.h"
#include "sim/dap/ending_signals.h"
#include "sim/observe/run_limits.h"
#include "sim/observe/run_observer.h"
#include "sim/program_source.h"

using nlohmann::json;
namespace fs = std::filesystem;

namespace {

// A missing name and a value of another type both give "", so "disk": 5 counts as no disk given
// instead of raising a JSON type error.
std::string text_argument(const json& arguments, const char* name) {
  return arguments.contains(name) && arguments[name].is_string() ? arguments[name].get<std::string>() : "";
}

// stat follows symbolic links, so a link to a folder counts as one; a path that cannot be examined
// gives false like a missing one.
bool is_directory(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// A new empty folder for the run's disk, or "".
std::string temporary_folder() {
  // mkdtemp replaces the six X in place, so pattern must be a writable string of our own;
  // afterwards it holds the name of the folder made.
  std::string pattern = (fs::temp_directory_path() / "dcterm-disk-XXXXXX").string();
  return mkdtemp(pattern.data()) != nullptr ? pattern : "";
}

// When error is not empty the other fields carry nothing. temporary marks a folder made here,
// which has to be removed at the end; a disk the client named is not marked.
struct RunDisk {
  std::string directory;
  bool temporary = false;
  std::string error;
};

// A given disk is used in place, a fixture is copied into a new folder so that the run works on
// the copy, and with neither the new folder stays empty.
RunDisk disk_for(const json& arguments) {
  const std::string disk = text_argument(arguments, "disk");
  const std::string fixture = text_argument(arguments, "diskFixture");
  if (!disk.empty() && !fixture.empty()) return {"", false, "give disk or diskFixture, not both"};
  if (!disk.empty()) return is_directory(disk) ? RunDisk{disk, false, ""} : RunDisk{"", false, "disk directory " + disk + " does not exist"};
  if (!fixture.empty() && !is_directory(fixture)) return {"", false, "disk fixture " + fixture + " is not a directory"};
  RunDisk made{temporary_folder(), true, ""};
  if (made.directory.empty()) return {"", false, "cannot make a temporary disk"};
  std::error_code error;
  // With the error_code argument a failed copy is reported below instead of thrown; without a
  // fixture the code stays clear.
  if (!fixture.empty()) fs::copy(fixture, made.directory, fs::copy_options::recursive, error);
  if (error) return {"", false, "cannot copy the disk fixture " + fixture + ": " + error.message()};
  return made;
}

// No script is a success with an empty timeline; nullopt is kept for failure, with error set.
std::optional<std::vector<ScriptEvent>> script_for(const json& arguments, std::string& error) {
  const std::string path = text_argument(arguments, "script");
  if (path.empty()) return std::vector<ScriptEvent>{};
  std::ifstream in(path, std::ios::binary);
  if (!in) return error = "cannot read script " + path, std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  ScriptError problem;
  // The last argument is the script's own folder: "runs/a.txt" gives "runs", and a bare "a.txt"
  // gives ".".
  auto events = parse_script(text.str(), problem, fs::path(path).parent_path().string().empty() ? "." : fs::path(path).parent_path().string());
  if (!events) error = path + ":" + std::to_string(problem.line) + ": " + problem.message;
  return events;
}

// "warnings": ["-Wno-unused-label", ...], as the command line takes them.
std::string warning_switches(const json& arguments, language::WarningSettings& warnings) {
  if (!arguments.contains("warnings")) return "";
  const json& list = arguments["warnings"];
  if (!list.is_array()) return "warnings is a list of -WNAME and -Wno-NAME";
  for (const json& item : list) {
    std::string error;
    // The first bad item ends the list; the switches before it have already changed warnings,
    // which is the caller's copy.
    if (!item.is_string() || !language::apply_warning_option(item.get<std::string>(), warnings, error))
      return item.is_string() ? error : "warnings is a list of -WNAME and -Wno-NAME";
  }
  return "";
}

}  // namespace

std::string launch_run(const json& arguments, const Options& options, DebugSession& session) {
  const std::string program_path = text_argument(arguments, "program");
  if (program_path.empty()) return "launch needs a program: a .dcm source or a MACRO file";
  std::string error;
  // The launch's switches go on top of a copy of the options' settings, and must be applied before
  // load_program uses them.
  language::WarningSettings warnings = options.warnings;
  if (const std::string problem = warning_switches(arguments, warnings); !problem.empty()) return problem;
  std::optional<LoadedProgram> program = load_program(program_path, error, warnings);
  if (!program) return error;
  for (const std::string& warning : program->warnings) session.output(warning, "stderr");
  std::optional<std::vector<ScriptEvent>> script = script_for(arguments, error);
  if (!script) return error;
  ClockSetting clock;
  if (const std::string text = text_argument(arguments, "clock"); !text.empty()) {
    const auto fixed = parse_clock(text);
    if (!fixed) return "clock needs YYYY-MM-DDTHH:MM:SS, not '" + text + "'";
    clock = *fixed;
  }
  const int64_t limit = integer_argument(arguments, "maxCommands", 0, UINT32_MAX);
  // The disk comes after the program, script and clock, so a launch refused for one of those has
  // made no temporary folder.
  RunDisk disk = disk_for(arguments);
  if (!disk.error.empty()) return disk.error;

  TerminalIdentity identity{options.firmware_id.value_or(ExpectedFirmwareId),
                            options.terminal_type.value_or(ExpectedTerminalType),
                            options.keyboard_variant.value_or(0)};
  static std::unique_ptr<Terminal> terminal;
  static std::unique_ptr<DapFrontEnd> front_end;
  terminal = std::make_unique<Terminal>(identity, Disk(disk.directory));
  terminal->disk.faults = DiskFaults{arguments.value("diskReadOnly", false) == true,
                                     integer_argument(arguments, "diskFullAfter", 0, INT64_MAX, -1)};
  if (!terminal->set_program(program->bytes)) return "cannot keep the program " + program_path;
  terminal->clock = clock;
  front_end = std::make_unique<DapFrontEnd>(session, std::move(*script));
  // Both removals, at the normal end and on an ending signal, are for a folder made here only; a
  // disk the client named must outlive the run.
  if (disk.temporary) {
    front_end->remove_at_end(disk.directory);
    remove_on_ending_signal(disk.directory);
  }
  terminal->set_front_end(front_end.get());
  static SourceMap map;
  map = program->map;
  session.watch(*terminal, map);
  // The same limit as --max-commands: the run ends with its status before the command.
  static std::unique_ptr<RunLimits> limits;
  limits = std::make_unique<RunLimits>(RunLimitSettings{static_cast<uint64_t>(limit), ""}, map, *terminal);
  ObserverHub& hub = ObserverHub::instance();
  hub.add(limits.get());
  hub.add(&session);
  hub.attach(*terminal);
  install_terminal(terminal.get());
  if (disk.temporary) session.output("the run's disk is " + disk.directory + " (removed when the run ends)");
  return "";
}
