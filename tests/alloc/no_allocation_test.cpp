// After start-up the runtime, the platform and the headless front end
// allocate nothing: a program that loops over every kind of command (file
// commands, transfers and waits included) is run in-process with an
// allocation counter, and every command after the first passes must leave
// the count where it found it. The window allocates nothing either, neither
// in passes that show nothing new nor for a key on its way to the terminal.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "alloc/allocation_counter.h"
#include "core/interpreter.h"
#include "core/program_area.h"
#include "core/startup.h"
#include "core/state.h"
#include "platform/terminal.h"
#include "sim/headless/headless.h"
#include "sim/window/window.h"
#include "sim/window/layout.h"
#include "sim/script/script.h"
#include "support/harness.h"

namespace {

constexpr int kPasses = 40;

constexpr const char* kEveryCommand = R"(
        DATADEF
        FIELD   ALPHA, FORMAT_PAD, 4            ; 1.1
        FIELD   NUMERIC, FORMAT_PAD, 5, 0 = "0" ; 1.2
        FIELD   CONST, 0, ";"                   ; 1.3
        DATADEF
        FIELD   NUMERIC, 0, 5, 0 = "0"          ; 2.1, the pass
top:    CLEAR
        TEXT    0, 0, "Pass"
        TEXT    5, 0, 2.1, INVERSE
        TEXT    12, 7, KEY_F4
        INPUT   0, 1, KEYPAD, 1.1, [KEY_F4]
        INPUT   0, 2, SCANNER, 1.1
        INKEY   15, 7, [KEY_ENTER]
        MENU    0, 3, 1, ["One", "Two"]
        WAITKEY
        BEEP
        NOP
        SET     2.1 + "1"
        FILTER  1.1, "0123456789", KEEP
        PUTDATA 1
        STOREDATA 1
        STORE   "RECS", 1, "1"
        LOAD    "RECS", 1, "1"
        LOOKUPV 1.1, "RECS", 1.1
        FIND    "ZZZZ", "RECS", 1.1
        IF      FILE "RECS" GOTO sending
sending: SEND   "DATA"
        CONFIG  CONFIG_STATUS_TEXT, "x"
        RECEIVE "ART"
        DELETE  "DATA"
        IF      2.1 < "40" GOTO top
        END
)";

// The events of one pass: the keypad entry, a scan, INKEY, MENU, WAITKEY and
// the host's file for RECEIVE.
constexpr const char* kPassEvents = "type 12\nENTER\nscan 4006381333931\nENTER\nENTER\nENTER\nhost AB\\x02131\\x02\n";

struct Step {
  uint32_t offset;
  uint64_t allocations;
};
// Filled by the observer; reserved before the run, so recording allocates nothing.
std::vector<Step>* Steps = nullptr;

void record_step(uint32_t offset) {
  if (Steps->size() < Steps->capacity()) Steps->push_back(Step{offset, heap_allocations()});
}

// Runs the program as dcterm --script does, with the observer installed.
int run_in_process(const Harness& h, const std::string& script) {
  ScriptError error;
  auto events = parse_script(script, error, h.disk);
  EXPECT_TRUE(events.has_value()) << error.message;
  reset_runtime_state();
  Terminal terminal(h.identity, Disk(h.disk));
  terminal.clock = *parse_clock(h.clock);
  HeadlessFrontEnd front_end(std::move(*events));
  front_end.throw_on_end(true);
  terminal.set_front_end(&front_end);
  install_terminal(&terminal);
  command_observer = record_step;
  int code = -1;
  try {
    runtime_main();
  } catch (const RunEnded& ended) {
    code = ended.code;
  }
  command_observer = nullptr;
  install_terminal(nullptr);
  return code;
}

const char* name_at(uint32_t offset) {
  const auto* op = find_opcode(ProgramImage.program[offset]);
  return op != nullptr ? op->name : "?";
}

TEST(Allocations, NoneAfterStartUpInALoopOverEveryKindOfCommand) {
  Harness h;
  h.write_source(kEveryCommand);
  std::string script;
  for (int pass = 0; pass < kPasses; ++pass) script += kPassEvents;
  script += "ENTER\n";  // the key after "End of program"
  std::vector<Step> steps;
  steps.reserve(100000);
  Steps = &steps;
  ASSERT_EQ(run_in_process(h, script), 0);
  Steps = nullptr;

  // Every command ran in every pass; the first two passes are the start-up.
  const uint32_t top = steps[2].offset;  // after the two DATADEFs
  int passes = 0;
  std::string allocating;
  uint64_t after_start = 0;
  for (size_t i = 0; i + 1 < steps.size(); ++i) {
    if (steps[i].offset == top) ++passes;
    const uint64_t made = steps[i + 1].allocations - steps[i].allocations;
    if (passes <= 2 || made == 0) continue;
    after_start += made;
    allocating += std::string(" ") + name_at(steps[i].offset) + " (" + std::to_string(made) + ")";
  }
  EXPECT_EQ(passes, kPasses);
  EXPECT_EQ(after_start, 0u) << "commands that allocated:" << allocating;
}

