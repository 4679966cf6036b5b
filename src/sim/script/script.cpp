/*
 * Turns script text into a list of events and events back into script lines. parse_script walks
 * the text line by line, keeps the line number and hands each line that is neither blank nor a
 * comment to parse_line, which appends the events; lines that begin with expect- go on to
 * parse_expectation, and the rows below an expect-screen to read_screen_rows. The first bad line
 * ends the parse with its number and a message. append_script_line goes the other way, and
 * append_escaped writes only escapes that decode_escapes reads, so scan and host texts survive the
 * round trip.
 */
#include "sim/script/script.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>

#include "command_line/named_input.h"
#include "language/name_suggestion.h"
#include "platform/terminal.h"
#include "sim/key_names.h"

namespace {

// Keys of the PC keyboard that the window binds to terminal keys by default
// (docs/window.md), for the hint when a script names one.
struct PcKey {
  const char* name;
  const char* key;
};
constexpr PcKey kPcKeys[] = {
    {"RIGHT", "NEXT"}, {"PGDN", "NEXT"}, {"LEFT", "PREV"},     {"PGUP", "PREV"},
    {"ESC", "F4"},     {"BACKSPACE", "CLR"}, {"DELETE", "CLR"},
};

// Read for the hint alone; parse_line compares the words itself, so a new event belongs in both.
constexpr const char* kEventWords[] = {"key", "type", "scan", "host", "host-file", "clock"};

bool same_folded(std::string_view a, std::string_view b) {
  // Sizes are compared first because this form of std::equal reads as many characters of b as a
  // has.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::toupper(static_cast<unsigned char>(x)) == std::toupper(static_cast<unsigned char>(y));
         });
}

// " (did you mean NEXT?)" for a word that is no event: a PC key, or a near miss.
std::string suggestion(const std::string& word) {
  // PC keys go before near misses: pgdn gives NEXT, however close its spelling is to another word.
  for (const PcKey& k : kPcKeys)
    if (same_folded(word, k.name)) return std::string(" (did you mean ") + k.key + "?)";
  std::vector<std::string> words = script_key_names();
  words.insert(words.end(), std::begin(kEventWords), std::end(kEventWords));
  return language::did_you_mean(word, words);
}

std::string_view trimmed(std::string_view s) {
  // The result is a view into s and lives no longer than the text behind it; trim makes a copy.
  size_t a = 0, b = s.size();
  while (a < b && std::isspace(static_cast<unsigned char>(s[a]))) ++a;
  while (b > a && std::isspace(static_cast<unsigned char>(s[b - 1]))) --b;
  return s.substr(a, b - a);
}

std::string trim(const std::string& s) { return std::string(trimmed(s)); }

