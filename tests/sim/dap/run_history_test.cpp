// The history of stepping back compares only what the runtime marked as
// written: a loop over every kind of command runs under it, and before each
// command nothing outside the marks may differ from its copy; at END the run
// is stepped back to the first command, and the state before each command
// must be the one seen when it was about to run.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/interpreter.h"
#include "core/program_area.h"
#include "core/state.h"
#include "platform/change_marks.h"
#include "platform/terminal.h"
#include "records/tables.h"
#include "sim/dap/engine/run_history.h"
#include "sim/observe/run_observer.h"
#include "support/harness.h"

namespace {

// Tests RunHistory from two sides. HistoryCheck follows a scripted run of the program below:
// before each command it looks for unmarked changes, copies the state and records the command, and
// at END it steps back while comparing with the copies. The other two tests call mark_change and
// record themselves, without a program, to reach the byte budget and the depth limit. The tables
// are global, so those two clear them at their end. The loop counts its passes in field 2.1, from
// "0", and leaves when it is no longer below "3".
constexpr const char* kEveryCommand = R"(
        DATADEF
        FIELD   ALPHA, FORMAT_PAD, 4            ; 1.1
        FIELD   NUMERIC, FORMAT_PAD, 5, 0 = "0" ; 1.2
        FIELD   DATE, 0                         ; 1.3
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
        SET     2.1 + "1"
        SET     1.2 = 2.1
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
        IF      2.1 < "3" GOTO top
        END
)";
// The events of one pass, in the order its commands wait: typed digits and ENTER for the keypad
// INPUT, a scan for the scanner INPUT, one ENTER each for INKEY, MENU and WAITKEY, then the host's
// text. A waiting command added to the loop needs its event at the same place here.
constexpr const char* kPassEvents = "type 12\nENTER\nscan 4006381333931\nENTER\nENTER\nENTER\nhost AB\\x02131\\x02\n";

// The whole state a step back puts back, copied byte for byte.
struct State {
  // One flat buffer, so that comparing two states is a single comparison of vectors.
  std::vector<uint8_t> bytes;
  static State now(const Terminal& t) {
    State s;
    const auto take = [&s](const void* from, size_t size) {
      const auto* p = static_cast<const uint8_t*>(from);
      s.bytes.insert(s.bytes.end(), p, p + size);
    };
    // The sizes 1 and 2 are written out and must follow the widths of the variables. What is not
    // taken here is not compared after a step back.
    take(&ResultCode, 1), take(&InputFlags, 1), take(&BarcodeType, 1), take(&DebugMode, 2), take(&EscKeyboard, 2);
    take(ScratchText, sizeof ScratchText), take(&DefinedTables, 2), take(&ProgramImage.settings, sizeof(SettingsBlock));
    take(&t.beeps, sizeof t.beeps), take(&t.scanner_on, 1), take(Tables, sizeof Tables), take(&t.display, sizeof t.display);
    return s;
  }
};

class HistoryCheck : public RunObserver {
 public:
  bool wants_commands() const override { return true; }
  void before_command(uint32_t offset) override {
    const Terminal& t = *installed_terminal;
    // Asked before record, so that it covers the command that has just run. The first command has
    // no history yet and counts as -1, no change.
    const long unmarked = history_ ? history_->unmarked_change() : -1;
    if (!history_) history_ = std::make_unique<RunHistory>(*installed_terminal);
    if (unmarked >= 0 && unmarked_.empty())
      unmarked_ = "byte " + std::to_string(unmarked) + " of the copy, before the command at " + std::to_string(offset);
    // Copied before record and pushed together with the offset, so index i of both vectors is the
    // same command.
    before_.push_back(State::now(t));
    offsets_.push_back(offset);
    history_->record(offset);
    // END is already recorded here, so the steps back cover the commands before it.
    if (ProgramImage.program[offset] == OP_END) step_back_to_the_start(t);
  }
  std::string unmarked_;
  size_t commands_ = 0, stepped_ = 0, mismatched_ = 0;
  std::string first_mismatch_;

