#include "sim/test_runner/test_runner.h"

#include <poll.h>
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

#include "language/warning_names.h"
#include "sim/observe/lcov.h"
#include "sim/program_source.h"
#include "sim/test_runner/junit.h"
#include "sim/test_runner/snapshot_update.h"
#include "sim/test_runner/test_process.h"

namespace fs = std::filesystem;

namespace {

const char kTestUsage[] =
    "usage: dcterm test [options] PATH...\n"
    "Runs each .test file (a folder: every .test file below it), each in its own\n"
    "process on a fresh copy of its disk, and prints PASS or FAIL for each and\n"
    "'N passed, N failed' at the end; a failure's line ends with the command that\n"
    "runs it again. Exit status 1 when any failed; 2 for a wrong option, a PATH\n"
    "that is neither a test file nor a folder, or an output file that could not\n"
    "be written; 5 when no test ran (none found, or none matched -k).\n"
    "\n"
    "  -k PATTERN        run only the tests whose path holds PATTERN (any case;\n"
    "                    given more than once, those matching any)\n"
    "  --list            print the tests that would run, one a line, and run none\n"
    "  --trace DIR       write the trace of each failed test to DIR/NAME.trace\n"
    "  --keep-disks DIR  keep the disk of each failed test as it ended, in DIR/NAME\n"
    "                    (NAME: the test's path with / as _, without .test)\n"
    "  -Wno-NAME, -WNAME hide or show the assembler's warnings NAME; each program\n"
    "                    from source shows its warnings once, on stderr\n"
    "  --update          rewrite the rows of each expect-screen block, and each\n"
    "                    expect-highlight ROW and expect-cursor line, with the display\n"
    "                    the run showed there\n"
    "  --junit FILE      write the results as JUnit XML (- for stdout; the report\n"
    "                    then goes to stderr)\n"
    "  --jobs N          run N tests at a time (default 1)\n"
    "  --coverage FILE   write the programs' coverage over all tests as an lcov tracefile\n"
    "                    (- for stdout; the report then goes to stderr)\n"
    "  --timeout S       seconds a test may run unless it says otherwise (default 10)\n"
    "  --help            this text\n";

struct RunnerOptions {
  RunnerSettings settings;
  std::string junit, coverage;
  long jobs = 1;
  std::vector<std::string> paths;
  std::vector<std::string> patterns;  // -k
  language::WarningSettings warnings;
  std::string timeout_given;          // as written, for the command that runs a test again
  bool list = false;
  bool help = false;
};

// The exit status of a run in which no test ran.
constexpr int kNoTestRan = 5;

std::optional<RunnerOptions> parse_runner_options(int argc, char** argv, std::string& error) {
  RunnerOptions o;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool has_value = i + 1 < argc;
    if (arg == "--help" || arg == "-h") o.help = true;
    else if (arg == "--update") o.settings.update = true;
    else if (arg == "--list") o.list = true;
    else if (arg == "-k" && has_value) o.patterns.push_back(argv[++i]);
    else if ((arg == "--trace" || arg == "--keep-disks") && has_value)
      (arg == "--trace" ? o.settings.trace_folder : o.settings.disk_folder) = argv[++i];
    else if (language::is_warning_option(arg)) {
      if (!language::apply_warning_option(arg, o.warnings, error)) return error = arg + ": " + error, std::nullopt;
    } else if ((arg == "--junit" || arg == "--coverage") && has_value) (arg == "--junit" ? o.junit : o.coverage) = argv[++i];
    else if (arg == "--jobs" && has_value) {
      char* end = nullptr;
      o.jobs = std::strtol(argv[++i], &end, 10);
      if (*end != 0 || o.jobs < 1 || o.jobs > 256) return error = "--jobs needs a number from 1 to 256", std::nullopt;
    } else if (arg == "--timeout" && has_value) {
      char* end = nullptr;
      o.timeout_given = argv[++i];
      o.settings.timeout = std::strtod(o.timeout_given.c_str(), &end);
      if (*end != 0 || !(o.settings.timeout > 0) || o.settings.timeout > 86400)
        return error = "--timeout needs seconds", std::nullopt;
    } else if (arg.rfind("-", 0) == 0 && arg.size() > 1) {
      const bool known = arg == "--junit" || arg == "--coverage" || arg == "--jobs" || arg == "--timeout" ||
                         arg == "-k" || arg == "--trace" || arg == "--keep-disks";
      return error = known ? arg + " needs a value" : "unknown option '" + arg + "' (see dcterm test --help)", std::nullopt;
    } else {
      o.paths.push_back(arg);
    }
  }
  if (o.junit == "-" && o.coverage == "-")
    return error = "--junit - and --coverage - cannot both write to stdout", std::nullopt;
  o.settings.coverage = !o.coverage.empty();
  return o;
}

