/*
 * Turns host key names into actions for the terminal or its front end. A KeyMap holds an ordered
 * list of bindings, and bind keeps it to one entry for a host key. The defaults and the lines of a
 * key map file pass through the same parse_key_action, so both write actions alike. load works on
 * a copy and replaces the map once the whole text has passed; load_key_map_file adds reading the
 * file and printing warnings. For lookups, action_of tries the bindings before it lets a printable
 * character type itself, and keys_for searches the other way, by action.
 */
#include "sim/window/key_map.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

#include "sim/input_file.h"
#include "sim/script/script.h"

namespace {

struct DefaultBinding {
  const char* host_key;
  const char* action;
};
// Function keys have Alt-digit twins for terminals that keep F1..F4 to
// themselves; Esc is F4 as on keyboards that label it so.
constexpr DefaultBinding kDefaultBindings[] = {
    {"Enter", "ENTER"},    {"Backspace", "CLR"}, {"Delete", "CLR"},
    {"F1", "F1"},          {"M-1", "F1"},        {"F2", "F2"},       {"M-2", "F2"},
    {"F3", "F3"},          {"M-3", "F3"},        {"F4", "F4"},       {"Esc", "F4"},   {"M-4", "F4"},
    {"Up", "UP"},          {"Down", "DOWN"},     {"Right", "NEXT"},  {"PgDn", "NEXT"},
    {"Left", "PREV"},      {"PgUp", "PREV"},     {"F9", "DEBUG"},    {"C-d", "DEBUG"},
    {"F5", "scan"},        {"C-s", "scan"},      {"C-q", "quit"},    {"C-x", "quit"},
    {"C-c", "quit"},       {"C-l", "redraw"},    {"F6", "clock"},    {"C-t", "clock"},
    {"?", "help"},
};

// The names that is_host_key_name takes as they stand; single characters, C-, M- and F names are
// checked by pattern instead.
constexpr const char* kNamedHostKeys[] = {
    "Enter", "Backspace", "Tab", "Esc",  "Space", "Up",  "Down",   "Left",
    "Right", "PgUp",      "PgDn", "Home", "End",  "Insert", "Delete",
};

struct ActionWord {
  const char* word;
  KeyAction::Kind kind;
};
// "none" is a real binding: a printable key bound to it does nothing, whereas one without a
// binding types itself.
constexpr ActionWord kActionWords[] = {
    {"scan", KeyAction::Kind::Scan},
    {"quit", KeyAction::Kind::Quit},
    {"redraw", KeyAction::Kind::Redraw},
    {"clock", KeyAction::Kind::Clock},
    {"help", KeyAction::Kind::Help},
    {"none", KeyAction::Kind::None},
};

// Leaves out the blank, which goes by the name "Space", and bytes from 0x80 up, whether char is
// signed or not.
bool printable(char c) { return c > 0x20 && c < 0x7F; }

// A comment starts at a '#' that opens the line or follows a blank, so "M-#"
// stays a key (and '#' alone cannot be rebound).
std::string without_comment(const std::string& line) {
  // "M-# ENTER # note" is cut at the second '#', since the first follows a '-'.
  for (size_t i = 0; i < line.size(); ++i)
    if (line[i] == '#' && (i == 0 || line[i - 1] == ' ' || line[i - 1] == '\t')) return line.substr(0, i);
  return line;
}

std::string trim(const std::string& s) {
  size_t a = 0, b = s.size();
  while (a < b && std::isspace(static_cast<unsigned char>(s[a]))) ++a;
  while (b > a && std::isspace(static_cast<unsigned char>(s[b - 1]))) --b;
  return s.substr(a, b - a);
}

}  // namespace

// Front-end words are tried first; other text goes to the script parser.
std::optional<KeyAction> parse_key_action(const std::string& text) {
  for (const ActionWord& w : kActionWords)
    if (text == w.word) return KeyAction{w.kind, 0};
  // A terminal key is whatever one script line of one key names.
  ScriptError error;
  const auto events = parse_script(text, error);
  // Text that parses as several events, or as an event other than a key, is no action.
  if (!events || events->size() != 1 || (*events)[0].kind != ScriptEvent::Kind::Key) return std::nullopt;
  return KeyAction{KeyAction::Kind::Key, (*events)[0].key};
}

