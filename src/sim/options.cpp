#include "sim/options.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

const char kUsage[] =
    "usage: dcterm [options]\n"
    "Runs the macro program MACRO of the disk directory (or the program bound\n"
    "into this executable) on a simulated data-collection terminal.\n"
    "\n"
    "  --disk DIR              directory that stands for drive A: (default: .)\n"
    "  --program FILE          run FILE instead of the disk's MACRO: macro source when\n"
    "                          it ends in .dcm (assembled in memory), else MACRO bytes\n"
    "  --script FILE           headless run: keys, scans and host bytes from FILE\n"
    "  --screens FILE          headless run: write a display snapshot at every wait (- for stdout)\n"
    "  --clock YYYY-MM-DDTHH:MM:SS  a clock that stands still at this moment\n"
    "  --clock-from YYYY-MM-DDTHH:MM:SS  a clock that starts at this moment and runs on\n"
    "  --fw-log FILE           one line per firmware operation\n"
    "  --serial PATH|pty       the serial line: a device (opened exclusively), or a new\n"
    "                          pseudo-terminal whose path is printed on stderr, or\n"
    "                          tcp:HOST:PORT, a connection (taken up again by the next\n"
    "                          SEND or RECEIVE when it dropped)\n"
    "  --serial-out FILE       record every byte sent on the serial line\n"
    "  --trace FILE            one line per command run: offset, command, operands,\n"
    "                          source line and what it changed (- for stderr)\n"
    "  --max-commands N        end the run after N commands (exit status 4)\n"
    "  --timeout SECONDS       end the run after SECONDS of wall-clock time (exit status 4)\n"
    "  --firmware-id N         simulated firmware identity (version query)\n"
    "  --terminal-type N       simulated terminal type (information block byte 4)\n"
    "  --keyboard-variant N    information block byte 27 (0x84: F4 labelled ESC)\n"
    "  --coverage FILE         write the program's line and IF coverage as an lcov\n"
    "                          tracefile (programs run from source; - for stdout)\n"
    "  --test FILE             headless run of a test file's script (header lines skipped;\n"
    "                          the end of the script ends the run with status 0)\n"
    "  --update-screens FILE   with --test: write the display at each expect-screen,\n"
    "                          expect-highlight ROW and expect-cursor instead of checking\n"
    "                          it (what dcterm test --update reads)\n"
    "\n"
    "Without --script the terminal runs interactively in this window:\n"
    "  --keymap FILE           rebind keys: lines of 'HOSTKEY ACTION' (see docs/interactive.md)\n"
    "  --record FILE           write the session (keys, scans, clock, host bytes) as a script for --script\n"
    "  --scanner PATH          barcodes from a file, FIFO or serial scanner, one code a line\n"
    "                          (a tab and a symbology code may follow the code)\n"
    "  --mono                  no colours (also when NO_COLOR is set)\n"
    "  --web [HOST:]PORT       the terminal in a web browser instead (127.0.0.1 unless HOST\n"
    "                          is given; then the address printed carries a token; see\n"
    "                          docs/web.md); --keymap and --record apply to it too\n"
    "  In the window: F5 a scan prompt, F6 a clock prompt (+1h, -10m, a moment, host),\n"
    "  ? shows every key, Ctrl-Q switches the terminal off\n"
    "\n"
    "Debugging from an editor (see docs/debugging.md):\n"
    "  --dap                   a debug adapter on stdin/stdout; the editor launches the run\n"
    "  --dap-port PORT         a debug adapter on 127.0.0.1:PORT beside this run; the editor attaches\n"
    "                          (0: a free port, announced on stderr)\n"
    "\n"
    "  --help                  this text\n"
    "  --version               the version of dcterm\n"
    "\n"
    "Exit status: 0 the program ended; 1 an expectation failed; 2 a malformed option or\n"
    "script line; 3 a wait the script did not offer; 4 --max-commands or --timeout;\n"
    "128 + N signal N.\n"
    "\n"
    "dcterm test [--update] [--junit FILE] [--jobs N] [--coverage FILE] [--timeout S] PATH...\n"
    "  runs the .test files (a folder: every .test file below it); see dcterm test --help\n";

