#pragma once
// JSON string literals of any bytes: control bytes, quotes, backslashes and
// the characters that could end a script or an HTML context (<, >, &, U+2028,
// U+2029) as \uXXXX escapes; bytes that are no well-formed UTF-8 as U+FFFD.
#include <string>

namespace collect {

std::string json_string(const std::string& bytes);

}  // namespace collect