// A decimal number or 0x hex, as the README documents: "015" is fifteen.
std::optional<long> parse_number(std::string_view text) {
  const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
  const std::string_view digits = hex ? text.substr(2) : text;
  // Eight digits at most, so ffffffff and 99999999 both fit a 64-bit long and the result of
  // from_chars needs no check. A bare 0x is too short to count as hex and fails below at the x.
  if (digits.empty() || digits.size() > 8) return std::nullopt;
  for (char c : digits) {
    if (!(hex ? std::isxdigit(static_cast<unsigned char>(c)) : std::isdigit(static_cast<unsigned char>(c))))
      return std::nullopt;
  }
  long value = 0;
  std::from_chars(digits.data(), digits.data() + digits.size(), value, hex ? 16 : 10);
  return value;
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// One line of the script, after comments and blanks are gone.
bool parse_line(const std::string& line, int number, const std::string& base,
                std::vector<ScriptEvent>& events, std::string& message) {
  const size_t space = line.find_first_of(" \t");
  const std::string word = line.substr(0, space);
  const std::string rest = space == std::string::npos ? "" : trim(line.substr(space));
  ScriptEvent event;
  event.line = number;
  // Key names come first, but only when they stand alone; one with more after it passes on to the
  // message near the end. An event is a Key by default, so the key and type branches do not set
  // the kind either.
  if (const std::optional<uint8_t> code = key_code_named(word); code && rest.empty()) {
    event.key = *code;
    events.push_back(event);
    return true;
  }
  if (word == "key") {
    const std::optional<long> code = parse_number(rest);
    if (!code || *code > 255) return message = "key needs a code from 0 to 255", false;
    event.key = static_cast<uint8_t>(*code);
    events.push_back(event);
    return true;
  }
  if (word == "type") {
    std::string bytes;
    if (rest.empty() || !decode_escapes(rest, bytes)) return message = "type needs a text", false;
    // One event a byte, all with the same line number: type AB\s becomes 0x41, 0x42 and 0x20. The
    // blank needs its escape there, since trim has cut the end of the line.
    for (unsigned char c : bytes) {
      event.key = c;
      events.push_back(event);
    }
    return true;
  }
  if (word == "scan") {
    if (!parse_scan(rest, event, message)) return false;
    events.push_back(event);
    return true;
  }
  if (word == "host") {
    event.kind = ScriptEvent::Kind::Host;
    if (rest.empty() || !decode_escapes(rest, event.text)) return message = "host needs a text", false;
    events.push_back(event);
    return true;
  }
  if (word == "host-file") {
    event.kind = ScriptEvent::Kind::Host;
    if (rest.empty()) return message = "host-file needs a file", false;
    const std::string path = rest[0] == '/' ? rest : base + "/" + rest;
    std::string why;
    std::optional<std::string> bytes = command_line::read_named_input(path, command_line::kHostFileCap, why);
    if (!bytes) return message = "cannot read host-file " + rest + ": " + why, false;
    event.text = std::move(*bytes);
    events.push_back(std::move(event));
    return true;
  }
  if (word == "clock") {
    event.kind = ScriptEvent::Kind::Clock;
    event.text = rest;
    if (!parse_clock(rest)) return message = "clock needs YYYY-MM-DDTHH:MM:SS", false;
    events.push_back(event);
    return true;
  }
  if (word.rfind("expect-", 0) == 0) {
    event.kind = ScriptEvent::Kind::Expect;
    event.expect = std::make_shared<Expectation>();
    if (!parse_expectation(word, rest, base, *event.expect, message)) return false;
    events.push_back(event);
    return true;
  }
  if (key_code_named(word)) return message = word + " takes nothing after it: one key a line", false;
  message = "unknown event '" + word + "'" + suggestion(word);
  return false;
}

// The framed rows after expect-screen, from text at `at` on: eight, or none
// (a block for --update to fill in). Moves at and number past them.
bool read_screen_rows(const std::string& text, size_t& at, int& number, std::vector<std::string>& rows,
                      ScriptError& error) {
  // A wrong count is reported at the expect-screen line, a badly framed row at its own line.
  const int start = number;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    const std::string row = trim(text.substr(at, std::min(end - at, kMaxScriptLine)));
    // at and number still stand before this line, so parse_script goes on to read it as an
    // ordinary one. A blank line ends the block too.
    if (row.empty() || row[0] != '|') break;
    ++number;
    at = end + 1;
    if (row.size() < 2 || row.back() != '|') return error = ScriptError{number, "a screen row is framed by |"}, false;
    rows.push_back(row);
  }
  if (!rows.empty() && rows.size() != 8)
    return error = ScriptError{start, "expect-screen needs eight rows (or none, for --update)"}, false;
  return true;
}

}  // namespace

bool decode_escapes(std::string_view text, std::string& bytes) {
  // bytes is emptied before text is read, so text must not be a view of it. After false it holds
  // what was decoded before the bad escape.
  bytes.clear();
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\') {
      bytes += text[i];
      continue;
    }
    if (++i == text.size()) return false;
    switch (text[i]) {
      case 'r': bytes += '\r'; break;
      case 'n': bytes += '\n'; break;
      case 't': bytes += '\t'; break;
      case '\\': bytes += '\\'; break;
      case '"': bytes += '"'; break;
      case 's': bytes += ' '; break;
      case 'x': {
        // i stands on the x. \x4a gives 4 * 16 + 10 = 74; a digit missing at the end of the text
        // counts as -1 and fails.
        const int hi = i + 1 < text.size() ? hex_value(text[i + 1]) : -1;
        const int lo = i + 2 < text.size() ? hex_value(text[i + 2]) : -1;
        if (hi < 0 || lo < 0) return false;
        bytes += static_cast<char>(hi * 16 + lo);
        i += 2;
        break;
      }
      default: return false;
    }
  }
  return true;
}

