/*
 * Builds the whole report as one string. A single pass over the outcomes writes the test cases and
 * sums failures and time; only then can the opening tags, which carry those totals, be put in
 * front. Names and messages pass through xml_text on their way in.
 */
#include "sim/test_runner/junit.h"

#include <cstdio>

#include "platform/utf8.h"

namespace {

std::string seconds(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3f", value);
  return text;
}

// "examples/stock/capture.test" -> class "examples.stock", name "capture".
void split_name(const std::string& path, std::string& classname, std::string& name) {
  const size_t slash = path.rfind('/');
  std::string folder = slash == std::string::npos ? "" : path.substr(0, slash);
  name = slash == std::string::npos ? path : path.substr(slash + 1);
  // The size must exceed 5, so a file called just ".test" keeps its name.
  if (name.size() > 5 && name.substr(name.size() - 5) == ".test") name.resize(name.size() - 5);
  while (folder.rfind("./", 0) == 0) folder.erase(0, 2);
  for (char& c : folder)
    if (c == '/') c = '.';
  classname = folder.empty() ? "tests" : folder;
}

}  // namespace

// Walks the text by UTF-8 sequence. A bad byte costs one '?' and one step, so reading resumes at
// the very next byte: "a", 0x01, "b" becomes "a?b".
std::string xml_text(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    const size_t length = utf8_sequence_length(text, i);
    if (length == 0 || (c < 0x20 && c != '\t' && c != '\n' && c != '\r')) {
      out += '?';
      ++i;
      continue;
    }
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&apos;"; break;
      // Copies a multi-byte sequence whole; the escaped characters above are one byte each.
      default: out.append(text, i, length);
    }
    i += length;
  }
  return out;
}

std::string junit_xml(const std::vector<TestOutcome>& outcomes) {
  size_t failures = 0;
  double total = 0;
  std::string cases;
  for (const TestOutcome& o : outcomes) {
    failures += !o.passed;
    total += o.seconds;
    std::string classname, name;
    split_name(o.name, classname, name);
    cases += "    <testcase classname=\"" + xml_text(classname) + "\" name=\"" + xml_text(name) + "\" file=\"" +
             xml_text(o.name) + "\" time=\"" + seconds(o.seconds) + "\"";
    if (o.passed) {
      cases += "/>\n";
      continue;
    }
    // The attribute gets the first line only, the element the full message; without a newline,
    // find gives npos and substr takes it all.
    const std::string first = o.message.substr(0, o.message.find('\n'));
    cases += ">\n      <failure message=\"" + xml_text(first) + "\">" + xml_text(o.message) + "</failure>\n    </testcase>\n";
  }
  const std::string counts = "tests=\"" + std::to_string(outcomes.size()) + "\" failures=\"" +
                             std::to_string(failures) + "\" errors=\"0\" time=\"" + seconds(total) + "\"";
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<testsuites " + counts + ">\n  <testsuite name=\"dcterm\" " +
         counts + " skipped=\"0\">\n" + cases + "  </testsuite>\n</testsuites>\n";
}
