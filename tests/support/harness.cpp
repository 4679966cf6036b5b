/*
 * Runs a program in-process against a scratch directory and gathers what it leaves behind. The
 * write methods put files into the directory; run() parses the script, builds a terminal on that
 * directory, installs it for the whole process and calls runtime_main. The runtime's state is
 * global, so run() resets it before the program starts and uninstalls the terminal at the end, and
 * two runs must not overlap. The directory lasts as long as the Harness, so files carry over from
 * one run to the next.
 */
#include "support/harness.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "core/interpreter.h"
#include "core/startup.h"
#include "core/state.h"
#include "sim/headless/headless.h"
#include "sim/observe/run_observer.h"
#include "sim/script/script.h"
#include "language/assembler.h"

// An n of 0 or past the last snapshot gives an empty list, so a caller that indexes the result
// needs a valid n. last_rows() of a run without snapshots passes 0 and is empty the same way.
std::vector<std::string> RunResult::rows(size_t n) const {
  std::vector<std::string> out;
  if (n == 0 || n > screens.size()) return out;
  std::istringstream in(screens[n - 1]);
  std::string line;
  std::getline(in, line);  // "screen N"
  // Cuts one frame character at either end: "|Total   13      |" becomes "Total   13      ".
  for (int r = 0; r < 8 && std::getline(in, line); ++r) out.push_back(line.substr(1, line.size() - 2));
  return out;
}

std::vector<std::string> RunResult::last_rows() const { return rows(screens.size()); }

Harness::Harness() : identity{ExpectedFirmwareId, ExpectedTerminalType, 0} {
  // mkdtemp writes the name into this array, so it must be writable, and returns a pointer to it,
  // which is why the name is copied into disk.
  char pattern[] = "/tmp/dcterm-test-XXXXXX";
  const char* dir = mkdtemp(pattern);
  if (dir == nullptr) std::abort();
  disk = dir;
}

Harness::~Harness() {
  const std::string command = "rm -rf '" + disk + "'";
  if (std::system(command.c_str()) != 0) std::fprintf(stderr, "cannot remove %s\n", disk.c_str());
}

void Harness::write_file(const std::string& name, const std::string& bytes) const {
  std::ofstream out(disk + "/" + name, std::ios::binary);
  out << bytes;
}