 private:
  void step_back_to_the_start(const Terminal& t) {
    commands_ = offsets_.size();
    // The newest entry is END itself, whose state is the present one, so the comparison starts one
    // before it. With 4 commands i takes 2, 1 and 0: three steps, which is why the test expects
    // commands_ - 1.
    for (size_t i = offsets_.size() - 1; i-- > 0 && !history_->empty();) {
      const uint32_t offset = history_->step_back();
      ++stepped_;
      if (offset == offsets_[i] && State::now(t).bytes == before_[i].bytes) continue;
      // Only the first mismatch is described, since one wrong step can spoil those after it.
      if (mismatched_++ == 0) first_mismatch_ = "stepped back to " + std::to_string(offset) + ", expected " +
                                                std::to_string(offsets_[i]) + " and its state";
    }
    pc = offsets_.back();  // END again: the run ends as it would have
  }
  std::unique_ptr<RunHistory> history_;
  std::vector<State> before_;
  std::vector<uint32_t> offsets_;
};

TEST(RunHistory, EveryWriteIsMarkedAndStepsBackToTheStateBeforeEachCommand) {
  Harness h;
  h.write_source(kEveryCommand);
  h.write_file("ART", "");
  std::string script;
  for (int pass = 0; pass < 3; ++pass) script += kPassEvents;
  // END waits for a key as well, after the three passes.
  script += "ENTER\n";
  HistoryCheck check;
  ObserverHub::instance().add(&check);
  const RunResult result = h.run(script);
  // The hub was given the address of a local object, so it is taken out before that object ends.
  ObserverHub::instance().remove(&check);
  EXPECT_EQ(result.code, 0) << result.end_reason;
  EXPECT_EQ(check.unmarked_, "") << "a write the runtime did not mark";
  // Guards against a run that ended early and so compared too little.
  EXPECT_GT(check.commands_, 60u);
  EXPECT_EQ(check.stepped_, check.commands_ - 1);
  EXPECT_EQ(check.mismatched_, 0u) << check.first_mismatch_;
}

// Every command rewrites all the tables: each step holds their whole size.
TEST(RunHistory, TrimsTheOldestStepsPastItsByteBudgetDownToTheKeptDepth) {
  Harness h;
  Terminal terminal(h.identity, Disk(h.disk));
  RunHistory history(terminal);
  // As many steps as whole tables fit the budget, plus the kept depth; the loop runs once more
  // than that, so the budget is passed.
  const size_t steps = RunHistory::kByteBudget / sizeof Tables + RunHistory::kKeptDepth;
  for (size_t i = 0; i <= steps; ++i) {
    // Two alternating letters make every byte differ from the step before.
    std::memset(Tables, i % 2 == 0 ? 'a' : 'b', sizeof Tables);
    mark_change(Tables, sizeof Tables);
    history.record(static_cast<uint32_t>(i % 4096));
  }
  EXPECT_EQ(history.depth(), RunHistory::kKeptDepth);
  EXPECT_GE(history.bytes_held(), RunHistory::kKeptDepth * sizeof Tables);
  // The oldest step kept is the one kKeptDepth commands back.
  for (size_t i = 0; i < RunHistory::kKeptDepth - 1; ++i) history.step_back();
  // The last command recorded was number steps, and the first step back gives steps - 1. After
  // kKeptDepth steps the number is steps - kKeptDepth, with the same remainder as was recorded.
  EXPECT_EQ(history.step_back(), static_cast<uint32_t>((steps - RunHistory::kKeptDepth) % 4096));
  EXPECT_EQ(Tables[0].fields[0].value[0], (steps - RunHistory::kKeptDepth) % 2 == 0 ? 'a' : 'b');
  std::memset(Tables, 0, sizeof Tables);
}

TEST(RunHistory, SmallStepsAreKeptToTheFullDepth) {
  Harness h;
  Terminal terminal(h.identity, Disk(h.disk));
  RunHistory history(terminal);
  for (size_t i = 0; i <= RunHistory::kDepth + 100; ++i) {
    // One changed byte a step keeps the bytes held small, so that the depth limit is what trims
    // the history.
    Tables[0].fields[0].value[0] = static_cast<char>('a' + i % 2);
    mark_change(&Tables[0].fields[0].value[0], 1);
    history.record(static_cast<uint32_t>(i % 4096));
  }
  EXPECT_EQ(history.depth(), RunHistory::kDepth);
  std::memset(Tables, 0, sizeof Tables);
}

}  // namespace
