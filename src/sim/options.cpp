/*
 * Turns the command line into an Options value or one error message, and builds the help text. The
 * table kOptions serves both. parse_options() has the arguments read against it and hands each
 * given option to take(), which checks and stores the value. Only then are the options judged
 * together: first the clock settings, then whether they suit the kind of run, be it window,
 * headless or debug adapter. The functions named for a problem return its message, or an empty
 * string when there is none.
 */
#include "sim/options.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "command_line/option_reader.h"
#include "platform/clock.h"

const char kSynopsis[] = "dcterm [OPTION]... [PROGRAM]";

namespace {

// kDisk has the value 0, which the heading rows of kOptions carry too, so an id alone does not
// tell a heading from --disk; the heading's null name does.
enum Id {
  kDisk, kProgram, kScript, kScreens, kClock, kClockFrom, kFwLog, kSerial, kSerialOut, kTrace, kMaxCommands,
  kTimeout, kFirmwareId, kTerminalType, kKeyboardVariant, kCoverage, kTest, kUpdateScreens, kKeymap, kRecord,
  kScanner, kMono, kDap, kDapPort, kHelp, kVersion, kDiskReadOnly, kDiskFullAfter, kWarning,
};

using command_line::OptionRow;
// Each row holds the id, long name, short letter or 0, the value's name or nullptr for a plain
// switch, and the help text. A new option needs an Id and a row here, and then either a row in
// kTextOptions or a case in take(); without those it would be accepted and have no effect.
constexpr OptionRow kOptions[] = {
    {kDisk, "disk", 'd', "DIR", "directory that stands for drive A: (default: .)"},
    {kDiskReadOnly, "disk-read-only", 0, nullptr, "the disk refuses to write, create, delete or rename, as one mounted read-only (EROFS)"},
    {kDiskFullAfter, "disk-full-after", 0, "N", "the disk is full once its files grew by N bytes (a write cut short, then ENOSPC)"},
    {kProgram, "program", 0, "FILE", "run FILE instead of the disk's MACRO (as PROGRAM does): macro source when it ends in .dcm (assembled in memory), else MACRO bytes; - reads it from stdin (a headless run)"},
    {kScript, "script", 0, "FILE", "headless run: keys, scans and host bytes from FILE (- for stdin)"},
    {kScreens, "screens", 0, "FILE", "write a display snapshot at every wait (- for stdout)"},
    {kClock, "clock", 0, "YYYY-MM-DDTHH:MM:SS", "a clock that stands still at this moment"},
    {kClockFrom, "clock-from", 0, "YYYY-MM-DDTHH:MM:SS", "a clock that starts at this moment and runs on"},
    {kFwLog, "fw-log", 0, "FILE", "one line per firmware operation (- for stdout)"},
    {kSerial, "serial", 0, "PATH|pty", "the serial line: a device (opened exclusively), or a new pseudo-terminal whose path is printed on stderr, or tcp:HOST:PORT, a connection (taken up again by the next SEND or RECEIVE when it dropped)"},
    {kSerialOut, "serial-out", 0, "FILE", "record every byte sent on the serial line (- for stdout)"},
    {kTrace, "trace", 0, "FILE", "one line per command run: offset, command, operands, source line and what it changed (- for stderr)"},
    {kMaxCommands, "max-commands", 0, "N", "end the run after N commands (exit status 4)"},
    {kTimeout, "timeout", 0, "SECONDS", "end the run after SECONDS of wall-clock time (exit status 4)"},
    {kWarning, "warning", 'W', "NAME", "-Wno-NAME hides the assembler's warnings NAME of a program from source, -WNAME shows them again (as dctool asm)"},
    {kFirmwareId, "firmware-id", 0, "N", "simulated firmware identity (version query)"},
    {kTerminalType, "terminal-type", 0, "N", "simulated terminal type (information block byte 4)"},
    {kKeyboardVariant, "keyboard-variant", 0, "N", "information block byte 27 (0x84: F4 labelled ESC)"},
    {kCoverage, "coverage", 0, "FILE", "write the program's line and IF coverage as an lcov tracefile (programs run from source; - for stdout)"},
    {kTest, "test", 0, "FILE", "headless run of a test file's script (header lines skipped; the end of the script ends the run with status 0)"},
    {kUpdateScreens, "update-screens", 0, "FILE", "with --test: write the display at each expect-screen, expect-highlight ROW and expect-cursor instead of checking it (what dcterm test --update reads)"},
    {0, nullptr, 0, nullptr, "Without --script or --test the terminal runs interactively in this window:"},
    {kKeymap, "keymap", 0, "FILE", "rebind keys: lines of 'HOSTKEY ACTION' (see docs/window.md)"},
    {kRecord, "record", 0, "FILE", "write the session (keys, scans, clock, host bytes) as a script for --script"},
    {kScanner, "scanner", 0, "PATH", "barcodes from a file, FIFO or serial scanner, one code a line (a tab and a symbology code may follow the code)"},
    {kMono, "mono", 0, nullptr, "no colours (also when NO_COLOR is set)"},
    {0, nullptr, 0, nullptr, "Debugging from an editor (see docs/debugging.md):"},
    {kDap, "dap", 0, nullptr, "a debug adapter on stdin/stdout; the editor launches the run (only --firmware-id, --terminal-type and --keyboard-variant go with it)"},
    {kDapPort, "dap-port", 0, "PORT", "a debug adapter on 127.0.0.1:PORT beside this run; the editor attaches (0: a free port, announced on stderr)"},
    {0, nullptr, 0, nullptr, ""},
    {kHelp, "help", 'h', nullptr, "this text"},
    {kVersion, "version", 'V', nullptr, "the version of dcterm and the commit it was built from"},
};

// Ties an option to the string member of Options that receives its value unchanged.
struct TextOption {
  int id;
  std::string Options::*field;
};
// An option given twice keeps its last value, since take() overwrites the field. --timeout is
// stored as text here too, and take() checks that text afterwards.
constexpr TextOption kTextOptions[] = {
    {kDisk, &Options::disk},           {kProgram, &Options::program},     {kScript, &Options::script},
    {kScreens, &Options::screens},     {kClock, &Options::clock},         {kClockFrom, &Options::clock_from},
    {kFwLog, &Options::fw_log},        {kSerial, &Options::serial},       {kSerialOut, &Options::serial_out},
    {kTrace, &Options::trace},         {kTimeout, &Options::timeout},     {kKeymap, &Options::keymap},
    {kRecord, &Options::record},       {kScanner, &Options::scanner},     {kCoverage, &Options::coverage},
    {kTest, &Options::test_file},      {kUpdateScreens, &Options::update_screens},
};

// The kind of run, worked out by mode_problem() from the options: --dap comes first, then --script
// or --test, and the window is what remains.
enum class Mode { kWindow, kHeadless, kDap };

// Options that do nothing in a mode, and why.
struct Unused {
  int id;
  Mode mode;
  // Follows a colon at the end of the message, so it is a clause without a capital or full stop.
  const char* why;
};
// Lists what to refuse, whereas kDapOptions lists what to allow: an option added later is accepted
// in a headless run but refused with --dap until it is entered there.
constexpr Unused kUnused[] = {
    {kKeymap, Mode::kHeadless, "keys come from the script"},
    {kRecord, Mode::kHeadless, "the script already is the run's record"},
    {kScanner, Mode::kHeadless, "barcodes come from the script's scan lines"},
    {kMono, Mode::kHeadless, "a headless run draws no window"},
};
// With --dap the editor's launch request gives the run; these alone are the adapter's.
constexpr int kDapOptions[] = {kDap, kFirmwareId, kTerminalType, kKeyboardVariant, kWarning};

// A count of commands, or seconds as a positive decimal number ("0.5").
std::optional<uint64_t> command_count(const char* text) {
  char* end = nullptr;
  const unsigned long long value = std::strtoull(text, &end, 10);
  // strtoull would skip blanks and take a sign, turning "-1" into a huge count, so the first
  // character must be a digit. Trailing characters, 0 and counts above 10^12 are refused; a number
  // that overflows comes back as the largest value and fails the same upper bound.
  if (*text < '0' || *text > '9' || *end != 0 || value == 0 || value > 1'000'000'000'000ULL) return std::nullopt;
  return value;
}

bool seconds_valid(const std::string& text) {
  char* end = nullptr;
  const double value = std::strtod(text.c_str(), &end);
  // strtod also reads "inf", "1e3" and hex, which this character check keeps out. "0.5" passes and
  // ".5" does not; "1.2.3" has only allowed characters but leaves *end at the second point.
  const bool decimal = text.find_first_not_of("0123456789.") == std::string::npos && text[0] != '.';
  return !text.empty() && decimal && *end == 0 && value > 0 && value <= 1e7;
}

// A number written in decimal or as 0x hex; a leading 0 is no octal prefix.
std::optional<long> number(const char* text, long max) {
  char* end = nullptr;
  // text[1] is looked at only after a '0', so an empty string is not read past its end.
  const bool hex = text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
  // Requires a digit where the number starts, which rules out signs, blanks and a bare "0x".
  if (!(hex ? std::isxdigit(static_cast<unsigned char>(text[2])) : std::isdigit(static_cast<unsigned char>(text[0]))))
    return std::nullopt;
  // The base is given outright instead of 0, so "010" is 10 and not 8, while "0x84" is read from
  // its third character as 132.
  const long value = std::strtol(hex ? text + 2 : text, &end, hex ? 16 : 10);
  if (*text == 0 || *end != 0 || value < 0 || value > max) return std::nullopt;
  return value;
}

// Takes one option's value into options; false with error set when it is wrong.
bool take(const command_line::GivenOption& given, Options& options, std::string& error) {
  const int id = given.option->id;
  const char* value = given.value.c_str();
  // Messages name the option the way the user wrote it, short or long.
  const std::string name = given.written;
  // Runs before the switch because the kTimeout case reads options.timeout, which is filled here.
  // An id without a text field passes through untouched.
  for (const TextOption& t : kTextOptions)
    if (t.id == id) options.*t.field = given.value;
  switch (id) {
    case kTimeout:
      if (!seconds_valid(options.timeout))
        return error = name + " needs a number of seconds greater than 0, such as 30 or 0.5", false;
      break;
    case kMaxCommands: {
      const std::optional<uint64_t> count = command_count(value);
      // The comma expression sets error and then yields false; the other failing returns in this
      // function work the same way.
      if (!count) return error = name + " needs a number of commands from 1", false;
      options.max_commands = *count;
      break;
    }
    case kFirmwareId:
    case kDapPort: {
      // The limit 0xFFFF is what lets the cast to uint16_t below keep the value whole. 0 is
      // accepted, and for the port it asks for a free one.
      const std::optional<long> n = number(value, 0xFFFF);
      if (!n) return error = name + (id == kDapPort ? " needs a port number" : " needs a number") + " from 0 to 65535", false;
      (id == kDapPort ? options.dap_port : options.firmware_id) = static_cast<uint16_t>(*n);
      break;
    }
    case kTerminalType:
    case kKeyboardVariant: {
      // As above for one byte: 255 or 0xFF is the largest value that the cast to uint8_t keeps.
      const std::optional<long> n = number(value, 0xFF);
      if (!n) return error = name + " needs a number from 0 to 255", false;
      (id == kTerminalType ? options.terminal_type : options.keyboard_variant) = static_cast<uint8_t>(*n);
      break;
    }
    case kDiskFullAfter:
      // The optional itself is stored, so a limit of 0 bytes stays distinct from no limit given.
      // The test on the next line asks whether there is a number, not whether it is nonzero.
      options.disk_full_after = number(value, 0x7FFFFFFF);
      if (!options.disk_full_after) return error = name + " needs a number of bytes from 0", false;
      break;
    case kWarning:
      // The value comes without its -W, which is put back for the call and for the message, also
      // when the option was written as --warning.
      if (!language::apply_warning_option("-W" + given.value, options.warnings, error))
        return error = "-W" + given.value + ": " + error, false;
      break;
    case kDiskReadOnly: options.disk_read_only = true; break;
    case kMono: options.mono = true; break;
    case kDap: options.dap = true; break;
    case kHelp: options.help = true; break;
    case kVersion: options.version = true; break;
    // Text options that need no check end up here, already stored by the loop above.
    default: break;
  }
  return true;
}

std::string clock_problem(const Options& options) {
  // Ruled out first, as the code below looks at just one of the two texts.
  if (!options.clock.empty() && !options.clock_from.empty()) return "--clock and --clock-from exclude each other";
  const bool running = !options.clock_from.empty();
  const std::string& text = running ? options.clock_from : options.clock;
  // Neither option was given, so there is nothing to parse.
  if (text.empty()) return "";
  const std::optional<ClockSetting> parsed = parse_clock(text);
  // The year is read only if parsing succeeded; the first and last year are themselves allowed.
  if (!parsed || parsed->moment.year < kClockFirstYear || parsed->moment.year > kClockLastYear)
    return std::string(running ? "--clock-from" : "--clock") + " needs a moment YYYY-MM-DDTHH:MM:SS of the years " +
           std::to_string(kClockFirstYear) + " to " + std::to_string(kClockLastYear) + ", not '" + text + "'";
  return "";
}

// Files the window's own terminal stands for: stdin gives its keys, stdout shows it.
std::string window_problem(const Options& options) {
  // The pairs point at the strings inside options, so options must outlive them, as it does within
  // this call. --script is not listed because giving it makes the run headless.
  const std::pair<const std::string*, const char*> reads[] = {
      {&options.program, "--program"}, {&options.keymap, "--keymap"}, {&options.scanner, "--scanner"}};
  for (const auto& [value, name] : reads)
    if (*value == "-") return std::string(name) + " - would read the window's keys: give a file";
  // --trace is not listed: its "-" stands for stderr, not stdout.
  const std::pair<const std::string*, const char*> writes[] = {{&options.screens, "--screens"},
                                                               {&options.fw_log, "--fw-log"},
                                                               {&options.serial_out, "--serial-out"},
                                                               {&options.record, "--record"},
                                                               {&options.coverage, "--coverage"}};
  for (const auto& [value, name] : writes)
    if (*value == "-") return std::string(name) + " - would write into the window: give a file";
  return "";
}

// An option as it was given: its id and how it was written ("-d", "--disk", "PROGRAM").
using Given = std::pair<int, std::string>;

// An option the chosen run would not use, two that exclude each other, or
// two readers of stdin; empty when the options go together.
std::string mode_problem(const Options& options, const std::vector<Given>& given) {
  const bool headless = !options.script.empty() || !options.test_file.empty();
  const Mode mode = options.dap ? Mode::kDap : headless ? Mode::kHeadless : Mode::kWindow;
  // Goes through the options as given and not through the fields of Options, so that one given
  // with its default value, such as "--disk .", is noticed too. The first misfit on the command
  // line is the one reported.
  for (const auto& [id, name] : given) {
    // With --dap every option outside kDapOptions returns here, --script, --test and a program
    // included, so the checks after the loop matter to the other two modes.
    if (mode == Mode::kDap && std::find(std::begin(kDapOptions), std::end(kDapOptions), id) == std::end(kDapOptions))
      return name + " does nothing with --dap: the editor's launch request sets up the run";
    // The message names --script or --test, which fits only because each row of kUnused is for the
    // headless mode; a row for another mode would need other words.
    for (const Unused& u : kUnused)
      if (u.id == id && u.mode == mode)
        return name + " does nothing with " + (options.test_file.empty() ? "--script" : "--test") + ": " + u.why;
  }
  if (!options.script.empty() && !options.test_file.empty()) return "--script and --test exclude each other";
  if (!options.update_screens.empty() && options.test_file.empty())
    return "--update-screens does nothing without --test: it writes the displays a test file expects";
  // Each comparison adds 0 or 1: "--program - --script -" gives 2 and is refused.
  const int stdin_readers = (options.program == "-") + (options.script == "-") + (options.test_file == "-");
  if (stdin_readers > 1) return "only one of --program, --script and --test can read stdin (-)";
  // A program from stdin alone passes the count above but is refused here, since in a window stdin
  // carries the keys. It therefore works only beside a script or test file.
  if (mode == Mode::kWindow) return window_problem(options);
  return "";
}

}  // namespace

