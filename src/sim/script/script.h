#pragma once
// The timeline of a headless run: one event per line (a key, typed text, a
// scan, bytes from the host, a new clock, an expectation), consumed strictly
// in order.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sim/script/expectation.h"

// A script of many keys is many events: an expectation, far larger than a
// key, is held apart, so that a key or a scan takes 56 bytes.
struct ScriptEvent {
  // Key, Scan and Host are input the runtime takes; Clock and Expect are
  // handled by the front end where they stand.
  enum class Kind : uint8_t { Key, Scan, Host, Clock, Expect };
  std::string text;  // scan code, host bytes, or the clock as YYYY-MM-DDTHH:MM:SS
  std::shared_ptr<Expectation> expect;  // Expect only
  int line = 0;      // line of the script, for messages
  Kind kind = Kind::Key;
  uint8_t key = 0;
  uint8_t symbology = 0;
  bool is_input() const { return kind == Kind::Key || kind == Kind::Scan || kind == Kind::Host; }
};

struct ScriptError {
  int line = 0;
  std::string message;
};

// The longest script line read; the rest of a longer one is dropped.
constexpr size_t kMaxScriptLine = 65536;

// Parses a script; base_directory resolves the paths of host-file lines. A
// byte-order mark at the start is skipped; lines cut at kMaxScriptLine are
// noted in warnings.
std::optional<std::vector<ScriptEvent>> parse_script(const std::string& text, ScriptError& error,
                                                     const std::string& base_directory = ".",
                                                     std::vector<ScriptError>* warnings = nullptr);
// The script line that stands for one event (the form --record writes).
std::string script_line(const ScriptEvent& event);
// The same line appended to out, which keeps its room from line to line.
void append_script_line(const ScriptEvent& event, std::string& out);
// What follows "scan" on a script line ("4006381333931 18") into a scan
// event; false, with message set, if it is no scan.
bool parse_scan(std::string_view rest, ScriptEvent& event, std::string& message);
// Escapes bytes as script lines write them (\\, \r, \n, \t, \xHH), onto out.
void append_escaped(std::string_view bytes, std::string& out);
// Decodes \xHH, \r, \n, \t, \\ and \" in text; false on a malformed escape.
bool decode_escapes(std::string_view text, std::string& bytes);
