/*
 * Checks how script text becomes events and how events become text again. Most tests hand a text
 * to parse_script and look at the events it returns or, when it returns none, at the line and
 * message left in ScriptError. One writes the events with script_line and parses them a second
 * time. The clock test also runs a program through Harness, so that the effect of the events shows
 * in the file it stores.
 */
#include <gtest/gtest.h>

#include "sim/script/script.h"
#include "support/harness.h"

namespace {

TEST(Script, ParsesEveryEventKind) {
  ScriptError error;
  const auto events = parse_script(
      "# comment\n\nENTER\nkey 0x84\nkey 65\ntype ab\nscan 4006381333931 18\nscan X\\x20Y\n"
      "host A\\r\\n\\x02\\\\\nF4\n",
      error);
  ASSERT_TRUE(events) << error.message;
  ASSERT_EQ(events->size(), 9u);
  EXPECT_EQ((*events)[0].key, 0x0D);
  EXPECT_EQ((*events)[1].key, 0x84);
  EXPECT_EQ((*events)[2].key, 65);
  EXPECT_EQ((*events)[3].key, 'a');
  EXPECT_EQ((*events)[4].key, 'b');
  EXPECT_EQ((*events)[5].kind, ScriptEvent::Kind::Scan);
  EXPECT_EQ((*events)[5].text, "4006381333931");
  EXPECT_EQ((*events)[5].symbology, 18);
  EXPECT_EQ((*events)[6].text, "X Y");
  EXPECT_EQ((*events)[7].text, std::string("A\r\n\x02\\"));
  EXPECT_EQ((*events)[8].line, 10);
}

TEST(Script, MalformedLinesNameTheirLine) {
  const std::pair<const char*, int> cases[] = {
      {"ENTER\nPRESS\n", 2}, {"key 256", 1}, {"key", 1}, {"scan", 1},
      {"scan 123 x", 1},     {"host \\q", 1}, {"\n\ntype", 3}, {"ENTER x", 1},
      {"key 0x", 1},         {"key -1", 1},   {"key +5", 1},   {"key 1 2", 1},
      {"key 0x1g", 1},       {"key 1e1", 1},  {"scan 1 0x", 1},
      {"\nhost-file .", 2},  // a directory is no file of bytes
      {"\xEF\xBB\xBF" "PRESS", 1},
  };
  for (auto [text, line] : cases) {
    ScriptError error;
    EXPECT_FALSE(parse_script(text, error)) << text;
    EXPECT_EQ(error.line, line) << text;
  }
}

// The suggestion ignores case, allows for small slips such as swapped letters, and knows other
// names for a key. PRESS is close to nothing, so its message ends without a guess. A known word
// with something wrong after it gets a message about its use instead.
TEST(Script, AWordThatIsNoEventSuggestsTheOneMeant) {
  const std::pair<const char*, const char*> cases[] = {
      {"RIGHT", "unknown event 'RIGHT' (did you mean NEXT?)"},  // the window's key for NEXT
      {"pgup", "unknown event 'pgup' (did you mean PREV?)"},
      {"Esc", "unknown event 'Esc' (did you mean F4?)"},
      {"ENTR", "unknown event 'ENTR' (did you mean ENTER?)"},
      {"enter", "unknown event 'enter' (did you mean ENTER?)"},
      {"tpye abc", "unknown event 'tpye' (did you mean type?)"},
      {"expect-rwo 1 x", "unknown expectation 'expect-rwo' (did you mean expect-row?)"},
      {"expect-beep 1", "unknown expectation 'expect-beep' (did you mean expect-beeps?)"},
      {"PRESS", "unknown event 'PRESS'"},
      {"ENTER 5", "ENTER takes nothing after it: one key a line"},
  };
  for (const auto& [line, message] : cases) {
    ScriptError error;
    EXPECT_FALSE(parse_script(line, error)) << line;
    EXPECT_EQ(error.message, message);
  }
}

// A leading zero changes nothing: 015 is 15, where an octal reading would give 13, and 08 is a
// valid 8, where an octal reading would stop at the 8.
TEST(Script, KeyCodesAreDecimalOrHexNeverOctal) {
  const std::pair<const char*, int> cases[] = {
      {"key 015", 15}, {"key 13", 13}, {"key 0x0d", 13}, {"key 0X1F", 31}, {"key 08", 8}, {"key 255", 255}, {"key 0", 0},
  };
  for (auto [text, code] : cases) {
    ScriptError error;
    const auto events = parse_script(text, error);
    ASSERT_TRUE(events) << text << ": " << error.message;
    EXPECT_EQ((*events)[0].key, code) << text;
  }
}

TEST(Script, AByteOrderMarkAtTheStartIsSkipped) {
  ScriptError error;
  // The literal is split because the E of ENTER is a hex digit and would otherwise be taken into
  // the escape before it.
  const auto events = parse_script("\xEF\xBB\xBF" "ENTER\nF4\n", error);
  ASSERT_TRUE(events) << error.message;
  ASSERT_EQ(events->size(), 2u);
  EXPECT_EQ((*events)[0].key, 0x0D);
}

TEST(Script, AnOverLongLineIsCutWithAWarning) {
  ScriptError error;
  std::vector<ScriptError> warnings;
  const std::string text = "ENTER\ntype " + std::string(10 * 1000 * 1000, 'a') + "\nF4\n";
  const auto events = parse_script(text, error, ".", &warnings);
  ASSERT_TRUE(events) << error.message;
  // "type " and kMaxScriptLine - 5 keys of the line, then the next line as usual.
  ASSERT_EQ(events->size(), 1 + (kMaxScriptLine - 5) + 1);
  EXPECT_EQ(events->back().key, 0x89);
  EXPECT_EQ(events->back().line, 3);
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(warnings[0].line, 2);
  EXPECT_NE(warnings[0].message.find("65536"), std::string::npos) << warnings[0].message;
}

TEST(Script, RecordedLinesParseBackToTheSameEvents) {
  ScriptError error;
  const auto events = parse_script("ENTER\nkey 0x84\ntype a\\\\\nscan 12\\x20\\x02 3\nhost \\x00\\xff\n", error);
  ASSERT_TRUE(events);
  std::string text;
  // Events are compared, not texts, because the written form may differ from the original: one
  // type line becomes several key events, and each is written on a line of its own. The NUL in the
  // host bytes has to come through as well.
  for (const ScriptEvent& e : *events) text += script_line(e) + "\n";
  const auto again = parse_script(text, error);
  ASSERT_TRUE(again) << text;
  ASSERT_EQ(again->size(), events->size());
  for (size_t i = 0; i < events->size(); ++i) {
    EXPECT_EQ((*again)[i].key, (*events)[i].key);
    EXPECT_EQ((*again)[i].text, (*events)[i].text);
    EXPECT_EQ((*again)[i].symbology, (*events)[i].symbology);
  }
}

// Each capture is dated by the clock of the timeline at the moment it is taken.
TEST(Script, ClockEventsSetTheClockFromWhereTheyStand) {
  Harness h;
  h.write_source(
      "DATADEF\nFIELD ALPHA, 0, 1\nFIELD DATE, DATE_SHORT_YEAR|DATE_NO_SEPARATOR\n"
      "next: INPUT 0, 1, KEYPAD, 1.1, [KEY_F4]\nIF RESULT == KEY_F4 GOTO done\n"
      "PUTDATA 1\nSTOREDATA 1\nGOTO next\ndone: END\n");
  // The first capture is stored under the first clock line, as 1 and 070324. The second clock line
  // comes after that ENTER and before the next one, so the second capture is stored as 2 and
  // 311225.
  const RunResult r = h.run("clock 2024-03-07T14:05:09\ntype 1\nENTER\nclock 2025-12-31T23:59:00\ntype 2\nENTER\nF4\nENTER\n");
  EXPECT_EQ(r.code, 0) << r.end_reason;
  EXPECT_EQ(h.read_file("DATA"), "1070324\r\n2311225\r\n");
  ScriptError error;
  const auto events = parse_script("clock 2024-03-07T14:05:09\n", error);
  ASSERT_TRUE(events);
  EXPECT_EQ(script_line((*events)[0]), "clock 2024-03-07T14:05:09");
  // A date without a time is refused.
  EXPECT_FALSE(parse_script("clock 2024-03-07\n", error));
}

}  // namespace
