#pragma once
// Expectations of a script: checks that stand in the timeline between its
// events, taken at the runtime's next wait or at the end of the run.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class Terminal;

struct Expectation {
  enum class Kind { Row, Screen, Highlight, Cursor, Field, Result, Flags, Barcode, Beeps, File, NoFile, Sent, End };
  Kind kind = Kind::End;
  int number = 0;                 // row (Highlight: -1 for the whole display), table, or the expected
                                  // ResultCode, InputFlags, BarcodeType, beeps
  int field = 0;                  // Field: the field of table `number`
  bool exact = false;             // Row: text given as |cells|
  std::string text;               // Row: the text; Field: the value; File, NoFile: the disk name
  std::string path;               // File, Sent: the file holding the expected bytes, as written
  std::string file;               // File, Sent: that file's path from the working folder
  std::vector<std::string> rows;  // Screen: the rows as written, frames included
  uint16_t columns = 0;           // Highlight: bit C for each highlighted column C
  int column = 0;                 // Cursor: its column (number its row)
  bool hidden = false;            // Cursor: expected hidden
  bool to_fill = false;           // Highlight, Cursor: written with nothing to check, for --update
};

// What a run offers the checks: the terminal, and whether the program ended.
struct RunState {
  const Terminal& terminal;
  bool ended = false;
  const std::string* sent = nullptr;  // every byte sent on a recorded line; nullptr for a live line
};

// Nothing when the expectation holds, else "expected ... but ...".
std::optional<std::string> check_expectation(const Expectation& expectation, const RunState& state);
// The display's row as a screens file shows it: "|...|".
std::string framed_row(const Terminal& terminal, int row);
// Whether --update rewrites the line with what the display shows
// (expect-highlight ROW, expect-cursor), and that line.
bool is_display_line(const Expectation& expectation);
std::string display_line(const Expectation& expectation, const Terminal& terminal);

// Parses the line of an expectation: word is its first word ("expect-row"),
// rest what follows; base resolves the path of expect-file. expect-screen
// takes its rows from the lines after it (see parse_script).
bool parse_expectation(const std::string& word, const std::string& rest, const std::string& base,
                       Expectation& expectation, std::string& message);
// The script line of an expectation (expect-screen with its rows).
std::string expectation_line(const Expectation& expectation);
