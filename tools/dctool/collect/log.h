#pragma once
// The collector's log: one line per event, "collect: " in front. Transfers
// go to stdout, failures to stderr; each line is written whole, at once,
// whichever thread writes it, so that a journal never mixes two.
#include <string>

namespace dctool::collect {

void log_transfer(const std::string& text);
void log_error(const std::string& text);

}  // namespace dctool::collect
