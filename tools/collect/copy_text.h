#pragma once
// A value in COPY's text format, as PostgreSQL reads it: backslash, tab,
// line feed and carriage return escaped, so that no value can end its
// column or its row, whatever a terminal sent.
#include <string>

namespace collect {

void append_copy_value(std::string& out, const std::string& value);

}  // namespace collect
