/*
 * Escapes byte by byte onto the end of out: a tab becomes backslash and t, UTF-8 bytes pass
 * unchanged.
 */
#include "collect/copy_text.h"

namespace collect {

void append_copy_value(std::string& out, const std::string& value) {
  for (const char c : value) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      default: out += c;
    }
  }
}

}  // namespace collect