// A window that brings no key for a while, then switches off; it notes the
// allocation count at two of its idle passes.
class IdleConsole : public Console {
 public:
  static constexpr int kFirst = 100, kLast = 400;
  std::string read_key(int) override {
    ++passes_;
    if (passes_ == kFirst) first = heap_allocations();
    if (passes_ == kLast) last = heap_allocations();
    return passes_ <= kLast ? "" : "C-q";
  }
  int width() const override { return 80; }
  int height() const override { return 24; }
  void draw(const Canvas&) override { ++draws; }
  void bell() override {}
  void restore() override {}
  uint64_t first = 0, last = 0;
  int draws = 0;

 private:
  int passes_ = 0;
};

// Runs the harness's program in the window until the window switches off;
// the session is recorded as a script when record is given.
void run_in_window(Harness& h, WindowFrontEnd& front_end, FILE* record = nullptr) {
  reset_runtime_state();
  Terminal terminal(h.identity, Disk(h.disk));
  front_end.throw_on_end(true);
  front_end.record_to(record, terminal, "alloc test");
  terminal.set_front_end(&front_end);
  install_terminal(&terminal);
  try {
    runtime_main();
  } catch (const RunEnded&) {
  }
  install_terminal(nullptr);
}

TEST(Allocations, NoneInTheWindowsPassesWhileNothingChanges) {
  Harness h;
  h.write_source("TEXT 0, 0, \"Waiting\"\nINKEY 0, 1, [KEY_ENTER]\nEND\n");
  auto console = std::make_unique<IdleConsole>();
  IdleConsole& idle = *console;
  WindowFrontEnd front_end(std::move(console), KeyMap{});
  run_in_window(h, front_end);
  EXPECT_EQ(idle.draws, 1);  // the screen was drawn once, then left as it was
  EXPECT_GT(idle.first, 0u);
  EXPECT_EQ(idle.last - idle.first, 0u);
}

// One step a scripted window takes: a host key, or a new size of the window
// (and the "Resize" key that brings it).
struct WindowStep {
  const char* key;
  int width = 0, height = 0;
};
WindowStep resized(int width, int height) { return WindowStep{"Resize", width, height}; }

// Plays its steps one key a pass, each followed by idle passes for the
// runtime to take it and the window to show it. The first round is the
// warm-up; the allocations of the rounds after it are counted, then the
// window switches off.
class ScriptedConsole : public Console {
 public:
  static constexpr int kRounds = 6;
  static constexpr int kIdlePasses = 3;
  explicit ScriptedConsole(const std::vector<WindowStep>& steps) : steps_(steps) {}
  std::string read_key(int) override {
    if (idle_ > 0) {
      --idle_;
      return "";
    }
    if (next_ == steps_.size()) {
      next_ = 0;
      if (++round_ == 1) first = heap_allocations();
      if (round_ == kRounds) last = heap_allocations();
    }
    if (round_ >= kRounds) return "C-q";
    const WindowStep& step = steps_[next_++];
    if (step.width > 0) width_ = step.width, height_ = step.height;
    idle_ = kIdlePasses;
    return step.key;
  }
  int width() const override { return width_; }
  int height() const override { return height_; }
  void draw(const Canvas&) override { draws += round_ >= 1 && round_ < kRounds ? 1 : 0; }
  void bell() override {}
  void restore() override {}
  bool played() const { return round_ == kRounds; }
  uint64_t first = 0, last = 0;
  int draws = 0;  // in the counted rounds

 private:
  const std::vector<WindowStep>& steps_;
  size_t next_ = 0;
  int round_ = 0, idle_ = 0;
  int width_ = 100, height_ = 30;
};

// Takes typed and scanned entries one after the other and shows each.
constexpr const char* kEntryLoop = R"(
        DATADEF
        FIELD   ALPHA, FORMAT_PAD, 16           ; 1.1
