/*
 * Turns the command line of dcterm test into a list of test files, runs each as a child process
 * and reports the results. run_tests drives the steps: parse the options, find and filter the
 * tests, then list them or pass them to run_all, and last write the JUnit XML, the coverage and
 * the summary. run_all is one poll loop over the descriptors of the running tests and of a pipe
 * the signal handler writes to. Outcomes keep the order of the test list however the runs overlap.
 * run_tests sets the shared report and invoked_as before run_all prints with them.
 */
#include "sim/test_runner/test_runner.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "command_line/option_reader.h"
#include "language/warning_names.h"
#include "sim/observe/lcov.h"
#include "sim/output_file.h"
#include "sim/program_source.h"
#include "sim/test_runner/junit.h"
#include "sim/test_runner/snapshot_update.h"
#include "sim/test_runner/test_process.h"

namespace fs = std::filesystem;

namespace {

constexpr char kTestSynopsis[] = "dcterm test [OPTION]... PATH...";

// take_option switches on these ids, and kTestOptions feeds both the parser and the help text, so
// a new option needs an id, a row and a case. take_option reads a value only for rows that name
// one, such as FILE or N.
enum Id { kUpdate, kJunit, kJobs, kCoverage, kTimeout, kPattern, kList, kTrace, kKeepDisks, kWarning, kHelp, kVersion };
constexpr command_line::OptionRow kTestOptions[] = {
    {kUpdate, "update", 'u', nullptr,
     "rewrite the rows of each expect-screen block, and each expect-highlight ROW and expect-cursor line, with "
     "the display the run showed there"},
    {kJunit, "junit", 0, "FILE", "write the results as JUnit XML (- for stdout; the report then goes to stderr)"},
    {kJobs, "jobs", 'j', "N", "run N tests at a time (default 1)"},
    {kCoverage, "coverage", 0, "FILE",
     "write the programs' coverage over all tests as an lcov tracefile (- for stdout; the report then goes to "
     "stderr)"},
    {kTimeout, "timeout", 't', "SECONDS", "seconds a test may run unless it says otherwise (default 10)"},
    {kPattern, "pattern", 'k', "PATTERN",
     "run only the tests whose path holds PATTERN (any case; given more than once, those matching any)"},
    {kList, "list", 0, nullptr, "print the tests that would run, one a line, and run none"},
    {kTrace, "trace", 0, "DIR", "write the trace of each failed test to DIR/NAME.trace"},
    {kKeepDisks, "keep-disks", 0, "DIR",
     "keep the disk of each failed test as it ended, in DIR/NAME (NAME: the test's path with / as _, without "
     ".test)"},
    {kWarning, "warning", 'W', "NAME",
     "-Wno-NAME hides the assembler's warnings NAME, -WNAME shows them again; each program from source shows "
     "its warnings once, on stderr"},
    {kHelp, "help", 'h', nullptr, "this text"},
    {kVersion, "version", 'V', nullptr, "the version of dcterm and the commit it was built from"},
};

std::string test_usage() {
  return std::string("usage: ") + kTestSynopsis +
         "\n"
         "Runs each .test file (a folder: every .test file below it), each in its own\n"
         "process on a fresh copy of its disk, and prints PASS or FAIL for each and\n"
         "'N passed, N failed' at the end; a failure's line ends with the command that\n"
         "runs it again. Exit status 1 when any failed; 2 for a wrong option, a PATH\n"
         "that is neither a test file nor a folder, or an output file that could not\n"
         "be written; 5 when no test ran (none found, or none matched -k).\n"
         "\n" +
         command_line::option_help(kTestOptions);
}

struct RunnerOptions {
  // The part handed to each TestProcess; the other fields stay with the runner.
  RunnerSettings settings;
  std::string junit, coverage;
  long jobs = 1;
  std::vector<std::string> paths;
  std::vector<std::string> patterns;  // -k
  language::WarningSettings warnings;
  std::string timeout_given;          // as written, for the command that runs a test again
  bool list = false;
  bool help = false;
  bool version = false;
};

// The exit status of a run in which no test ran.
constexpr int kNoTestRan = 5;

// Applies one option to o, or sets error and returns false. Options come in command-line order, so
// the last of a repeated --jobs or --timeout holds, while each -k adds a pattern.
bool take_option(const command_line::GivenOption& given, RunnerOptions& o, std::string& error) {
  char* end = nullptr;
  switch (given.option->id) {
    case kUpdate: o.settings.update = true; break;
    case kJunit: o.junit = given.value; break;
    case kCoverage: o.coverage = given.value; break;
    case kJobs:
      // Text left after the number, as in "4x", stops end short of the terminator and is refused.
      // A number too large for a long comes back as LONG_MAX and fails the range check.
      o.jobs = std::strtol(given.value.c_str(), &end, 10);
      if (*end != 0 || o.jobs < 1 || o.jobs > 256) return error = given.written + " needs a number from 1 to 256", false;
      break;
    case kPattern: o.patterns.push_back(given.value); break;
    case kList: o.list = true; break;
    case kTrace: o.settings.trace_folder = given.value; break;
    case kKeepDisks: o.settings.disk_folder = given.value; break;
    case kWarning:
      // The parser has taken off the -W, so it is put back here: the value "no-NAME" is applied as
      // "-Wno-NAME".
      if (!language::apply_warning_option("-W" + given.value, o.warnings, error))
        return error = "-W" + given.value + ": " + error, false;
      break;
    case kTimeout:
      // Kept as typed, so that the command to run a test again repeats it without rounding.
      o.timeout_given = given.value;
      o.settings.timeout = std::strtod(given.value.c_str(), &end);
      // Written as !(x > 0) rather than x <= 0 because strtod also accepts "nan", for which both
      // comparisons are false; this form refuses it.
      if (*end != 0 || !(o.settings.timeout > 0) || o.settings.timeout > 86400)
        return error = given.written + " needs seconds, more than 0 and at most 86400", false;
      break;
    case kHelp: o.help = true; break;
    case kVersion: o.version = true; break;
  }
  return true;
}

// Skips argv[0], so argc must be at least 1. Returns nothing, with error set, at the first option
// that does not hold.
std::optional<RunnerOptions> parse_runner_options(int argc, char** argv, std::string& error) {
  RunnerOptions o;
  const std::optional<command_line::CommandLine> line =
      command_line::read_command_line(kTestOptions, std::vector<std::string>(argv + 1, argv + argc), error);
  if (!line) return std::nullopt;
  for (const command_line::GivenOption& given : line->options)
    if (!take_option(given, o, error)) return std::nullopt;
  o.paths = line->operands;
  // Comes before the checks below so that --help and --version work without a PATH. A bad option
  // anywhere on the line has already been refused by then.
  if (o.help || o.version) return o;
  // Each would be a whole document on stdout, and the two would run into each other.
  if (o.junit == "-" && o.coverage == "-")
    return error = "--junit - and --coverage - cannot both write to stdout", std::nullopt;
  if (o.paths.empty()) return error = "name a .test file or a folder", std::nullopt;
  o.settings.coverage = !o.coverage.empty();
  return o;
}

// The test files named, folders searched below, each folder's in name order.
std::optional<std::vector<std::string>> find_tests(const std::vector<std::string>& paths, std::string& error) {
  std::vector<std::string> tests;
  // The order of the arguments is kept and nothing is merged: a file named twice, or named beside
  // its folder, is listed twice.
  for (const std::string& path : paths) {
    std::error_code e;
    if (fs::is_directory(path, e)) {
      std::vector<std::string> found;
      // A failed step sets e, which ends the loop; the check after it tells that from a normal
      // end, so an unreadable folder is an error and not a shorter list.
      for (auto it = fs::recursive_directory_iterator(path, e); !e && it != fs::recursive_directory_iterator();
           it.increment(e))
        if (std::error_code kind; it->path().extension() == ".test" && it->is_regular_file(kind))
          found.push_back(it->path().string());
      if (e) return error = "cannot search " + path + ": " + e.message(), std::nullopt;
      // Directory iteration has no defined order; sorting the path strings makes the order of runs
      // and reports repeatable.
      std::sort(found.begin(), found.end());
      tests.insert(tests.end(), found.begin(), found.end());
    } else if (fs::is_regular_file(path, e)) {
      // A file named directly is taken whatever its extension; only the folder search asks for
      // .test.
      tests.push_back(path);
    } else {
      return error = "no test file or folder " + path, std::nullopt;
    }
  }
  return tests;
}

// Takes both strings by value because it lowers them in place. The cast to unsigned char is needed
// since std::tolower is undefined for negative values, which bytes of UTF-8 can be.
bool lower_holds(std::string text, std::string part) {
  for (std::string* s : {&text, &part})
    for (char& c : *s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text.find(part) != std::string::npos;
}

// A test is kept when at least one pattern is found in its path, folders included: "Web" matches
// tests/web/page.test. Without patterns every test stays.
std::vector<std::string> matching(const std::vector<std::string>& tests, const std::vector<std::string>& patterns) {
  if (patterns.empty()) return tests;
  std::vector<std::string> kept;
  for (const std::string& test : tests)
    if (std::any_of(patterns.begin(), patterns.end(), [&](const std::string& p) { return lower_holds(test, p); }))
      kept.push_back(test);
  return kept;
}

// Each program from source that the tests run, assembled once: its warnings on stderr.
void show_program_warnings(const std::vector<std::string>& tests, const language::WarningSettings& settings) {
  std::vector<std::string> shown;
  for (const std::string& path : tests) {
    std::string error;
    const std::optional<TestFile> test = read_test_file(path, error);
    // Tests that cannot be read and programs not built from source are passed over silently; this
    // step only shows warnings and does not change the exit status.
    if (!test || !is_source_name(test->program)) continue;
    // Normalized by text alone, so that "a/./p" and "a/p" count as one program and its warnings
    // show once.
    const std::string program = fs::path(test->program).lexically_normal().string();
    if (std::find(shown.begin(), shown.end(), program) != shown.end()) continue;
    // Noted before loading, so a program that fails to load is not tried again for the next test
    // that uses it.
    shown.push_back(program);
    const std::optional<LoadedProgram> loaded = load_program(program, error, settings);
    if (loaded)
      for (const std::string& warning : loaded->warnings) std::fprintf(stderr, "%s\n", warning.c_str());
  }
}

// A word of a command line, quoted for a POSIX shell where it needs it.
std::string shell_word(const std::string& word) {
  constexpr const char* kPlain = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789/._-+=:,";
  // An empty word needs quotes too, or the shell would drop it.
  if (!word.empty() && word.find_first_not_of(kPlain) == std::string::npos) return word;
  std::string quoted = "'";
  // Nothing can be escaped inside single quotes, so a quote closes the string, adds an escaped
  // quote and opens it again: it's becomes 'it'\''s'.
  for (char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// How this runner was started ("dcterm", "./build/src/dcterm"), for the command that runs a test again.
std::string invoked_as = "dcterm";

// Repeats --timeout only when one was given, since it can decide whether the test passes; --jobs,
// -k and the output options are left out.
std::string rerun_command(const std::string& test, const RunnerOptions& options) {
  std::string command = shell_word(invoked_as) + " test";
  if (!options.timeout_given.empty()) command += " --timeout " + shell_word(options.timeout_given);
  return command + " " + shell_word(test);
}

std::string own_executable() {
  char path[PATH_MAX];
  // readlink adds no terminating zero, so the string is built from the length it returns. A
  // failure gives an empty path.
  const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  return n > 0 ? std::string(path, static_cast<size_t>(n)) : "";
}

// The report's stream: stdout, unless stdout carries the JUnit XML or the coverage.
FILE* report = stdout;

void print_outcome(const TestOutcome& o, const RunnerOptions& options) {
  if (o.passed) {
    std::fprintf(report, "PASS %s\n", o.name.c_str());
  } else {
    std::istringstream lines(o.message);
    std::string line;
    // Only the first line of the message goes on the FAIL line, to keep the run-again command
    // beside it. The remaining lines follow, indented by two spaces unless they already are.
    std::getline(lines, line);
    std::fprintf(report, "FAIL %s: %s (run again: %s)\n", o.name.c_str(), line.c_str(), rerun_command(o.name, options).c_str());
    while (std::getline(lines, line)) std::fprintf(report, "%s%s\n", line.rfind("  ", 0) == 0 ? "" : "  ", line.c_str());
    for (const std::string& kept : o.kept) std::fprintf(report, "  kept: %s\n", kept.c_str());
  }
  // Flushed for each test so that progress shows at once even when the stream is a pipe or a file.
  std::fflush(report);
}

// "2 screens, 1 line": the parts there are.
std::string counted(const UpdatedText& u) {
  const auto part = [](size_t n, const char* what) { return std::to_string(n) + " " + what + (n == 1 ? "" : "s"); };
  // With no lines the screens are printed even if they are 0, so the text is never empty.
  if (u.lines == 0) return part(u.screens, "screen");
  if (u.screens == 0) return part(u.lines, "line");
  return part(u.screens, "screen") + ", " + part(u.lines, "line");
}

// Rewrites the test file itself with the displays the run recorded. The file is read again here in
// binary, so the text outside the updated places keeps its line endings.
void update_snapshots(const TestOutcome& o) {
  if (o.screen_updates.empty()) return;
  std::ifstream in(o.name, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  const UpdatedText updated = apply_display_updates(text.str(), o.screen_updates);
  std::string error;
  if (!write_whole_file(o.name, updated.text, error))
    std::fprintf(report, "cannot update %s\n", error.c_str());
  else
    std::fprintf(report, "updated %s: %s\n", o.name.c_str(), counted(updated).c_str());
}

// SIGTERM, SIGINT and SIGHUP reach the runner's wait through a pipe.
volatile sig_atomic_t stop_signal_number = 0;
int stop_pipe[2] = {-1, -1};

// Runs as a signal handler, so it keeps to a sig_atomic_t store and write, which are allowed
// there. The number is stored before the byte is written, so whoever sees the pipe readable finds
// it set.
void on_stop_signal(int signal_number) {
  stop_signal_number = signal_number;
  const char byte = 0;
  (void)!write(stop_pipe[1], &byte, 1);
}

int stop_descriptor() {
  // Set up once; later calls get the same pipe.
  if (stop_pipe[0] >= 0) return stop_pipe[0];
  // Non-blocking so that the handler cannot hang on a full pipe, and close-on-exec so that the
  // programs started for the tests do not inherit it. If this fails no handler is installed, and
  // the signals keep the action they had.
  if (pipe2(stop_pipe, O_CLOEXEC | O_NONBLOCK) != 0) return -1;
  struct sigaction action {};
  action.sa_handler = on_stop_signal;
  sigemptyset(&action.sa_mask);
  for (int signal_number : {SIGTERM, SIGINT, SIGHUP}) sigaction(signal_number, &action, nullptr);
  return stop_pipe[0];
}

// Runs the tests, at most jobs at a time, reporting each in order as soon
// as it and every test before it are done.
std::vector<TestOutcome> run_all(const std::vector<std::string>& tests, const RunnerOptions& options) {
  const std::string executable = own_executable();
  const int stop = stop_descriptor();
  // One slot for each test, at the same index: null before its start and again once its outcome is
  // taken.
  std::vector<std::unique_ptr<TestProcess>> processes(tests.size());
  std::vector<TestOutcome> outcomes;
  size_t next_start = 0;
  long running = 0;
  while (outcomes.size() < tests.size()) {
    for (; running < options.jobs && next_start < tests.size(); ++next_start) {
      processes[next_start] = std::make_unique<TestProcess>(tests[next_start], options.settings);
      // Only a start that succeeded counts as running, since only finish below lowers the count.
      if (processes[next_start]->start(executable)) ++running;
    }
    // outcomes.size() is the index of the next test to report. A later test that is done waits in
    // its slot until all before it are reported: if test 2 ends before test 1, neither prints
    // until test 1 is done.
    while (outcomes.size() < tests.size() && processes[outcomes.size()] && processes[outcomes.size()]->done()) {
      outcomes.push_back(processes[outcomes.size()]->outcome());
      // The outcome was just added, so its process is at size() - 1. Resetting it releases the
      // process now rather than at the end of the run.
      processes[outcomes.size() - 1].reset();
      if (options.settings.update) update_snapshots(outcomes.back());
      print_outcome(outcomes.back(), options);
    }
    if (outcomes.size() == tests.size()) break;
    // The stop pipe must stay the first entry, as fds[0] is checked for it below. If it is -1,
    // poll ignores the entry and leaves its revents 0.
    std::vector<pollfd> fds = {{stop, POLLIN, 0}};
    auto deadline = std::chrono::steady_clock::time_point::max();
    for (auto& p : processes) {
      if (!p || p->done()) continue;
      if (p->output_fd() >= 0) fds.push_back({p->output_fd(), POLLIN, 0});
      if (p->process_fd() >= 0) fds.push_back({p->process_fd(), POLLIN, 0});
      deadline = std::min(deadline, p->deadline());
    }
    const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    // The cast to milliseconds cuts off the fraction, so 1 is added: with 0.4 ms left, a wait of 0
    // would spin until the deadline. The lower clamp keeps a passed deadline from becoming a
    // negative timeout, which would wait forever; the upper one keeps a distant deadline within an
    // int.
    poll(fds.data(), fds.size(), static_cast<int>(std::clamp<long long>(wait.count() + 1, 0, INT_MAX)));
    // processes is cleared by hand because std::exit does not run the destructors of local
    // variables. The status follows the shell's custom of 128 plus the signal: SIGINT, 2, gives
    // 130. A poll cut short by the signal leaves revents 0, and the next round finds the byte in
    // the pipe.
    if (fds[0].revents != 0) {
      // The runs end with the runner, and their folders go with them.
      processes.clear();
      std::fprintf(stderr, "dcterm test: ended by %s\n", strsignal(stop_signal_number));
      std::exit(128 + stop_signal_number);
    }
    for (auto& p : processes) {
      if (!p || p->done()) continue;
      const auto ready = [&](int fd) {
        return std::any_of(fds.begin(), fds.end(), [&](const pollfd& f) { return f.fd == fd && f.revents != 0; });
      };
      // Output is read before the exit is judged, so what a test wrote just before it ended is not
      // passed over.
      if (p->output_fd() >= 0 && ready(p->output_fd())) p->read_output();
      // Without a process descriptor the end of the output stands for the exit. output_fd() is
      // asked again here because read_output may just have closed it.
      const bool exited = p->process_fd() >= 0 ? ready(p->process_fd()) : p->output_fd() < 0;
      if (exited || std::chrono::steady_clock::now() >= p->deadline()) {
        // The argument is true when the deadline passed without an exit. A test that exited is not
        // counted as late, even if the deadline has gone by as well.
        p->finish(!exited);
        --running;
      }
    }
  }
  return outcomes;
}

bool write_text(const std::string& path, const std::string& text) {
  std::string error;
  if (write_whole_file(path, text, error)) return true;
  std::fprintf(stderr, "dcterm test: cannot write %s\n", error.c_str());
  return false;
}

}  // namespace

int run_tests(const char* program_name, int argc, char** argv) {
  invoked_as = program_name;
  std::string error;
  const std::optional<RunnerOptions> options = parse_runner_options(argc, argv, error);
  if (!options) return std::fputs(command_line::mistake_text("dcterm test", kTestSynopsis, error).c_str(), stderr), 2;
  if (options->help) return std::fputs(test_usage().c_str(), stdout), 0;
  if (options->version) return std::puts(command_line::version_line("dcterm").c_str()), 0;
  const std::optional<std::vector<std::string>> found = find_tests(options->paths, error);
  if (!found) return std::fprintf(stderr, "dcterm test: %s\n", error.c_str()), 2;
  const std::vector<std::string> selected = matching(*found, options->patterns);
  const std::vector<std::string>* tests = &selected;
  // Listing returns before any program is assembled or any test started.
  if (options->list) {
    for (const std::string& test : selected) std::printf("%s\n", test.c_str());
    return selected.empty() ? kNoTestRan : 0;
  }
  show_program_warnings(selected, options->warnings);

  // Must happen before run_all prints its first line, or PASS and FAIL lines would mix with the
  // document on stdout.
  if (options->junit == "-" || options->coverage == "-") report = stderr;
  remove_stale_test_folders();
  const std::vector<TestOutcome> outcomes = run_all(*tests, *options);
  const size_t failed = static_cast<size_t>(std::count_if(outcomes.begin(), outcomes.end(), [](const TestOutcome& o) { return !o.passed; }));
  // 1 for failed tests; an output that cannot be written later raises it to 2, which then hides
  // the 1.
  int status = failed > 0 ? 1 : 0;
  if (!options->junit.empty() && !write_text(options->junit, junit_xml(outcomes))) status = 2;
  if (!options->coverage.empty()) {
    Coverage all;
    for (const TestOutcome& o : outcomes) {
      // Coverage that cannot be parsed costs only that test's share: it is named on stderr, the
      // status becomes 2 and the others are still merged.
      const std::optional<Coverage> one = parse_lcov(o.coverage, error);
      if (one) {
        merge_coverage(all, *one);
      } else {
        std::fprintf(stderr, "dcterm test: no coverage of %s: %s\n", o.name.c_str(), error.c_str());
        status = 2;
      }
    }
    if (!write_text(options->coverage, lcov_text(all))) status = 2;
  }
  std::fprintf(report, "%zu passed, %zu failed\n", outcomes.size() - failed, failed);
  // The report itself is an output: a full disk or a closed pipe behind it fails the run.
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    std::fprintf(stderr, "dcterm test: cannot write the report: %s\n", std::strerror(errno));
    status = 2;
  }
  // A 2 from a failed output is kept in preference to 5. The text tells an empty search from
  // patterns that matched nothing.
  if (outcomes.empty() && status == 0) {
    std::fprintf(stderr, "dcterm test: no test ran%s\n", found->empty() ? " (no .test file found)" : " (none matched -k)");
    return kNoTestRan;
  }
  return status;
}