void append_escaped(std::string_view bytes, std::string& out) {
  // A blank is written as \x20, since parse_scan ends the code at a blank and parse_line trims the
  // line. Bytes from 0x7f up are escaped too, which keeps what is appended printable ASCII on one
  // line.
  for (unsigned char c : bytes) {
    if (c == '\\') out += "\\\\";
    else if (c == '\r') out += "\\r";
    else if (c == '\n') out += "\\n";
    else if (c == '\t') out += "\\t";
    else if (c < 0x21 || c >= 0x7F || c == '"') {
      char hex[5];
      std::snprintf(hex, sizeof hex, "\\x%02x", c);
      out += hex;
    } else {
      out += static_cast<char>(c);
    }
  }
}

// Allocates nothing for a code that fits the event's text as it stands.
bool parse_scan(std::string_view rest, ScriptEvent& event, std::string& message) {
  rest = trimmed(rest);
  const size_t blank = rest.find_first_of(" \t");
  const std::string_view code = rest.substr(0, blank);
  const std::string_view symbology = blank == std::string_view::npos ? "" : trimmed(rest.substr(blank));
  event.kind = ScriptEvent::Kind::Scan;
  if (code.empty() || !decode_escapes(code, event.text)) return message = "scan needs a code", false;
  // 4006381333931 18 sets symbology 18; without a second part the event keeps the symbology it
  // came with.
  if (!symbology.empty()) {
    const std::optional<long> s = parse_number(symbology);
    if (!s || *s > 255) return message = "scan symbology must be a number from 0 to 255", false;
    event.symbology = static_cast<uint8_t>(*s);
  }
  return true;
}

std::optional<std::vector<ScriptEvent>> parse_script(const std::string& text, ScriptError& error,
                                                     const std::string& base, std::vector<ScriptError>* warnings) {
  std::vector<ScriptEvent> events;
  // Room for a line's event, at most: a replay of many keys grows no copy.
  events.reserve(static_cast<size_t>(std::count(text.begin(), text.end(), '\n')) + 1);
  int number = 0;
  // A byte-order mark that an editor put at the start is no part of the first line.
  const size_t first = text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
  // at and number advance together, here and in read_screen_rows, so that messages name the right
  // line after a screen block.
  for (size_t at = first; at < text.size();) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    ++number;
    const size_t length = end - at;
    if (length > kMaxScriptLine && warnings != nullptr)
      warnings->push_back(ScriptError{number, "line longer than " + std::to_string(kMaxScriptLine) +
                                                  " bytes: the rest is dropped"});
    const std::string line = trim(text.substr(at, std::min(length, kMaxScriptLine)));
    at = end + 1;
    if (line.empty() || line[0] == '#') continue;
    std::string message;
    if (!parse_line(line, number, base, events, message)) {
      error = ScriptError{number, message};
      return std::nullopt;
    }
    // Each line that parse_line accepts adds at least one event, so back() belongs to this line
    // and not to an earlier expect-screen.
    if (!events.empty() && events.back().kind == ScriptEvent::Kind::Expect &&
        events.back().expect->kind == Expectation::Kind::Screen &&
        !read_screen_rows(text, at, number, events.back().expect->rows, error))
      return std::nullopt;
  }
  return events;
}

void append_script_line(const ScriptEvent& event, std::string& out) {
  switch (event.kind) {
    case ScriptEvent::Kind::Key: {
      // A name wins, then type for a printable character, then the number. Without a name,
      // backslash becomes key 0x5c because type would read it as the start of an escape, and a
      // blank becomes key 0x20 because it would be trimmed.
      if (const auto name = script_key_name(event.key)) {
        out += *name;
        return;
      }
      char line[16];
      if (event.key > 0x20 && event.key < 0x7F && event.key != '\\') std::snprintf(line, sizeof line, "type %c", event.key);
      else std::snprintf(line, sizeof line, "key 0x%02x", event.key);
      out += line;
      return;
    }
    case ScriptEvent::Kind::Scan: {
      out += "scan ";
      append_escaped(event.text, out);
      char symbology[8];
      std::snprintf(symbology, sizeof symbology, " %d", event.symbology);
      out += symbology;
      return;
    }
    case ScriptEvent::Kind::Host:
      // Bytes that came from a host-file line are written out as host text, so the new line no
      // longer needs the file.
      out += "host ";
      append_escaped(event.text, out);
      return;
    case ScriptEvent::Kind::Clock:
      out.append("clock ").append(event.text);
      return;
    case ScriptEvent::Kind::Expect:
      out += expectation_line(*event.expect);
      return;
  }
}

std::string script_line(const ScriptEvent& event) {
  std::string line;
  append_script_line(event, line);
  return line;
}