bool is_test_file(const fs::path& path) { return path.extension() == ".test" && fs::is_regular_file(path); }

// The test files named, folders searched below, each folder's in name order.
std::optional<std::vector<std::string>> find_tests(const std::vector<std::string>& paths, std::string& error) {
  std::vector<std::string> tests;
  for (const std::string& path : paths) {
    std::error_code e;
    if (fs::is_directory(path, e)) {
      std::vector<std::string> found;
      for (auto it = fs::recursive_directory_iterator(path, e); !e && it != fs::recursive_directory_iterator();
           it.increment(e))
        if (is_test_file(it->path())) found.push_back(it->path().string());
      if (e) return error = "cannot search " + path + ": " + e.message(), std::nullopt;
      std::sort(found.begin(), found.end());
      tests.insert(tests.end(), found.begin(), found.end());
    } else if (fs::is_regular_file(path, e)) {
      tests.push_back(path);
    } else {
      return error = "no test file or folder " + path, std::nullopt;
    }
  }
  return tests;
}

bool lower_holds(std::string text, std::string part) {
  for (std::string* s : {&text, &part})
    for (char& c : *s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text.find(part) != std::string::npos;
}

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
    if (!test || !is_source_name(test->program)) continue;
    const std::string program = fs::path(test->program).lexically_normal().string();
    if (std::find(shown.begin(), shown.end(), program) != shown.end()) continue;
    shown.push_back(program);
    const std::optional<LoadedProgram> loaded = load_program(program, error, settings);
    if (loaded)
      for (const std::string& warning : loaded->warnings) std::fprintf(stderr, "%s\n", warning.c_str());
  }
}

