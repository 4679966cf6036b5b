/*
 * Checks the table that turns names of host keys into terminal keys or window actions. The tests
 * look up the defaults, lay a key file over them, and read the table backwards through keys_for
 * and key_legend, which the window uses to tell the operator what to press. One test ties the
 * table to the script parser, whose hints for wrong key names must agree with it. Loading is all
 * or nothing: a bad line leaves the defaults as they were.
 */
#include <gtest/gtest.h>

#include "sim/window/window.h"
#include "sim/window/key_map.h"
#include "sim/script/script.h"

namespace {

// The two helpers build expected actions; act() sets code 0, which the lookups of actions that are
// no key must return as well.
KeyAction key(uint8_t code) { return KeyAction{KeyAction::Kind::Key, code}; }
KeyAction act(KeyAction::Kind kind) { return KeyAction{kind, 0}; }

TEST(KeyMap, DefaultsCoverEveryTerminalKeyWithAlternates) {
  const KeyMap keys;
  const std::pair<const char*, KeyAction> cases[] = {
      {"Enter", key(0x0D)},     {"Backspace", key(0x08)}, {"F1", key(0x86)},  {"M-1", key(0x86)},
      {"M-3", key(0x88)},       {"F4", key(0x89)},        {"Esc", key(0x89)}, {"M-4", key(0x89)},
      {"Up", key(0x11)},        {"Down", key(0x10)},      {"Right", key(0x12)}, {"PgDn", key(0x12)},
      {"Left", key(0x13)},      {"PgUp", key(0x13)},      {"F9", key(0x8D)},  {"C-d", key(0x8D)},
      {"F5", act(KeyAction::Kind::Scan)},   {"C-s", act(KeyAction::Kind::Scan)},
      {"C-q", act(KeyAction::Kind::Quit)},  {"C-x", act(KeyAction::Kind::Quit)},
      {"C-l", act(KeyAction::Kind::Redraw)},
      {"F6", act(KeyAction::Kind::Clock)},  {"C-t", act(KeyAction::Kind::Clock)},
      {"?", act(KeyAction::Kind::Help)},
      // Printable characters type themselves; other keys do nothing.
      {"7", key('7')},          {"a", key('a')},          {"Space", key(' ')}, {"#", key('#')},
      {"Tab", act(KeyAction::Kind::None)},  {"F12", act(KeyAction::Kind::None)},
      {"C-b", act(KeyAction::Kind::None)},
  };
  for (const auto& [name, action] : cases) {
    const KeyAction got = keys.action_of(name);
    EXPECT_EQ(got.kind, action.kind) << name;
    EXPECT_EQ(got.code, action.code) << name;
  }
}

// A script that names a key of the PC keyboard is pointed to the terminal
// key the window binds it to: the two tables are kept in step here.
TEST(KeyMap, AScriptNamingAWindowKeyIsToldTheTerminalKeyItStandsFor) {
  const KeyMap keys;
  for (const char* host_key : {"Right", "PgDn", "Left", "PgUp", "Esc", "Backspace", "Delete"}) {
    std::string word = host_key;
    // toupper is defined for unsigned char values and EOF only, hence the inner cast before the
    // call.
    for (char& c : word) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    ScriptError error;
    ASSERT_FALSE(parse_script(word, error)) << word;
    const size_t from = error.message.find("(did you mean ");
    ASSERT_NE(from, std::string::npos) << error.message;
    // Cuts the suggested word out of the message: 14 is the length of "(did you mean ", and 16
    // adds the two characters that close the message. A change to the wording of the hint has to
    // be followed here.
    const std::string meant = error.message.substr(from + 14, error.message.size() - from - 16);
    const auto events = parse_script(meant, error);
    ASSERT_TRUE(events && events->size() == 1) << meant;
    // The suggestion is parsed as a script of its own, and its key code must equal what the window
    // sends for the same host key.
    EXPECT_EQ(keys.action_of(host_key), key((*events)[0].key)) << host_key << " -> " << meant;
  }
}

TEST(KeyMap, FileRebindsOverTheDefaults) {
  KeyMap keys;
  std::string error;
  // Blanks or a tab part the key from its action, and a # after a blank starts a comment, while
  // the # in M-# belongs to the key name. The left F12 is a host key; the F1 beside it is the
  // terminal key with code 0x86.
  ASSERT_TRUE(keys.load("# my keys\n\nF12   F1\nx none   # no x\nM-#\tkey 0x84\nEsc quit\nq type Q\n", error))
      << error;
  EXPECT_EQ(keys.action_of("F12"), key(0x86));
  EXPECT_EQ(keys.action_of("x"), act(KeyAction::Kind::None));
  EXPECT_EQ(keys.action_of("M-#"), key(0x84));
  EXPECT_EQ(keys.action_of("Esc"), act(KeyAction::Kind::Quit));
  EXPECT_EQ(keys.action_of("q"), key('Q'));
  EXPECT_EQ(keys.action_of("F1"), key(0x86));
  // Binding F12 adds a host key behind the default ones and takes none away.
  EXPECT_EQ(keys.keys_for(key(0x86)), (std::vector<std::string>{"F1", "M-1", "F12"}));
  // Esc now quits, so it is gone from the keys of the terminal's F4.
  EXPECT_EQ(keys.keys_for(key(0x89)), (std::vector<std::string>{"F4", "M-4"}));
}

TEST(KeyMap, BadLineIsNamedAndNothingIsApplied) {
  const std::pair<const char*, const char*> cases[] = {
      {"F12 F1\nUp BOGUS\n", "line 2: unknown action 'BOGUS'"},
      {"Hyper-x F1\n", "line 1: unknown host key 'Hyper-x'"},
      {"F13 F1\n", "line 1: unknown host key 'F13'"},
      {"C-1 F1\n", "line 1: unknown host key 'C-1'"},
      {"F1\n", "line 1: unknown action ''"},
      {"a type ab\n", "line 1: unknown action 'type ab'"},
      {"a scan 123\n", "line 1: unknown action 'scan 123'"},
      {"F12 F1\n# again\nF12 F2\n", "line 3: F12 is bound already on line 1"},
      {"a key 015x\n", "line 1: unknown action 'key 015x'"},
  };
  for (const auto& [text, message] : cases) {
    KeyMap keys;
    std::string error;
    EXPECT_FALSE(keys.load(text, error)) << text;
    EXPECT_EQ(error, message);
    EXPECT_EQ(keys.action_of("F12"), act(KeyAction::Kind::None)) << text;
  }
}

TEST(KeyMap, AnOverLongLineIsCutWithAWarning) {
  KeyMap keys;
  std::string error;
  std::vector<std::string> warnings;
  // The action is cut to "F1" followed by blanks, so the line still binds.
  const std::string text = "F12 F1" + std::string(kMaxKeyMapLine, ' ') + "garbage\nF11 F2\n";
  // The first six bytes are "F12 F1" and 250 blanks fill the line up to the limit of 256, so
  // garbage lies wholly in the part that is dropped.
  ASSERT_TRUE(keys.load(text, error, &warnings)) << error;
  EXPECT_EQ(keys.action_of("F12"), keys.action_of("F1"));
  // The rest of the long line is skipped up to its line end, so the next line is read from its
  // start.
  EXPECT_NE(keys.action_of("F11"), act(KeyAction::Kind::None));
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(warnings[0], "line 1: longer than 256 bytes: the rest is dropped");
}

TEST(KeyMap, LegendListsTheHostKeysOfEachTerminalKey) {
  KeyMap keys;
  std::string error;
  // DEBUG loses both default keys and gets F10, so the legend must list the current bindings and
  // not the defaults.
  ASSERT_TRUE(keys.load("F10 DEBUG\nF9 none\nC-d none\n", error));
  const std::vector<LegendLine> legend = key_legend(keys);
  ASSERT_GE(legend.size(), 12u);
  EXPECT_EQ(legend[0].label, "ENTER");
  EXPECT_EQ(legend[0].keys, "Enter");
  EXPECT_EQ(legend[2].label, "F1");
  EXPECT_EQ(legend[2].keys, "F1 M-1");
  // Found by label because its place in the legend is not what is tested.
  const auto debug = std::find_if(legend.begin(), legend.end(), [](const LegendLine& l) { return l.label == "DEBUG"; });
  ASSERT_NE(debug, legend.end());
  EXPECT_EQ(debug->keys, "F10");
}

}  // namespace
