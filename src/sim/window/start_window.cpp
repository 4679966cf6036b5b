/*
 * Opens what the options ask for and builds the front end from it, in the order key map, scanner,
 * recording, console. The first failure sets error and gives a null pointer. The front end is also
 * kept in a pointer at file level, because the restore function handed to the signal and exit
 * handlers takes no arguments.
 */
#include "sim/window/start_window.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <memory>
#include <sstream>

#include "sim/window/window.h"
#include "sim/window/signals.h"

namespace {

WindowFrontEnd* running = nullptr;

void restore_window() {
  if (running != nullptr) running->console().restore();
}

bool load_key_map(const std::string& path, KeyMap& keys, std::string& error) {
  if (path.empty()) return true;
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) return error = "cannot read key map " + path + ": " + std::strerror(errno), false;
  // Asked before opening, since opening a FIFO for reading would wait for a writer.
  if (!S_ISREG(st.st_mode)) return error = "key map " + path + " is not a regular file", false;
  std::ifstream in(path, std::ios::binary);
  if (!in) return error = "cannot read key map " + path, false;
  std::ostringstream text;
  text << in.rdbuf();
  std::vector<std::string> warnings;
  if (!keys.load(text.str(), error, &warnings)) return error = path + ": " + error, false;
  for (const std::string& w : warnings) std::fprintf(stderr, "dcterm: warning: %s: %s\n", path.c_str(), w.c_str());
  return true;
}

// NO_COLOR set to anything but the empty text asks for no colours.
bool colours_refused() {
  const char* value = std::getenv("NO_COLOR");
  return value != nullptr && *value != 0;
}

// Arguments as a shell reads them back.
std::string quoted(const std::string& argument) {
  if (!argument.empty() && argument.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-_./:=+,") == std::string::npos)
    return argument;
  std::string text = "'";
  // A single quote cannot stand inside single quotes, so each one closes the text, adds an escaped
  // quote and opens it again: it's becomes 'it'\''s'.
  for (char c : argument) text += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return text + "'";
}

}  // namespace

std::string recording_head(const Options& options, const ClockSetting& clock) {
  std::string given;
  for (const std::string& argument : options.arguments) given += " " + quoted(argument);
  std::string replay = "dcterm --script FILE --disk " + quoted(options.disk);
  if (!options.program.empty()) replay += " --program " + quoted(options.program);
  // Gives the current reading as a fixed moment, also where the clock follows the host.
  replay += " --clock " + format_clock(clock_reading(clock, std::time(nullptr)));
  const std::string program =
      options.program.empty() ? "the MACRO of the disk " + options.disk : "the program " + options.program;
  return "a dcterm session with " + program + "\noptions:" + given + "\nreplay: " + replay +
         " (on the disk as it was at the start)";
}

FrontEnd* start_window(const Options& options, Terminal& terminal, FILE* screens, std::string& error) {
  KeyMap keys;
  if (!load_key_map(options.keymap, keys, error)) return nullptr;
  std::unique_ptr<ScannerFeed> scanner;
  if (!options.scanner.empty()) {
    scanner = std::make_unique<ScannerFeed>();
    if (!scanner->open(options.scanner, error)) return nullptr;
  }
  FILE* record = nullptr;
  if (!options.record.empty() && (record = std::fopen(options.record.c_str(), "wb")) == nullptr)
    return error = "cannot write " + options.record, nullptr;
  // Last of the steps that can fail, so a bad path is reported before the console is opened.
  std::unique_ptr<Console> console = open_curses_console(options.mono || colours_refused(), error);
  if (console == nullptr) return nullptr;
  // Static, because the caller gets a bare pointer and the exit handler uses the front end after
  // this function returns.
  static WindowFrontEnd front_end(std::move(console), std::move(keys));
  front_end.record_to(record, terminal, recording_head(options, terminal.clock));
  front_end.read_scans_from(std::move(scanner));
  front_end.write_screens_to(screens);
  running = &front_end;
  // Comes after the front end is built: exit runs handlers and static destructors in reverse
  // order, so the console is restored before it is destroyed.
  restore_terminal_on_exit(restore_window);
  return &front_end;
}
