// Whole runs of the runtime under the interactive front end, in-process, with
// a scripted window in place of curses.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <functional>

#include "core/startup.h"
#include "core/state.h"
#include "platform/serial_pty.h"
#include "sim/headless/headless.h"
#include "sim/window/window.h"
#include "support/capture_loop.h"
#include "support/harness.h"

namespace {

// Each read_key returns the next step; "" ends a pass's keys; "!host" ends
// passes until host() says the host has sent what it had. When the steps are used up the
// operator waits a while, then switches the terminal off.
class ScriptedConsole : public Console {
 public:
  // The steps are host key names as KeyMap knows them, except for the two special ones.
  explicit ScriptedConsole(std::vector<std::string> steps) : steps_(std::move(steps)) {}
  std::string read_key(int) override {
    if (next_ < steps_.size()) {
      if (steps_[next_] != "!host") return steps_[next_++];
      // host() is asked again on each read until it returns true, and the waits are counted only
      // while it returns false. The pass that ends the wait still returns no key, so the program
      // gets a turn before the next step.
      if (host() || ++host_waits_ > 10000) ++next_;  // a host that never can send fails the test later
      return "";
    }
    // The first 99 reads after the last step give nothing, so the program can finish what it is
    // doing; from the 100th on C-q switches off and a hanging run comes to an end.
    return ++idle_ < 100 ? "" : "C-q";
  }
  std::function<bool()> host = [] { return true; };
  int width() const override { return 80; }
  int height() const override { return 24; }
  void draw(const Canvas& canvas) override { drawn.push_back(canvas); }
  void bell() override { ++bells; }
  void restore() override { ++restored; }

  std::vector<Canvas> drawn;
  int bells = 0;
  int restored = 0;

 private:
  std::vector<std::string> steps_;
  size_t next_ = 0;
  int idle_ = 0;
  int host_waits_ = 0;
};

// Lends a console that the test keeps to the front end that owns its console.
class LentConsole : public Console {
 public:
  // Holds a reference, so the lent console must outlive the front end. The tests need it
  // afterwards to look at drawn, bells and restored.
  explicit LentConsole(Console& console) : console_(console) {}
  std::string read_key(int timeout_ms) override { return console_.read_key(timeout_ms); }
  int width() const override { return console_.width(); }
  int height() const override { return console_.height(); }
  void draw(const Canvas& canvas) override { console_.draw(canvas); }
  void bell() override { console_.bell(); }
  void restore() override { console_.restore(); }

 private:
  Console& console_;
};

struct WindowRun {
  // Stays -1 if runtime_main returns without a RunEnded.
  int code = -1;
  std::vector<std::string> screens;
  std::string recorded;
  std::string fw_log;
};

WindowRun run_window(const Harness& h, Console& console, KeyMap keys = {},
                               std::unique_ptr<SerialLine> line = nullptr, const std::string& scanner = "") {
  // The runtime keeps its state outside the terminal, so without this a run would start with what
  // the run before it left.
  reset_runtime_state();
  Terminal terminal(h.identity, Disk(h.disk));
  // The clock text of the harness is the start of the run. It must be valid, since the result is
  // used unchecked.
  terminal.clock = *parse_clock(h.clock);
  if (line) terminal.set_serial_line(std::move(line));
  char *record_text = nullptr, *log_text = nullptr;
  size_t record_size = 0, log_size = 0;
  FILE* record = open_memstream(&record_text, &record_size);
  FILE* log = open_memstream(&log_text, &log_size);
  terminal.log_to(log);
  WindowFrontEnd front_end{std::make_unique<LentConsole>(console), std::move(keys)};
  front_end.keep_screens(true);
  // Makes the end of the run an exception that is caught below, so that the test process goes on
  // and can look at the results.
  front_end.throw_on_end(true);
  front_end.record_to(record, terminal);
  if (!scanner.empty()) {
    auto feed = std::make_unique<ScannerFeed>();
    std::string error;
    EXPECT_TRUE(feed->open(scanner, error)) << error;
    front_end.read_scans_from(std::move(feed));
  }
  terminal.set_front_end(&front_end);
  install_terminal(&terminal);
  WindowRun run;
  try {
    runtime_main();
  } catch (const RunEnded& ended) {
    run.code = ended.code;
  }
  // The installed pointer is global and the terminal is local, so it is taken back before the
  // terminal goes out of scope.
  install_terminal(nullptr);
  // Closing brings the buffers and sizes of both memory streams up to date; read before this, they
  // could lack the last lines.
  std::fclose(record);
  std::fclose(log);
  run.recorded.assign(record_text, record_size);
  run.fw_log.assign(log_text, log_size);
  std::free(record_text);
  std::free(log_text);
  run.screens = front_end.screens();
  return run;
}

// Snapshots without their numbers, each screen once however long it stood.
std::vector<std::string> distinct_screens(const std::vector<std::string>& snapshots) {
  std::vector<std::string> out;
  for (const std::string& s : snapshots) {
    // Drops the first line, which holds the number. In a snapshot without a line end, npos + 1
    // wraps to 0 and the whole text is kept.
    const std::string body = s.substr(s.find('\n') + 1);
    // Only neighbours are compared: a screen that comes back later counts again, so the order of
    // screens is kept.
    if (out.empty() || out.back() != body) out.push_back(body);
  }
  return out;
}

// Four waits for a key, with a beep after the first and the trace switched on by DEBUG after the
// third wait's input is asked for on a cleared screen.
constexpr const char* kCounter = R"(
        TEXT    0, 0, "Press a key"
        WAITKEY
        BEEP
        TEXT    0, 1, "Again"
        WAITKEY
        CLEAR
        TEXT    0, 2, "Traced"
        DEBUG
        WAITKEY
        TEXT    0, 3, "Done"
        END
)";

