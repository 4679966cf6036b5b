#pragma once
// The key map of the interactive terminal: which key of the host keyboard
// stands for which key of the terminal, or for an action of the front end
// (the scan prompt, the clock prompt, the key table, switching the terminal
// off, redrawing the window).
//
// Host keys go by name: "Enter", "Backspace", "Tab", "Esc", "Space", "Up",
// "Down", "Left", "Right", "PgUp", "PgDn", "Home", "End", "Insert", "Delete",
// "F1".."F12", "C-a".."C-z" (Ctrl), "M-x" (Alt with a printable character x)
// and any printable character itself ("a", "7", "#"). A printable character
// that nothing binds types itself.
//
// A key map file rebinds keys over the defaults, one binding a line:
//     HOSTKEY ACTION        # comment
// where ACTION is a terminal key as scripts write it (ENTER, CLR, F1..F4,
// DEBUG, UP, DOWN, NEXT, PREV, "key N", "type C"), or scan, clock, help,
// quit, redraw or none. A '#' at the start of a line or after a blank opens a comment.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

struct KeyAction {
  enum class Kind : uint8_t { None, Key, Scan, Quit, Redraw, Clock, Help };
  Kind kind = Kind::None;
  uint8_t code = 0;  // the terminal's key code, for Kind::Key
  bool operator==(const KeyAction&) const = default;
};

// The longest key map line read; the rest of a longer one is dropped.
constexpr size_t kMaxKeyMapLine = 256;

class KeyMap {
 public:
  KeyMap();  // the default bindings

  // Applies the lines of a key map file over the current bindings. On a bad
  // line (or a host key bound twice) nothing is applied and error says
  // "line N: why"; lines cut at kMaxKeyMapLine are noted in warnings.
  bool load(const std::string& text, std::string& error, std::vector<std::string>* warnings = nullptr);
  void bind(const std::string& host_key, KeyAction action);
  KeyAction action_of(const std::string& host_key) const;
  // The host keys bound to an action, in binding order (for the legend).
  std::vector<std::string> keys_for(KeyAction action) const;

 private:
  std::vector<std::pair<std::string, KeyAction>> bindings_;
};

// An ACTION word of a key map file.
std::optional<KeyAction> parse_key_action(const std::string& text);
bool is_host_key_name(const std::string& name);
// Applies the key map file at path (none when empty) over keys; false, with
// error naming the file, when it cannot be read or has a bad line. Warnings
// go to stderr.
bool load_key_map_file(const std::string& path, KeyMap& keys, std::string& error);