std::string usage_text() {
  // The option list comes from kOptions, so a new row shows up here by itself; the exit statuses
  // and window keys are plain text to be kept in step by hand.
  return std::string("usage: ") + kSynopsis +
         "\n"
         "Runs the macro program MACRO of the disk directory (or the program bound\n"
         "into this executable) on a simulated data-collection terminal; PROGRAM, a\n"
         ".dcm source or a MACRO file, runs in its place (as --program does).\n"
         "\n" +
         command_line::option_help(kOptions) +
         "\n"
         "In the window: F5 a scan prompt, F6 a clock prompt (+1h, -10m, a moment, host),\n"
         "? shows every key, Ctrl-Q switches the terminal off.\n"
         "\n"
         "Exit status: 0 the program ended; 1 an expectation failed; 2 a malformed\n"
         "option or script line; 3 a wait the script did not offer; 4 --max-commands or\n"
         "--timeout; 128 + N signal N.\n"
         "\n"
         "dcterm test [OPTION]... PATH...\n"
         "  runs the .test files (a folder: every .test file below it); see\n"
         "  dcterm test --help\n";
}

std::optional<Options> parse_options(int argc, char** argv, std::string& error) {
  Options options;
  // Leaves out argv[0], so argc must be at least 1. The arguments stay in the result as they were
  // given.
  options.arguments.assign(argv + 1, argv + argc);
  const std::optional<command_line::CommandLine> line = command_line::read_command_line(kOptions, options.arguments, error);
  if (!line) return std::nullopt;
  std::vector<Given> given;
  // Options are taken in the order given, and the first wrong value ends the parse.
  for (const command_line::GivenOption& option : line->options) {
    if (!take(option, options, error)) return std::nullopt;
    given.emplace_back(option.option->id, option.written);
  }
  // Returns before the checks on combinations, so --help works beside options that exclude each
  // other; a wrong value anywhere on the line has already failed in the loop.
  if (options.help || options.version) return options;
  if (line->operands.size() > 1) return error = "one program to run, not " + std::to_string(line->operands.size()), std::nullopt;
  if (!line->operands.empty()) {
    // The operand and --program fill the same field, so one would silently replace the other.
    if (!options.program.empty()) return error = "a program and --program: give one", std::nullopt;
    options.program = line->operands.front();
    // Entered under the id of --program, so that mode_problem() treats the operand like the option
    // and can refuse it with --dap under the name PROGRAM.
    given.emplace_back(kProgram, "PROGRAM");
  }
  // A clock problem is reported ahead of a mode problem when there are both.
  if (std::string problem = clock_problem(options); !problem.empty()) return error = problem, std::nullopt;
  if (std::string problem = mode_problem(options, given); !problem.empty()) return error = problem, std::nullopt;
  return options;
}
