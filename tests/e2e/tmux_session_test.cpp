// The real interactive front end in a tmux window of a fixed size: what the
// window shows, the keys that reach the program, resizing, switching off, the
// recording, and the user's terminal given back on every way out.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "language/assembler.h"
#include "support/missing_part.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Upper limit for one shows() call, not a fixed delay: a match returns at once, and only a failing
// check costs the full 15 seconds. The steady clock keeps the limit right when the system time is
// changed.
constexpr auto kPatience = std::chrono::seconds(15);

// Runs the command through the shell and gathers its standard output until the end of the stream.
// A pipe that can't be opened gives "", and the command's exit status is dropped, so callers can
// judge by the text alone.
std::string output_of(const std::string& command) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return out;
  char buffer[4096];
  for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
  pclose(pipe);
  return out;
}

bool have_tmux() { return std::system("command -v tmux >/dev/null 2>&1") == 0; }

// Each test gets a directory and a tmux server of its own. The order is write_program(), start(),
// then keys() and shows() in turn. The files "status" and "stty" are complete once the window
// shows SHELL-DONE.
class TmuxSession : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!have_tmux()) SKIP_FOR_MISSING_PART("tmux is not installed");
    // The process id and the test name keep test programs that run side by side apart. What an
    // earlier process with the same id left there is removed before use.
    dir = fs::temp_directory_path() / ("dcterm_tmux_" + std::to_string(getpid()) + "_" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir / "disk");
    // Set last, since a non-empty socket tells TearDown() that there is a server and a directory
    // to clear away.
    socket = "dcterm-test-" + std::to_string(getpid());
  }
  void TearDown() override {
    // GoogleTest calls TearDown() even after SetUp() has skipped the test; socket is still empty
    // then, and so is dir.
    if (socket.empty()) return;
    std::system((tmux() + " kill-server >/dev/null 2>&1").c_str());
    fs::remove_all(dir);
  }

  // With -L the server is separate from the user's own sessions, and /dev/null as configuration
  // keeps their key bindings and options out of the test.
  std::string tmux() const { return "tmux -L " + socket + " -f /dev/null"; }
  // The result goes unquoted into shell lines, also within the single quotes of start(), so a name
  // must hold neither blanks nor quotes.
  std::string path(const std::string& name) const { return (dir / name).string(); }
  // A file that doesn't exist reads as "", which then fails the comparison in the test.
  std::string read(const std::string& name) const {
    std::ifstream in(path(name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  // Must come before start(), as dcterm is given this disk directory. A failed ASSERT here leaves
  // only this helper; the test itself goes on.
  void write_program(const std::string& source) const {
    const language::Assembly assembly = language::assemble(source);
    ASSERT_TRUE(assembly.errors.empty());
    std::ofstream(path("disk/MACRO"), std::ios::binary).write(reinterpret_cast<const char*>(assembly.file.data()),
                                                              static_cast<std::streamsize>(assembly.file.size()));
  }

  // Starts dcterm in a window of 80x24 (or the size given); when it ends, the
  // shell writes its exit status and the terminal's settings to files.
  void start(const std::string& arguments, int width = 80, int height = 24,
             const std::string& environment = "-u NO_COLOR") const {
    // The parts are joined by ";" so that the later ones run whatever way dcterm ends, and $? is
    // taken directly after it. SHELL-DONE comes after both files are written, so waiting for it
    // makes them ready to read. The sleep keeps the window open for the last captures.
    const std::string shell = "env " + environment + " LANG=C.UTF-8 TERM=screen " + std::string(DCTERM_BINARY) +
                              " --disk " + path("disk") +
                              " " + arguments + "; echo $? >" + path("status") + "; stty -a >" + path("stty") +
                              "; echo SHELL-DONE; sleep 60";
    // The single quotes keep the shell of std::system from expanding $?; it must reach the shell
    // inside the window. The session is detached, so its size comes from -x and -y and not from a
    // real terminal.
    ASSERT_EQ(std::system((tmux() + " new-session -d -x " + std::to_string(width) + " -y " + std::to_string(height) +
                           " '" + shell + "'").c_str()),
              0);
  }
  std::string screen() const { return output_of(tmux() + " capture-pane -p"); }
  // With the attributes and colours of each cell, as escape sequences.
  std::string screen_with_attributes() const { return output_of(tmux() + " capture-pane -e -p"); }
  // Names apart by blanks are separate arguments: "4 2 Enter" is three keys. A word that is no key
  // name, such as 4012345000030, is typed character by character. The call returns once tmux has
  // taken the keys, not when dcterm has handled them, so follow it with shows().
  void keys(const std::string& names) const {
    ASSERT_EQ(std::system((tmux() + " send-keys " + names).c_str()), 0);
  }
  // Waits until the window shows text; false after the time limit.
  bool shows(const std::string& text) const {
    // Text already in the window matches at once, so a wait proves progress only when it names
    // something the last step brought. The frame bars and the padding in the expected rows pin a
    // whole row of 16 cells instead of a word somewhere in the window.
    for (const auto end = Clock::now() + kPatience; Clock::now() < end;) {
      if (screen().find(text) != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }
  // dcterm is the child of the window's shell.
  int dcterm_pid() const {
    // The quotes keep the shell from reading # as the start of a comment. The env command replaces
    // itself with dcterm, so the shell's child is dcterm itself. With no child, pgrep prints
    // nothing and atoi gives 0.
    const std::string shell = output_of(tmux() + " display-message -p '#{pane_pid}'");
    return std::atoi(output_of("pgrep -P " + std::to_string(std::atoi(shell.c_str()))).c_str());
  }

  fs::path dir;
  std::string socket;
};

// Waits for any key, then only for F1 or F4, with a different text for each. The tests rely on
// these texts, and the signal test on the program standing at the first WAITKEY.
constexpr const char* kProgram = R"(
        TEXT    0, 0, "Press a key"
        TEXT    14, 7, KEY_ENTER
        WAITKEY
        BEEP
        TEXT    0, 1, "Again"
        INKEY   0, 2, [KEY_F1, KEY_F4]
        IF      RESULT == KEY_F4 GOTO f4
        TEXT    0, 3, "Got F1"
        WAITKEY
f4:     TEXT    0, 3, "Got F4"
        WAITKEY
        END
)";

TEST_F(TmuxSession, DrivesTheProgramResizesSwitchesOffAndRecords) {
  write_program(kProgram);
  start("--record " + path("session.script"));
  ASSERT_TRUE(shows("│Press a key     │")) << screen();
  EXPECT_TRUE(shows("│              ↵ │")) << screen();
  EXPECT_TRUE(shows("ENTER  Enter")) << screen();
  keys("7");
  ASSERT_TRUE(shows("│Again           │")) << screen();
  keys("Escape");  // F4 at once, without waiting for an escape sequence
  ASSERT_TRUE(shows("│Got F4          │")) << screen();

  // Waiting for the notice makes sure the small size was handled before the window grows again;
  // otherwise the last check could pass on the picture from before the resizing.
  ASSERT_EQ(std::system((tmux() + " resize-window -x 30 -y 10").c_str()), 0);
  ASSERT_TRUE(shows("dcterm needs 36x11")) << screen();
  ASSERT_EQ(std::system((tmux() + " resize-window -x 80 -y 24").c_str()), 0);
  ASSERT_TRUE(shows("│Got F4          │")) << screen();

  keys("C-q");
  ASSERT_TRUE(shows("SHELL-DONE")) << screen();
  EXPECT_EQ(read("status"), "0\n");
  // "stty -a" puts a minus before a setting that is off, so the leading blank rules out "-icanon".
  // The blank after "-echo" in the next check likewise keeps "-echonl" and "-echoprt" from
  // matching.
  EXPECT_NE(read("stty").find(" icanon"), std::string::npos) << read("stty");
  EXPECT_EQ(read("stty").find("-echo "), std::string::npos) << read("stty");
  const std::string recorded = read("session.script");
  EXPECT_EQ(recorded.rfind("# a dcterm session with the MACRO of the disk ", 0), 0u) << recorded;
  EXPECT_NE(recorded.find("\n# options: --disk " + path("disk") + " --record "), std::string::npos) << recorded;
  // "\nclock " has 7 characters and the time stamp 19, so 26 skips to the line break after it. The
  // rest must match in full: neither the resizing nor C-q leaves a line in the recording.
  EXPECT_EQ(recorded.substr(recorded.find("\nclock ") + 26), "\ntype 7\nF4\n") << recorded;

  // The recording replays headless to the screen where the operator left.
  const std::string replay = output_of(std::string(DCTERM_BINARY) + " --disk " + path("disk") + " --script " +
                                       path("session.script") + " --screens - 2>/dev/null");
  // Snapshots frame a row with the ASCII "|", the window with "│".
  EXPECT_NE(replay.find("|Got F4          |"), std::string::npos) << replay;
}

TEST_F(TmuxSession, SignalRestoresTheTerminalEndsTheProcessAndCompletesItsFiles) {
  write_program(kProgram);
  start("--mono --trace " + path("run.trace") + " --screens " + path("run.screens"));
  ASSERT_TRUE(shows("│Press a key     │")) << screen();
  const int pid = dcterm_pid();
  // Needed before the kill: "kill -TERM 0" would signal the whole process group, this test program
  // included.
  ASSERT_GT(pid, 0);
  // Only dcterm gets the signal; the shell around it lives on to write the status and the terminal
  // settings.
  ASSERT_EQ(std::system(("kill -TERM " + std::to_string(pid)).c_str()), 0);
  ASSERT_TRUE(shows("SHELL-DONE")) << screen();
  EXPECT_EQ(read("status"), "143\n");  // 128 + SIGTERM
  EXPECT_NE(read("stty").find(" icanon"), std::string::npos) << read("stty");
  EXPECT_EQ(read("stty").find("-echo "), std::string::npos) << read("stty");
  // Told after the window is given back, so it stays in view.
  EXPECT_TRUE(shows("dcterm: ended by SIGTERM at 21 WAITKEY")) << screen();
  const std::string trace = read("run.trace");
  EXPECT_NE(trace.find("\n21 WAITKEY\n# exit 143\n"), std::string::npos) << trace;
  const std::string screens = read("run.screens");
  EXPECT_EQ(screens.substr(screens.rfind("\ncursor ") + 1, 7), "cursor ") << screens;
  EXPECT_NE(screens.find("|Press a key     |"), std::string::npos) << screens;
}

TEST_F(TmuxSession, ATraceToStderrIsRefusedWhenStderrIsTheWindow) {
  write_program(kProgram);
  // start() redirects nothing, so the standard error of dcterm is the window itself.
  start("--trace -");
  ASSERT_TRUE(shows("SHELL-DONE")) << screen();
  EXPECT_EQ(read("status"), "2\n");
  EXPECT_TRUE(shows("dcterm: --trace - would write into the window")) << screen();
}

TEST_F(TmuxSession, StockExampleWithTheKeyboardAlone) {
  std::ifstream source(std::string(DCTERM_EXAMPLES_DIR) + "/stock/stock.dcm");
  write_program(std::string(std::istreambuf_iterator<char>(source), std::istreambuf_iterator<char>()));
  // The disk holds only MACRO until now; the article's name shown below comes with this file.
  fs::copy_file(std::string(DCTERM_EXAMPLES_DIR) + "/stock/disk/ART", path("disk/ART"));
  start("--serial-out " + path("sent"));
  ASSERT_TRUE(shows("│ Capture        │")) << screen();
  keys("Enter");
  ASSERT_TRUE(shows("│Article:        │")) << screen();
  keys("4012345000030 Enter");
  ASSERT_TRUE(shows("│Ballpoint red   │")) << screen();
  keys("4 2 Enter");
  ASSERT_TRUE(shows("│Total   42      │")) << screen();
  keys("Escape");
  ASSERT_TRUE(shows("│Lines   1       │")) << screen();
  keys("Right Enter");
  ASSERT_TRUE(shows("│Delete DATA?    │")) << screen();
  // Leaves the question without deleting, so the captured line is still in DATA for the check at
  // the end.
  keys("Escape");
  ASSERT_TRUE(shows("│ Capture        │")) << screen();
  keys("PgDn PgDn PgDn Enter");
  ASSERT_TRUE(shows("│End of program  │")) << screen();
  keys("Enter");
  ASSERT_TRUE(shows("SHELL-DONE")) << screen();
  EXPECT_EQ(read("status"), "0\n");
  EXPECT_EQ(read("disk/DATA"), "4012345000030;   42\r\n");
  // 13 digits, the semicolon, the quantity in 5 columns and the line end of 2 make 21 characters;
  // only this beginning of the sent data is compared.
  EXPECT_EQ(read("sent").substr(0, 21), "4012345000030;   42\r\n");
}

TEST_F(TmuxSession, EveryWindowSizeShowsHowToQuitScanAndGoBackAndTheHelpKeyShowsAllKeys) {
  write_program(kProgram);
  // Each round builds its name from this one, so the sizes don't pile up in it. TearDown() ends
  // the server of the current name, which covers a round left early by a failed ASSERT.
  const std::string first_socket = socket;
  for (const auto& [width, height] : {std::pair{36, 11}, std::pair{40, 20}, std::pair{100, 35}}) {
    const std::string size = std::to_string(width) + "x" + std::to_string(height);
    SCOPED_TRACE(size);
    socket = first_socket + "-" + size;  // a server of its own: the last one may still be going away
    start("", width, height);
    ASSERT_TRUE(shows("│Press a key     │")) << screen();
    for (const char* line : {"quit   C-q", "scan   F5", "F4     F4 Esc", "help   ?"})
      EXPECT_NE(screen().find(line), std::string::npos) << line << "\n" << screen();
    // The inner quotes keep the shell from treating ? as a file name pattern.
    keys("'?'");
    ASSERT_TRUE(shows("Keys (any key closes this)")) << screen();
    EXPECT_NE(screen().find("redraw C-l"), std::string::npos) << screen();
    EXPECT_NE(screen().find("clock  F6 C-t"), std::string::npos) << screen();
    keys("Space");  // closes the table and goes no further
    ASSERT_TRUE(shows("│Press a key     │")) << screen();
    EXPECT_EQ(screen().find("Keys (any"), std::string::npos) << screen();
    keys("C-q");
    ASSERT_TRUE(shows("SHELL-DONE")) << screen();
    std::system((tmux() + " kill-server >/dev/null 2>&1").c_str());
  }
}

TEST_F(TmuxSession, TooSmallWindowNamesTheQuitKey) {
  write_program(kProgram);
  start("", 30, 10);
  ASSERT_TRUE(shows("dcterm needs 36x11")) << screen();
  EXPECT_TRUE(shows("C-q switches off")) << screen();
  keys("C-q");
  ASSERT_TRUE(shows("SHELL-DONE")) << screen();
  EXPECT_EQ(read("status"), "0\n");
}

// The fields are drawn again only after a key, so a changed clock reaches the display with the
// next key press.
constexpr const char* kStamps = R"(
        DATADEF
        FIELD   DATE, DATE_YMD
        FIELD   TIME, TIME_SECONDS
show:   TEXT    0, 0, 1.1
        TEXT    0, 1, 1.2
        WAITKEY
        GOTO    show
)";

TEST_F(TmuxSession, ClockKeyMovesTheClockAcrossMidnightAndTheRecordingKeepsIt) {
  write_program(kStamps);
  start("--clock 2024-02-28T23:59:30 --record " + path("session.script"), 40, 20);
  ASSERT_TRUE(shows("│2024.02.28      │")) << screen();
  EXPECT_TRUE(shows("clock 2024-02-28 23:59:30")) << screen();
  keys("C-t");
  ASSERT_TRUE(shows("Clock: ")) << screen();
  // Typed as "+1m": one minute after 23:59:30 on 28 February 2024 is 00:00:30 on the 29th, as 2024
  // is a leap year.
  keys("+ 1 m Enter");
  ASSERT_TRUE(shows("clock set to 2024-02-29 00:00:30")) << screen();
  keys("Enter");
  ASSERT_TRUE(shows("│2024.02.29      │")) << screen();
  EXPECT_TRUE(shows("│00:00:30        │")) << screen();
  keys("C-q");
  ASSERT_TRUE(shows("SHELL-DONE")) << screen();
  const std::string recorded = read("session.script");
  // The new time must stand before the ENTER that first showed it, so that a replay draws the same
  // stamps.
  EXPECT_NE(recorded.find("\nclock 2024-02-28T23:59:30\nclock 2024-02-29T00:00:30\nENTER\n"), std::string::npos)
      << recorded;
  EXPECT_NE(recorded.find("# replay: dcterm --script FILE --disk " + path("disk") + " --clock 2024-02-28T23:59:30"),
            std::string::npos)
      << recorded;
}

TEST_F(TmuxSession, ClockFromRunsOnAndShowsOnTheStatusLine) {
  write_program(kStamps);
  start("--clock-from 2031-12-31T23:59:58", 36, 11);
  // The last digit is left open, so any second from 00 to 09 matches. The key must wait for this,
  // or the date drawn could still be that of the old year.
  ASSERT_TRUE(shows("clock 2032-01-01 00:00:0")) << screen();  // it ran on past the year's end
  keys("Enter");
  ASSERT_TRUE(shows("│2032.01.01      │")) << screen();
  keys("C-q");
  ASSERT_TRUE(shows("SHELL-DONE")) << screen();
}

// The display in its colours unless NO_COLOR asks for none; highlighted
// cells in reverse either way.
TEST_F(TmuxSession, ColoursUnlessNoColorAndHighlightInReverse) {
  write_program("        TEXT 0, 0, \"Pick\", INVERSE\n        TEXT 0, 1, \"plain\"\n        WAITKEY\n        END\n");
  for (const std::string environment : {"-u NO_COLOR", "NO_COLOR=1"}) {
    SCOPED_TRACE(environment);
    start("", 80, 24, environment);
    ASSERT_TRUE(shows("│Pick            │")) << screen();
    // The attributes in force where "Pick" begins: those since the last reset
    // before it. A loaded machine may capture the pane between the text and
    // its attributes: looked at again for a while.
    std::string cells, before;
    // Up to 50 looks, 100 ms apart, make about 5 seconds; the loop ends early once reverse is
    // found.
    for (int tries = 0; tries < 50; ++tries) {
      cells = screen_with_attributes();
      const size_t pick = cells.find("Pick");
      ASSERT_NE(pick, std::string::npos) << cells;
      const size_t reset = cells.rfind("\x1b[0m", pick);
      before = cells.substr(reset == std::string::npos ? 0 : reset, pick - (reset == std::string::npos ? 0 : reset));
      if (before.find("\x1b[7m") != std::string::npos) break;
      usleep(100 * 1000);
    }
    EXPECT_NE(before.find("\x1b[7m"), std::string::npos) << "no reverse before the highlight: " << before;
    // 42 is a green background and 36 a cyan foreground; either one counts as colour. The check
    // below works both ways: colour must appear without NO_COLOR and be absent with it.
    const bool coloured = cells.find("\x1b[42m") != std::string::npos || cells.find("\x1b[36m") != std::string::npos;
    EXPECT_EQ(coloured, environment == "-u NO_COLOR") << cells;
    keys("C-q");
    ASSERT_TRUE(shows("SHELL-DONE")) << screen();
    std::system((tmux() + " kill-server >/dev/null 2>&1").c_str());
  }
}

}  // namespace
