#pragma once
// The collector's log: one line per event, "collect: " in front, all on
// stderr, so that the journal and a person read one stream in the order
// things happened. Each line is written whole by one write under one lock,
// whichever thread writes it, so that a journal never mixes two. When stderr
// is the journal's stream (JOURNAL_STREAM names its device and inode), each
// line starts with its priority as the journal reads it: <3> errors, <4>
// warnings, <6> transfers and events; when stderr is a terminal, with the
// local time; otherwise plain.
#include <string>

namespace collect {

enum class Priority { Error = 3, Warning = 4, Info = 6 };

void log_line(Priority priority, const std::string& text);
inline void log_error(const std::string& text) { log_line(Priority::Error, text); }
inline void log_warning(const std::string& text) { log_line(Priority::Warning, text); }
inline void log_event(const std::string& text) { log_line(Priority::Info, text); }

// text as it goes into the log, "collect: " and the line feed not included:
// control bytes and bytes that are no UTF-8 (a line's own bytes quoted in a
// message, say) written as \xNN, so that nothing a peer sends can end a
// line early, forge another or reach the reader's terminal.
std::string log_text(const std::string& text);

}  // namespace collect
