// The JUnit report's text on any bytes: what comes out is well-formed UTF-8
// that XML can hold, markup escaped, and valid text passes unchanged.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/utf8.h"
#include "sim/test_runner/junit.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const std::string xml = xml_text(text);
  for (size_t at = 0; at < xml.size();) {
    const size_t n = utf8_sequence_length(xml, at);
    const auto c = static_cast<unsigned char>(xml[at]);
    if (n == 0 || c == '<' || c == '>' || c == '"' || (c < 0x20 && c != '\t' && c != '\n' && c != '\r')) std::abort();
    at += n;
  }
  bool plain = true;
  for (size_t at = 0; at < text.size() && plain;) {
    const size_t n = utf8_sequence_length(text, at);
    const auto c = static_cast<unsigned char>(text[at]);
    plain = n > 0 && c >= 0x20 && c != '&' && c != '<' && c != '>' && c != '"' && c != '\'';
    at += n > 0 ? n : 1;
  }
  if (plain && xml != text) std::abort();
  return 0;
}