namespace {

// A count of commands, or seconds as a positive decimal number ("0.5").
std::optional<uint64_t> command_count(const char* text) {
  char* end = nullptr;
  const unsigned long long value = std::strtoull(text, &end, 10);
  if (*text < '0' || *text > '9' || *end != 0 || value == 0 || value > 1'000'000'000'000ULL) return std::nullopt;
  return value;
}

bool seconds_valid(const std::string& text) {
  char* end = nullptr;
  const double value = std::strtod(text.c_str(), &end);
  const bool decimal = text.find_first_not_of("0123456789.") == std::string::npos && text[0] != '.';
  return !text.empty() && decimal && *end == 0 && value > 0 && value <= 1e7;
}

// A number written in decimal or as 0x hex; a leading 0 is no octal prefix.
std::optional<long> number(const char* text, long max) {
  char* end = nullptr;
  const bool hex = text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
  if (!(hex ? std::isxdigit(static_cast<unsigned char>(text[2])) : std::isdigit(static_cast<unsigned char>(text[0]))))
    return std::nullopt;
  const long value = std::strtol(hex ? text + 2 : text, &end, hex ? 16 : 10);
  if (*text == 0 || *end != 0 || value < 0 || value > max) return std::nullopt;
  return value;
}

struct TextOption {
  const char* name;
  std::string Options::*field;
};
constexpr TextOption kTextOptions[] = {
    {"--disk", &Options::disk},         {"--program", &Options::program},
    {"--script", &Options::script},
    {"--screens", &Options::screens},   {"--clock", &Options::clock},
    {"--clock-from", &Options::clock_from},
    {"--fw-log", &Options::fw_log},     {"--serial", &Options::serial},
    {"--serial-out", &Options::serial_out}, {"--trace", &Options::trace},
    {"--timeout", &Options::timeout},
    {"--keymap", &Options::keymap},     {"--record", &Options::record},
    {"--scanner", &Options::scanner},   {"--web", &Options::web},
    {"--coverage", &Options::coverage}, {"--test", &Options::test_file},
    {"--update-screens", &Options::update_screens},
};

}  // namespace

std::optional<Options> parse_options(int argc, char** argv, std::string& error) {
  Options options;
  options.arguments.assign(argv + 1, argv + argc);
  for (int i = 1; i < argc; ++i) {
    const char* arg = argv[i];
    if (std::strcmp(arg, "--help") == 0 || std::strcmp(arg, "-h") == 0) {
      options.help = true;
      continue;
    }
    if (std::strcmp(arg, "--mono") == 0) {
      options.mono = true;
      continue;
    }
    if (std::strcmp(arg, "--dap") == 0) {
      options.dap = true;
      continue;
    }
    if (std::strcmp(arg, "--dap-port") == 0) {
      const std::optional<long> port = i + 1 < argc ? number(argv[i + 1], 0xFFFF) : std::nullopt;
      if (!port) return error = "--dap-port needs a port number from 0 to 65535", std::nullopt;
      options.dap_port = static_cast<uint16_t>(*port);
      ++i;
      continue;
    }
    if (std::strcmp(arg, "--version") == 0) {
      options.version = true;
      continue;
    }
    const bool has_value = i + 1 < argc;
    bool known = false;
    for (const TextOption& t : kTextOptions) {
      if (std::strcmp(arg, t.name) != 0) continue;
      if (!has_value) return error = std::string(arg) + " needs a value", std::nullopt;
      options.*t.field = argv[++i];
      // An empty value would read as no option at all.
      if (options.*t.field == "") return error = std::string(arg) + " needs a value", std::nullopt;
      known = true;
    }
    if (known && std::strcmp(arg, "--timeout") == 0 && !seconds_valid(options.timeout))
      return error = "--timeout needs a number of seconds greater than 0, such as 30 or 0.5", std::nullopt;
    if (known) continue;
    if (std::strcmp(arg, "--max-commands") == 0) {
      const std::optional<uint64_t> count = has_value ? command_count(argv[++i]) : std::nullopt;
      if (!count) return error = "--max-commands needs a number of commands from 1", std::nullopt;
      options.max_commands = *count;
      continue;
    }
    if (std::strcmp(arg, "--firmware-id") == 0 || std::strcmp(arg, "--terminal-type") == 0 ||
        std::strcmp(arg, "--keyboard-variant") == 0) {
      const bool wide = std::strcmp(arg, "--firmware-id") == 0;
      const std::optional<long> value = has_value ? number(argv[i + 1], wide ? 0xFFFF : 0xFF) : std::nullopt;
      if (!value) return error = std::string(arg) + (wide ? " needs a number from 0 to 65535" : " needs a number from 0 to 255"), std::nullopt;
      ++i;
      if (wide) options.firmware_id = static_cast<uint16_t>(*value);
      else if (std::strcmp(arg, "--terminal-type") == 0) options.terminal_type = static_cast<uint8_t>(*value);
      else options.keyboard_variant = static_cast<uint8_t>(*value);
      continue;
    }
    error = std::string("unknown option '") + arg + "' (see --help)";
    return std::nullopt;
  }
  return options;
}