top:    TEXT    0, 0, "Entry"
        INPUT   0, 1, KEYPAD|SCANNER, 1.1, [KEY_F4]
        TEXT    0, 2, 1.1
        GOTO    top
)";

struct WindowCase {
  const char* what;
  std::vector<WindowStep> steps;
  bool recorded;  // the session is recorded as a script
};

// The largest size of each case is in its first round, the warm-up.
const WindowCase kWindowCases[] = {
    {"keys the program takes", {{"4"}, {"0"}, {"0"}, {"6"}, {"Backspace"}, {"Enter"}, {"Esc"}}, true},
    {"an unbound key, and the status text it leaves cleared", {{"F7"}, {"1"}, {"F8"}, {"F11"}, {"Enter"}}, true},
    {"a resize back and forth within the largest size seen",
     {resized(120, 40), {"1"}, resized(80, 24), {"2"}, resized(36, 11), resized(30, 8), {"3"},
      resized(100, 30), {"Enter"}},
     false},
    {"a scan prompt typed and submitted",
     {{"F5"}, {"4"}, {"0"}, {"0"}, {"6"}, {"3"}, {"8"}, {"1"}, {"3"}, {"3"}, {"3"}, {"9"}, {"3"}, {"1"},
      {"Space"}, {"1"}, {"8"}, {"Backspace"}, {"7"}, {"Enter"}},
     true},
    {"a scan prompt that turns a code away, then cancelled",
     {{"F5"}, {"1"}, {"Space"}, {"9"}, {"9"}, {"9"}, {"Enter"}, {"Esc"}}, false},
    {"a clock prompt typed and cancelled",
     {{"F6"}, {"+"}, {"1"}, {"d"}, {"1"}, {"2"}, {"h"}, {"Backspace"}, {"m"}, {"Esc"}}, true},
    {"a clock prompt that turns changes away, then cancelled",
     {{"F6"}, {"+"}, {"1"}, {"x"}, {"Enter"}, {"Backspace"}, {"Backspace"}, {"3"}, {"6"}, {"5"}, {"0"}, {"0"},
      {"d"}, {"Enter"}, {"Esc"}},
     false},
    {"a clock prompt typed and submitted, then the clock given back to the host",
     {{"F6"}, {"+"}, {"1"}, {"h"}, {"Enter"}, {"F6"}, {"h"}, {"o"}, {"s"}, {"t"}, {"Enter"}, {"1"}}, true},
    {"the key table shown and closed", {{"?"}, {"x"}, {"5"}, {"Enter"}}, false},
};

TEST(Allocations, NoneOnAKeysWayThroughTheWindowAfterTheWarmUp) {
  for (const WindowCase& c : kWindowCases) {
    SCOPED_TRACE(c.what);
    Harness h;
    h.write_source(kEntryLoop);
    auto console = std::make_unique<ScriptedConsole>(c.steps);
    ScriptedConsole& window = *console;
    WindowFrontEnd front_end(std::move(console), KeyMap{});
    FILE* record = c.recorded ? std::tmpfile() : nullptr;
    run_in_window(h, front_end, record);
    if (record != nullptr) std::fclose(record);
    ASSERT_TRUE(window.played());
    EXPECT_GT(window.first, 0u);
    EXPECT_GE(window.draws, ScriptedConsole::kRounds - 1);  // the window showed what the keys did
    EXPECT_EQ(window.last - window.first, 0u);
  }
}

// A new screen of the program is drawn into the canvas laid out before.
TEST(Allocations, NoneWhenTheWindowRedrawsTheDisplay) {
  Display display;
  StatusLine status;
  status.text = "scanned 4006381333931";
  const std::vector<LegendLine> legend{{"ENTER", "Enter"}, {"F4", "Esc F4", LegendRole::Essential}};
  Canvas canvas = lay_out(display, status, legend, 80, 24, false);
  const uint64_t before = heap_allocations();
  for (int pass = 0; pass < 50; ++pass) {
    const char text[] = "\x1b" "7r[Pass\x1b" "0r[ \xf0\xf2 12";
    display.write(text, sizeof text - 1);
    display.set_cursor_visible(pass % 2 == 0);
    ASSERT_TRUE(lay_out_display(canvas, display, status, pass % 3 == 0));
  }
  EXPECT_EQ(heap_allocations() - before, 0u);
  // The canvas is what laying the whole window out afresh gives (the last pass drew UTF-8).
  EXPECT_TRUE(canvas == lay_out(display, status, legend, 80, 24, false));
}

}  // namespace
