#pragma once
// The collector's log: one line per event, "collect: " in front. Transfers
// go to stdout, failures to stderr; each line is written whole, at once,
// whichever thread writes it, so that a journal never mixes two.
#include <string>

namespace collect {

void log_transfer(const std::string& text);
void log_error(const std::string& text);

// text as it goes into the log, "collect: " and the line feed not included:
// control bytes and bytes that are no UTF-8 (a line's own bytes quoted in a
// message, say) written as \xNN, so that nothing a peer sends can end a
// line early, forge another or reach the reader's terminal.
std::string log_text(const std::string& text);

}  // namespace collect
