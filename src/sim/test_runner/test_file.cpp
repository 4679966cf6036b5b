/*
 * Splits a test file into run settings and script. read_test_file goes through the text line by
 * line; while still among the headers, it looks each first word up in kHeaders and lets
 * take_header store the value in the TestFile. The first line that is neither header, blank nor
 * comment ends the headers, and from there on header words are plain script.
 */
#include "sim/test_runner/test_file.h"

#include "sim/input_file.h"
#include "sim/script/script.h"

#include <algorithm>
#include <cstdlib>

namespace {

// Header words and the run option each stands for ("" for those the runner
// takes itself).
struct Header {
  const char* word;
  const char* option;
  bool takes_value = true;
};
// A word with an empty option needs its own branch in take_header; otherwise an empty argument
// would be passed to the run.
constexpr Header kHeaders[] = {
    {"program", ""},          {"disk", ""},
    {"timeout", ""},          {"clock", "--clock"},
    {"max-commands", "--max-commands"},
    {"firmware-id", "--firmware-id"}, {"terminal-type", "--terminal-type"},
    {"keyboard-variant", "--keyboard-variant"},
    {"disk-read-only", "--disk-read-only", false},
    {"disk-full-after", "--disk-full-after"},
};

// The pointer leads into kHeaders, so read_test_file can compare pointers to notice a header given
// twice.
const Header* header_of(const std::string& word) {
  for (const Header& h : kHeaders)
    if (word == h.word) return &h;
  return nullptr;
}

// Drops '\r' too, so header values from files with CRLF line ends come out whole.
std::string trim(const std::string& s) {
  const size_t a = s.find_first_not_of(" \t\r");
  if (a == std::string::npos) return "";
  return s.substr(a, s.find_last_not_of(" \t\r") - a + 1);
}

// With folder "examples/stock", "stock.dcm" becomes "examples/stock/stock.dcm"; an absolute path
// stands as it is.
std::string beside(const std::string& folder, const std::string& path) {
  return path[0] == '/' ? path : folder + "/" + path;
}

bool take_header(const Header& h, const std::string& value, const std::string& folder, TestFile& test,
                 std::string& message) {
  if (!h.takes_value) {
    if (!value.empty()) return message = std::string(h.word) + " takes no value", false;
    test.arguments.push_back(h.option);
    return true;
  }
  if (value.empty()) return message = std::string(h.word) + " needs a value", false;
  const std::string word = h.word;
  if (word == "program") test.program = beside(folder, value);
  else if (word == "disk") test.disk = beside(folder, value);
  else if (word == "timeout") {
    char* end = nullptr;
    const double seconds = std::strtod(value.c_str(), &end);
    // "10s" fails because strtod stops at the 's'. Writing !(seconds > 0) also refuses NaN, which
    // a plain seconds <= 0 would let through. The upper limit is one day.
    if (*end != 0 || !(seconds > 0) || seconds > 86400) return message = "timeout needs seconds", false;
    test.timeout = seconds;
  } else {
    test.arguments.push_back(h.option);
    test.arguments.push_back(value);
  }
  return true;
}

}  // namespace

// For "/a.test" the slash itself is kept, giving "/" and not an empty folder.
std::string folder_of(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? "." : path.substr(0, slash == 0 ? 1 : slash);
}

std::optional<TestFile> read_test_file(const std::string& path, std::string& error) {
  // Read without a stream: each test's run reads its file at start-up.
  const std::optional<std::string> text = read_input(path, command_line::kScriptCap, "test", error);
  if (!text) return std::nullopt;
  TestFile test;
  test.path = path;
  const std::string folder = path == "-" ? "." : folder_of(path);
  std::string raw;
  bool in_headers = true;
  std::vector<const Header*> taken;
  size_t at = 0;
  for (int number = 1; at < text->size(); ++number) {
    // A last line without a newline ends at the text's size, since find then gives npos.
    const size_t end = std::min(text->find('\n', at), text->size());
    raw.assign(*text, at, end - at);
    at = end + 1;
    // A byte-order mark that an editor put at the start is no part of the first line.
    if (number == 1 && raw.compare(0, 3, "\xEF\xBB\xBF") == 0) raw.erase(0, 3);
    // Only the first kMaxScriptLine characters are searched for a header; the script gets the raw
    // line in full.
    const std::string line = trim(raw.substr(0, kMaxScriptLine));
    const std::string word = line.substr(0, line.find_first_of(" \t"));
    const Header* header = in_headers ? header_of(word) : nullptr;
    if (header == nullptr) {
      // Blank lines and comments may stand between headers without ending them.
      if (!line.empty() && line[0] != '#') in_headers = false;
      test.script += raw + "\n";
      continue;
    }
    std::string message;
    // As an option given twice: the first would be lost without a word.
    if (std::find(taken.begin(), taken.end(), header) != taken.end())
      return error = path + ":" + std::to_string(number) + ": " + word + " is given twice; give it once", std::nullopt;
    taken.push_back(header);
    if (!take_header(*header, trim(line.substr(word.size())), folder, test, message))
      return error = path + ":" + std::to_string(number) + ": " + message, std::nullopt;
    test.script += "\n";
  }
  return test;
}