// A word of a command line, quoted for a POSIX shell where it needs it.
std::string shell_word(const std::string& word) {
  if (!word.empty() && word.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789/._-+=:,") == std::string::npos)
    return word;
  std::string quoted = "'";
  for (char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// How this runner was started ("dcterm", "./build/src/dcterm"), for the command that runs a test again.
std::string invoked_as = "dcterm";

std::string rerun_command(const std::string& test, const RunnerOptions& options) {
  std::string command = shell_word(invoked_as) + " test";
  if (!options.timeout_given.empty()) command += " --timeout " + shell_word(options.timeout_given);
  return command + " " + shell_word(test);
}

std::string own_executable() {
  char path[PATH_MAX];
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
    std::getline(lines, line);
    std::fprintf(report, "FAIL %s: %s (run again: %s)\n", o.name.c_str(), line.c_str(), rerun_command(o.name, options).c_str());
    while (std::getline(lines, line)) std::fprintf(report, "%s%s\n", line.rfind("  ", 0) == 0 ? "" : "  ", line.c_str());
    for (const std::string& kept : o.kept) std::fprintf(report, "  kept: %s\n", kept.c_str());
  }
  std::fflush(report);
}

// "2 screens, 1 line": the parts there are.
std::string counted(const UpdatedText& u) {
  const auto part = [](size_t n, const char* what) { return std::to_string(n) + " " + what + (n == 1 ? "" : "s"); };
  if (u.lines == 0) return part(u.screens, "screen");
  if (u.screens == 0) return part(u.lines, "line");
  return part(u.screens, "screen") + ", " + part(u.lines, "line");
}

void update_snapshots(const TestOutcome& o) {
  if (o.screen_updates.empty()) return;
  std::ifstream in(o.name, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  const UpdatedText updated = apply_display_updates(text.str(), o.screen_updates);
  if (!replace_file(o.name, updated.text))
    std::fprintf(report, "cannot update %s: %s\n", o.name.c_str(), std::strerror(errno));
  else
    std::fprintf(report, "updated %s: %s\n", o.name.c_str(), counted(updated).c_str());
}

// Runs the tests, at most jobs at a time, reporting each in order as soon
// as it and every test before it are done.
std::vector<TestOutcome> run_all(const std::vector<std::string>& tests, const RunnerOptions& options) {
  const std::string executable = own_executable();
  std::vector<std::unique_ptr<TestProcess>> processes(tests.size());
  std::vector<TestOutcome> outcomes;
  size_t next_start = 0;
  long running = 0;
  while (outcomes.size() < tests.size()) {
    for (; running < options.jobs && next_start < tests.size(); ++next_start) {
      processes[next_start] = std::make_unique<TestProcess>(tests[next_start], options.settings);
      if (processes[next_start]->start(executable)) ++running;
    }
    while (outcomes.size() < tests.size() && processes[outcomes.size()] && processes[outcomes.size()]->done()) {
      outcomes.push_back(processes[outcomes.size()]->outcome());
      processes[outcomes.size() - 1].reset();
      if (options.settings.update) update_snapshots(outcomes.back());
      print_outcome(outcomes.back(), options);
    }
    if (outcomes.size() == tests.size()) break;
    std::vector<pollfd> fds;
    auto deadline = std::chrono::steady_clock::time_point::max();
    for (auto& p : processes) {
      if (!p || p->done()) continue;
      if (p->output_fd() >= 0) fds.push_back({p->output_fd(), POLLIN, 0});
      if (p->process_fd() >= 0) fds.push_back({p->process_fd(), POLLIN, 0});
      deadline = std::min(deadline, p->deadline());
    }
    const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    poll(fds.data(), fds.size(), static_cast<int>(std::clamp<long long>(wait.count() + 1, 0, INT_MAX)));
    for (auto& p : processes) {
      if (!p || p->done()) continue;
      const auto ready = [&](int fd) {
        return std::any_of(fds.begin(), fds.end(), [&](const pollfd& f) { return f.fd == fd && f.revents != 0; });
      };
      if (p->output_fd() >= 0 && ready(p->output_fd())) p->read_output();
      const bool exited = p->process_fd() >= 0 ? ready(p->process_fd()) : p->output_fd() < 0;
      if (exited || std::chrono::steady_clock::now() >= p->deadline()) {
        p->finish(!exited);
        --running;
      }
    }
  }
  return outcomes;
}

bool write_text(const std::string& path, const std::string& text) {
  if (path == "-") return std::fwrite(text.data(), 1, text.size(), stdout) == text.size() && std::fflush(stdout) == 0;
  std::ofstream out(path, std::ios::binary);
  out << text;
  return static_cast<bool>(out.flush());
}

}  // namespace

int run_tests(const char* program_name, int argc, char** argv) {
  invoked_as = program_name;
  std::string error;
  const std::optional<RunnerOptions> options = parse_runner_options(argc, argv, error);
  if (!options) return std::fprintf(stderr, "dcterm test: %s\n", error.c_str()), 2;
  if (options->help) return std::fputs(kTestUsage, stdout), 0;
  if (options->paths.empty()) return std::fprintf(stderr, "dcterm test: name a .test file or a folder\n"), 2;
  const std::optional<std::vector<std::string>> found = find_tests(options->paths, error);
  if (!found) return std::fprintf(stderr, "dcterm test: %s\n", error.c_str()), 2;
  const std::vector<std::string> selected = matching(*found, options->patterns);
  const std::vector<std::string>* tests = &selected;
  if (options->list) {
    for (const std::string& test : selected) std::printf("%s\n", test.c_str());
    return selected.empty() ? kNoTestRan : 0;
  }
  show_program_warnings(selected, options->warnings);

  if (options->junit == "-" || options->coverage == "-") report = stderr;
  const std::vector<TestOutcome> outcomes = run_all(*tests, *options);
  const size_t failed = static_cast<size_t>(std::count_if(outcomes.begin(), outcomes.end(), [](const TestOutcome& o) { return !o.passed; }));
  int status = failed > 0 ? 1 : 0;
  if (!options->junit.empty() && !write_text(options->junit, junit_xml(outcomes))) {
    std::fprintf(stderr, "dcterm test: cannot write %s\n", options->junit.c_str());
    status = 2;
  }
  if (!options->coverage.empty()) {
    Coverage all;
    for (const TestOutcome& o : outcomes) {
      const std::optional<Coverage> one = parse_lcov(o.coverage, error);
      if (one) merge_coverage(all, *one);
    }
    if (!write_text(options->coverage, lcov_text(all))) {
      std::fprintf(stderr, "dcterm test: cannot write %s\n", options->coverage.c_str());
      status = 2;
    }
  }
  std::fprintf(report, "%zu passed, %zu failed\n", outcomes.size() - failed, failed);
  if (outcomes.empty() && status == 0) {
    std::fprintf(stderr, "dcterm test: no test ran%s\n", found->empty() ? " (no .test file found)" : " (none matched -k)");
    return kNoTestRan;
  }
  return status;
}