std::string Harness::read_file(const std::string& name) const {
  std::ifstream in(disk + "/" + name, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

bool Harness::file_exists(const std::string& name) const {
  struct stat st {};
  return stat((disk + "/" + name).c_str(), &st) == 0;
}

void Harness::write_macro(const std::vector<uint8_t>& bytes) const {
  write_file("MACRO", std::string(bytes.begin(), bytes.end()) + std::string(10, '\xFF'));
}

void Harness::write_source(const std::string& source) const {
  const language::Assembly assembly = language::assemble(source);
  // These failures are not fatal: each error is reported, and MACRO is still written from what the
  // assembly holds.
  for (const auto& problem : assembly.errors) ADD_FAILURE() << language::format_error("program", problem);
  write_file("MACRO", std::string(assembly.file.begin(), assembly.file.end()));
}

namespace {

// A piece of a fuzz input: two length bytes, then the bytes.
std::string fuzz_piece(const std::string& bytes) {
  // The length is 16 bits, low byte first: 300 bytes begin with 2C 01. The callers stay far below
  // 64 KiB, with at most 4096 bytes of program and 2047 of a disk file.
  return std::string{static_cast<char>(bytes.size() & 0xFF), static_cast<char>(bytes.size() >> 8)} + bytes;
}

// With DCTERM_FUZZ_SEEDS set to a directory, every run leaves its program,
// disk files, timeline and script there as seeds of the fuzz targets
// (tools/fuzz.sh sets it).
void write_fuzz_seeds(const Harness& h, const std::string& script, const std::vector<ScriptEvent>& events) {
  const char* dir = std::getenv("DCTERM_FUZZ_SEEDS");
  const std::string macro = h.read_file("MACRO");
  if (dir == nullptr || macro.size() > 4096) return;
  const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
  // Numbers the runs of the whole process, so several runs within one test get different file
  // names.
  static int count = 0;
  const std::string name = std::string(test ? test->test_suite_name() : "run") + "." +
                           (test ? test->name() : "") + "." + std::to_string(++count);
  std::string runtime_seed = fuzz_piece(macro);
  for (const char* file : {"DATA", "REC", "ART"}) runtime_seed += fuzz_piece(h.read_file(file).substr(0, 2047));
  runtime_seed += '\0';  // a disk that does not fill
  for (const ScriptEvent& e : events) {
    const std::string payload = e.kind == ScriptEvent::Kind::Key ? std::string(1, static_cast<char>(e.key))
                                                                 : e.text.substr(0, 47);
    // The low two bits tell the kind and a scan's symbology sits above them: symbology 1 gives 2 +
    // 4 = 6.
    const int kind = e.kind == ScriptEvent::Kind::Key ? 0 : (e.kind == ScriptEvent::Kind::Scan ? 2 + 4 * e.symbology : 3);
    runtime_seed += static_cast<char>(kind);
    runtime_seed += static_cast<char>(payload.size());
    runtime_seed += payload;
  }
  const std::pair<std::string, std::string> seeds[] = {
      {"runtime_fuzz", runtime_seed}, {"assembler_fuzz", std::string(1, '\0') + macro}, {"script_fuzz", script}};
  for (const auto& [target, bytes] : seeds) {
    const std::string path = std::string(dir) + "/" + target;
    // The result is not looked at, as the directory already exists from the second run on.
    mkdir(path.c_str(), 0755);
    std::ofstream(path + "/" + name, std::ios::binary) << bytes;
  }
}

}  // namespace

RunResult Harness::run(const std::string& script) {
  ScriptError error;
  auto events = parse_script(script, error, disk);
  if (!events) {
    ADD_FAILURE() << "script line " << error.line << ": " << error.message;
    // The default result has code -1 and no snapshots.
    return {};
  }
  // Must come before the program runs, which may change the disk files, and before the events are
  // moved into the front end.
  write_fuzz_seeds(*this, script, *events);
  reset_runtime_state();
  CommandLimit = command_limit;
  Terminal terminal(identity, Disk(disk));
  // An empty clock leaves the terminal's own setting; other text must be a time that parse_clock
  // accepts.
  if (!clock.empty()) terminal.clock = *parse_clock(clock);
  char* log_text = nullptr;
  size_t log_size = 0;
  FILE* log = open_memstream(&log_text, &log_size);
  terminal.log_to(log);
  auto line = std::make_unique<RecordedSerialLine>();
  // Ownership moves into the terminal below; this pointer stays behind to read the sent bytes
  // while the terminal is alive.
  RecordedSerialLine* serial = line.get();
  serial->keep_sent(true);
  terminal.set_serial_line(std::move(line));
  HeadlessFrontEnd front_end(std::move(*events));
  front_end.throw_on_end(true);
  front_end.keep_snapshots(true);
  terminal.set_front_end(&front_end);
  ObserverHub::instance().attach(terminal);
  install_terminal(&terminal);
  RunResult result;
  // The exit code arrives with the exception; if runtime_main simply returns, code stays -1.
  try {
    runtime_main();
  } catch (const RunEnded& ended) {
    result.code = ended.code;
  }
  // log_text and log_size are only settled once the stream is closed, and the buffer is then ours
  // to free.
  std::fclose(log);
  result.fw_log.assign(log_text, log_size);
  std::free(log_text);
  result.screens = front_end.snapshots();
  result.end_reason = front_end.end_reason();
  result.serial_out = serial->sent();
  // The terminal is a local object, so the global pointer to it has to go before it does.
  install_terminal(nullptr);
  return result;
}

std::vector<uint8_t> program_bytes(const std::string& text) {
  std::vector<uint8_t> bytes;
  for (size_t i = 0; i < text.size();) {
    const char c = text[i];
    if (c == ' ' || c == '\n' || c == '\t' || c == ',') {
      ++i;
    } else if (c == '\'') {
      // Quoted text has no escapes and needs its closing quote; blanks and commas inside it are
      // kept. "03 'Hi' 00" gives 03 48 69 00.
      const size_t end = text.find('\'', i + 1);
      for (size_t k = i + 1; k < end; ++k) bytes.push_back(static_cast<uint8_t>(text[k]));
      i = end + 1;
    } else {
      bytes.push_back(static_cast<uint8_t>(std::stoul(text.substr(i, 2), nullptr, 16)));
      i += 2;
    }
  }
  return bytes;
}