TEST(WindowSession, RecordingReplaysHeadlessWithTheSameScreens) {
  Harness h;
  h.write_source(kCounter);
  // A burst of three keys, idle passes between keys, then the trace screens.
  ScriptedConsole console({"Enter", "x", "Enter", "", "", "M-1", "", "Down", "Enter", "", "Enter", "Enter"});
  const WindowRun live = run_window(h, console);
  EXPECT_EQ(live.code, 0);
  // The first line, the starting clock, is skipped. The host key M-1 is recorded as the terminal
  // key F1, so the script does not depend on the key bindings of the window.
  EXPECT_EQ(live.recorded.substr(live.recorded.find('\n') + 1), "ENTER\ntype x\nENTER\nF1\nDOWN\nENTER\nENTER\nENTER\n");
  const RunResult replay = h.run(live.recorded);
  EXPECT_EQ(replay.code, 3) << replay.end_reason;  // the replay runs out where the operator switched off
  // How long a screen stood differs between a live run and a replay, so the numbers and the
  // repeats are left out of the comparison.
  EXPECT_EQ(distinct_screens(replay.screens), distinct_screens(live.screens));
  EXPECT_GE(distinct_screens(live.screens).size(), 6u);
}

TEST(WindowSession, SwitchingOffEndsAtOnceWithoutShutdown) {
  Harness h;
  h.write_source(kCounter);
  // The Enter behind C-x must have no effect, as the run is over by then.
  ScriptedConsole console({"Enter", "", "C-x", "Enter"});
  const WindowRun run = run_window(h, console);
  EXPECT_EQ(run.code, 0);
  EXPECT_EQ(console.restored, 1);
  // This call is logged when a program ends in the normal way, as the next test shows. Its absence
  // means that the shutdown was skipped.
  EXPECT_EQ(run.fw_log.find("fw_terminal_mode 0x00"), std::string::npos);
  // A row is 16 characters, two bars and a line end, so 38 characters are the first two rows.
  EXPECT_EQ(distinct_screens(run.screens).back().substr(0, 38), "|Press a key     |\n|Again           |\n");
}

TEST(WindowSession, ProgramEndRestoresTheWindowAfterShutdown) {
  Harness h;
  h.write_source("        TEXT 0, 0, \"Bye\"\n        END\n");
  ScriptedConsole console({"Enter"});
  KeyMap keys;
  std::string error;
  // The console sends C-q by itself when its steps are used up. C-x keeps its binding, but is not
  // among the steps.
  ASSERT_TRUE(keys.load("C-q none\n", error));  // nothing can switch off: the program must end
  const WindowRun run = run_window(h, console, keys);
  EXPECT_EQ(run.code, 0);
  EXPECT_EQ(console.restored, 1);
  EXPECT_NE(run.fw_log.find("fw_terminal_mode 0x00"), std::string::npos);
  ASSERT_FALSE(console.drawn.empty());
  // The program has no wait of its own, so the first canvas drawn already shows the end message.
  // Canvas row 2 is display row 1 because of the frame.
  EXPECT_NE(console.drawn.front().row_text(2).find("End of program"), std::string::npos);
}

