/*
 * Checks how a typed clock text changes the simulated clock, first through changed_clock alone and
 * then through the prompt that edits the text on the status line. The first test applies offsets
 * and full dates to one still clock and reads the result back with clock_reading. The other two
 * send named keys to a ClockPrompt and look at its outcome, its status and the text it hands out
 * at Enter. Host time is passed in as kHostNow, so no result depends on when the tests run.
 */
#include "sim/window/clock_prompt.h"

#include <gtest/gtest.h>

namespace {

constexpr std::time_t kHostNow = 1700000000;

TEST(ClockPrompt, SetsMovesOrGivesTheClockBack) {
  // The start is a late evening before a leap day, so small steps cross midnight and 29 February:
  // +2d1h goes to 1 March 23:30 and on to 2 March 00:30.
  const ClockSetting still = *parse_clock("2024-02-28T23:30:00");
  struct Case {
    const char* text;
    const char* shows;  // nothing: refused
  };
  const Case cases[] = {
      {"+1h", "2024-02-29T00:30:00"},          {"+1d", "2024-02-29T23:30:00"},
      {"-10m", "2024-02-28T23:20:00"},         {"+30s", "2024-02-28T23:30:30"},
      {"+2d1h", "2024-03-02T00:30:00"},        {"-59d", "2023-12-31T23:30:00"},
      {"+366d", "2025-02-28T23:30:00"},        {"2024-12-31T23:59:59", "2024-12-31T23:59:59"},
      {"+1", nullptr},  {"1h", nullptr},  {"+h", nullptr},  {"+1w", nullptr},  {"+1h-", nullptr},
      {"+9999999999s", nullptr},  {"2023-02-29T00:00:00", nullptr},  {"-999999999d", nullptr},
      {"", nullptr},  {"+40000d", nullptr},  {"1979-12-31T23:59:59", nullptr},  // beyond 1980 to 2099
  };
  for (const Case& c : cases) {
    std::string problem;
    const std::optional<ClockSetting> changed = changed_clock(c.text, still, kHostNow, problem);
    if (c.shows == nullptr) {
      EXPECT_FALSE(changed) << c.text;
      EXPECT_FALSE(problem.empty()) << c.text;
      continue;
    }
    ASSERT_TRUE(changed) << c.text << ": " << problem;
    EXPECT_TRUE(changed->fixed) << c.text;  // a still clock stays still
    // Read 100 host seconds later, a fixed clock must still show the same second; one that ran on
    // would be 100 seconds ahead.
    EXPECT_EQ(format_clock(clock_reading(*changed, kHostNow + 100)), c.shows) << c.text;
  }
  std::string problem;
  EXPECT_TRUE(changed_clock("host", still, kHostNow, problem)->follows_host());
  // The host's clock moved runs on from there.
  const ClockSetting moved = *changed_clock("+1d", ClockSetting{}, kHostNow, problem);
  EXPECT_TRUE(moved.running);
  EXPECT_EQ(moment_seconds(clock_reading(moved, kHostNow + 5)),
            moment_seconds(clock_reading(ClockSetting{}, kHostNow)) + 86400 + 5);
}

TEST(ClockPrompt, EditsOnTheStatusLineAndKeepsABadTextForCorrection) {
  ClockPrompt prompt;
  const ClockSetting host;
  std::string change;
  prompt.open();
  for (const char* k : {"+", "1", "x", "Backspace", "d"})
    EXPECT_EQ(prompt.key(k, host, kHostNow, change), ClockPrompt::Outcome::Editing);
  EXPECT_EQ(prompt.status().text, "Clock: +1d");
  // The label "Clock: " takes seven columns and the text +1d three, so the cursor stands right
  // behind the text.
  EXPECT_EQ(prompt.status().cursor_column, 10);
  EXPECT_EQ(prompt.key("Enter", host, kHostNow, change), ClockPrompt::Outcome::Changed);
  EXPECT_EQ(change, "+1d");
  EXPECT_FALSE(prompt.is_open());

  prompt.open();
  // Letters are accepted while typing; the text is judged at Enter, where it is refused and the
  // prompt stays open with an alert.
  for (const char* k : {"s", "o", "o", "n", "Enter"}) prompt.key(k, host, kHostNow, change);
  EXPECT_TRUE(prompt.is_open());
  EXPECT_TRUE(prompt.status().alert);
  EXPECT_EQ(prompt.key("Esc", host, kHostNow, change), ClockPrompt::Outcome::Cancelled);
}

// A clock text has no blanks: Space is no key of this prompt, as the scan prompt's blank is of its own.
TEST(ClockPrompt, SpaceTypesNothing) {
  ClockPrompt prompt;
  const ClockSetting host;
  std::string change;
  prompt.open();
  for (const char* k : {"+", "1", "Space", "d", "Space"}) prompt.key(k, host, kHostNow, change);
  EXPECT_EQ(prompt.status().text, "Clock: +1d");
  EXPECT_EQ(prompt.key("Enter", host, kHostNow, change), ClockPrompt::Outcome::Changed);
  EXPECT_EQ(change, "+1d");
}

}  // namespace