// The one-character test comes before the F pattern, so "F" alone is the letter.
bool is_host_key_name(const std::string& name) {
  for (const char* n : kNamedHostKeys)
    if (name == n) return true;
  if (name.size() == 1) return printable(name[0]);
  if (name.size() == 3 && name[0] == 'C' && name[1] == '-') return name[2] >= 'a' && name[2] <= 'z';
  if (name.size() == 3 && name[0] == 'M' && name[1] == '-') return printable(name[2]);
  if (name.size() >= 2 && name.size() <= 3 && name[0] == 'F' && name[1] != '0') {
    const int n = std::atoi(name.c_str() + 1);
    // Turning the number back into text rejects trailing characters: "F1x" reads as 1, but "1" is
    // not "1x".
    return n >= 1 && n <= 12 && std::to_string(n) == name.substr(1);
  }
  return false;
}

KeyMap::KeyMap() {
  // The parsed action is used without a check, so each action in the default table must be one
  // that parse_key_action accepts.
  for (const DefaultBinding& b : kDefaultBindings) bind(b.host_key, *parse_key_action(b.action));
}

// A rebound key keeps its place in the list, and so its place in what keys_for returns; a new key
// goes to the end.
void KeyMap::bind(const std::string& host_key, KeyAction action) {
  for (auto& binding : bindings_) {
    if (binding.first == host_key) {
      binding.second = action;
      return;
    }
  }
  bindings_.emplace_back(host_key, action);
}

// A bound key returns its binding even when that is None. Unbound names such as "Tab" end at the
// empty action.
KeyAction KeyMap::action_of(const std::string& host_key) const {
  for (const auto& binding : bindings_)
    if (binding.first == host_key) return binding.second;
  if (host_key == "Space") return KeyAction{KeyAction::Kind::Key, ' '};
  if (host_key.size() == 1 && printable(host_key[0]))
    return KeyAction{KeyAction::Kind::Key, static_cast<uint8_t>(host_key[0])};
  return KeyAction{};
}

// Kind and code must both match; with the defaults, the scan action gives "F5", then "C-s".
std::vector<std::string> KeyMap::keys_for(KeyAction action) const {
  std::vector<std::string> keys;
  for (const auto& binding : bindings_)
    if (binding.second == action) keys.push_back(binding.first);
  return keys;
}

bool KeyMap::load(const std::string& text, std::string& error, std::vector<std::string>* warnings) {
  // Lines are applied to this copy, so an error return leaves the map untouched.
  KeyMap staged = *this;
  // Kept apart from the bindings because a file may rebind a default, but not bind the same key
  // twice itself.
  std::vector<std::pair<std::string, int>> bound;  // host keys of this file, with their lines
  int number = 0;
  for (size_t at = 0; at < text.size();) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    // Blank and comment lines count too, so the number matches what an editor shows.
    ++number;
    const std::string where = "line " + std::to_string(number) + ": ";
    if (end - at > kMaxKeyMapLine && warnings != nullptr)
      warnings->push_back(where + "longer than " + std::to_string(kMaxKeyMapLine) + " bytes: the rest is dropped");
    // The cut is made before the comment is removed, so a long comment also draws the warning.
    const std::string raw = text.substr(at, std::min(end - at, kMaxKeyMapLine));
    at = end + 1;
    const std::string line = trim(without_comment(raw));
    if (line.empty()) continue;
    const size_t blank = line.find_first_of(" \t");
    const std::string host_key = line.substr(0, blank);
    // Everything after the first blank is the action, so "F7  type A" gives "F7" and "type A".
    const std::string word = blank == std::string::npos ? "" : trim(line.substr(blank));
    if (!is_host_key_name(host_key)) return error = where + "unknown host key '" + host_key + "'", false;
    const std::optional<KeyAction> action = parse_key_action(word);
    if (!action) return error = where + "unknown action '" + word + "'", false;
    // Two bindings of one key in a file: one of them is a mistake.
    for (const auto& [key, line_number] : bound) {
      if (key == host_key)
        return error = where + host_key + " is bound already on line " + std::to_string(line_number), false;
    }
    bound.emplace_back(host_key, number);
    staged.bind(host_key, *action);
  }
  *this = std::move(staged);
  return true;
}

bool load_key_map_file(const std::string& path, KeyMap& keys, std::string& error) {
  // No path means no file to apply, which counts as success.
  if (path.empty()) return true;
  const std::optional<std::string> text = read_input(path, command_line::kKeyMapCap, "key map", error);
  if (!text) return false;
  std::vector<std::string> warnings;
  if (!keys.load(*text, error, &warnings)) return error = path + ": " + error, false;
  for (const std::string& w : warnings) std::fprintf(stderr, "dcterm: warning: %s: %s\n", path.c_str(), w.c_str());
  return true;
}