TEST(WindowSession, BeepRingsAndFlashesTheStatusLine) {
  Harness h;
  h.write_source(kCounter);
  // Enter takes the program past its first WAITKEY to the only BEEP it reaches.
  ScriptedConsole console({"Enter", ""});
  run_window(h, console);
  EXPECT_EQ(console.bells, 1);
  const auto flashed = std::find_if(console.drawn.begin(), console.drawn.end(), [](const Canvas& c) {
    return c.cells[10][0].style == CellStyle::Alert && c.row_text(10).find("BEEP") != std::string::npos;
  });
  EXPECT_NE(flashed, console.drawn.end());
  // Again is written after the BEEP but already stands on the flashing canvas: the flash comes
  // with the next drawing and not in the middle of the program's output.
  EXPECT_NE(flashed->row_text(2).find("Again"), std::string::npos);
}

TEST(WindowSession, UnboundKeySaysSoAndScanPromptQueuesAScan) {
  Harness h;
  h.write_source(kCounter);
  // The empty step between 2 and Enter ends the pass, so that the prompt is drawn with its text
  // before it closes.
  ScriptedConsole console({"Tab", "", "F5", "1", "2", "", "Enter", ""});
  const WindowRun run = run_window(h, console);
  // Searches the status line, row 10, of all canvases drawn, since a message may be replaced by
  // the next one.
  const auto said = [&](const std::string& text) {
    return std::any_of(console.drawn.begin(), console.drawn.end(),
                       [&](const Canvas& c) { return c.row_text(10).find(text) != std::string::npos; });
  };
  EXPECT_TRUE(said("Tab is no terminal key"));
  EXPECT_TRUE(said("Scan: 12"));
  EXPECT_TRUE(said("scanned 12"));
  // The program never waits for a scan, so none is taken or recorded.
  EXPECT_EQ(run.recorded.find("scan"), std::string::npos);
}

// A stored record is the article padded to 13 characters, the lot padded to 6, the date and the
// time, parted by semicolons. A lot of "9\" thus becomes those two characters and four blanks.
const std::string kStamping = R"(
        DATADEF                                         ; table 1
        FIELD   ALPHA, FORMAT_PAD|FORMAT_LEFT, 13       ; 1.1 article
        FIELD   CONST, 0, ";"
        FIELD   ALPHA, FORMAT_PAD|FORMAT_LEFT, 6        ; 1.3 lot
        FIELD   CONST, 0, ";"
        FIELD   DATE, DATE_YMD
        FIELD   CONST, 0, ";"
        FIELD   TIME, TIME_SECONDS
)" + capture_loop("Lot:", "fetch") + R"(        PUTDATA 1
        STOREDATA 1
        GOTO    next
fetch:  CLEAR
        TEXT    0, 0, "Receiving ART"
        RECEIVE "ART"
        TEXT    0, 1, "Received"
        WAITKEY
        END
)";

// Puts all kinds of recorded input into one run and shows that the recording alone, without pty or
// window, gives the same files and screens.
TEST(WindowSession, SessionWithTypingScansAClockChangeAndAReceptionReplaysHeadless) {
  Harness h;
  h.write_source(kStamping);
  std::string error;
  std::unique_ptr<PtyLine> line = PtyLine::open(error);
  ASSERT_NE(line, nullptr) << error;
  // The test plays the host on the other end of the pty. O_NOCTTY keeps this from becoming the
  // controlling terminal of the test process.
  const int host = open(line->path().c_str(), O_RDWR | O_NOCTTY);
  ASSERT_GE(host, 0);
  ScriptedConsole console({"F5", "4", "0", "0", "6", "3", "8", "1", "3", "3", "3", "9", "3", "1", "Space", "2", "2",
                           "Enter", "", "L", "o", "t", "Space", "7", "Enter", "",
                           "C-t", "+", "1", "d", "Enter", "",
                           "F5", "1", "2", "3", "Enter", "", "9", "\\", "Enter", "", "Esc", "", "!host", "",
                           "", "Enter"});
  const std::string content = "4006381333931;Pencil HB\r\n123;Ruler\r\n";
  long sum = 0;
  // The checksum adds up the byte values from 0x20 upwards, so the carriage returns and line feeds
  // count nothing. The start of the second line, "123;", adds 49 + 50 + 51 + 59 = 209.
  for (unsigned char c : content) sum += c >= 0x20 ? c : 0;
  // The sum follows the content as decimal text between two 0x02 bytes.
  const std::string transfer = content + "\x02" + std::to_string(sum) + "\x02";
  // The host sends once the program waits in RECEIVE.
  console.host = [&] {
    // row_text gives all 16 columns, so the text is compared with its three blanks at the end.
    if (installed_terminal->display.row_text(0) != "Receiving ART   ") return false;
    // True only when all the bytes went out in one write; this is what lets the console leave its
    // "!host" step.
    return write(host, transfer.data(), transfer.size()) == static_cast<ssize_t>(transfer.size());
  };
  const WindowRun live = run_window(h, console, KeyMap(), std::move(line));
  close(host);
  EXPECT_EQ(live.code, 0);
  const std::string data = h.read_file("DATA"), art = h.read_file("ART");
  // The second record is dated one day later through +1d. The time is the same in both because the
  // harness clock stands still, and the change keeps it still.
  EXPECT_EQ(data, "4006381333931;Lot 7 ;2024.03.07;14:05:09\r\n123          ;9\\    ;2024.03.08;14:05:09\r\n");
  EXPECT_EQ(art, "4006381333931;Pencil HB\r\n123;Ruler\r\n");

  const std::string& script = live.recorded;
  // Takes the script up to the first host line. It opens with the starting clock, and the
  // operator's +1d is recorded as the full new time, so a replay does not have to work out an
  // offset.
  EXPECT_EQ(script.substr(0, script.find("\nhost ") + 1),
            "clock 2024-03-07T14:05:09\nscan 4006381333931 22\ntype Lot\\s7\nENTER\nclock 2024-03-08T14:05:09\n"
            "scan 123 0\ntype 9\\\\\nENTER\nF4\n")
      << script;
  // Host bytes have escapes of their own: the blank is \x20 here, but \s in a typed line.
  EXPECT_NE(script.find("\nhost 4006381333931;Pencil\\x20HB\\r\\n"), std::string::npos) << script;

  // On the disk as it was, the recording alone gives the same files and screens.
  std::remove((h.disk + "/DATA").c_str());
  // With the files of the live run still in place, the comparison below could pass on those or
  // find records added to them.
  std::remove((h.disk + "/ART").c_str());
  const RunResult replay = h.run(script);
  EXPECT_EQ(replay.code, 3) << replay.end_reason;
  EXPECT_EQ(h.read_file("DATA"), data);
  EXPECT_EQ(h.read_file("ART"), art);
  EXPECT_EQ(distinct_screens(replay.screens), distinct_screens(live.screens));
}

TEST(WindowSession, ScannerLinesCarryTheirSymbologyAfterATab) {
  Harness h;
  h.write_source(R"(
        DATADEF
        FIELD   ALPHA, FORMAT_PAD|FORMAT_LEFT, 13
again:  INPUT   0, 0, SCANNER, 1.1
        GOTO    again
)");
  // The second to fourth lines are refused: bad is no number, 256 is above 255, and +1 has a sign,
  // although its value would be in range. The last line has no tab and gets symbology 0.
  h.write_file("codes", "4006381333931\t22\nX\tbad\nY\t256\nZ\t+1\n123\n");
  // No key is pressed; the idle reads before C-q give the program the time to take the scans.
  ScriptedConsole console({""});
  const WindowRun run = run_window(h, console, KeyMap(), nullptr, h.disk + "/codes");
  // The two good scans stand directly one after the other, so the refused lines left nothing
  // between them.
  EXPECT_NE(run.recorded.find("\nscan 4006381333931 22\nscan 123 0\n"), std::string::npos) << run.recorded;
  for (const char* refused : {"scan X", "scan Y", "scan Z"}) EXPECT_EQ(run.recorded.find(refused), std::string::npos) << run.recorded;
  // The lines come in one read: the status line tells of the last refusal.
  EXPECT_TRUE(std::any_of(console.drawn.begin(), console.drawn.end(), [](const Canvas& c) {
    return c.row_text(10).find("scanner: symbology must be 0 to 255, not '+1'") != std::string::npos;
  }));
}

}  // namespace
