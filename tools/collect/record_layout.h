#pragma once
// The record layout of one table of a macro program, read from its DATADEF,
// and the typed fields of a record line cut by it the way the terminal reads
// its own record lines back: field after field at fixed positions.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace collect {

enum class FieldKind { Number, Text, Date, Time, Constant };

struct LayoutField {
  int number = 0;  // field number in the table, from 1
  FieldKind kind = FieldKind::Text;
  uint8_t format = 0;
  int int_digits = 0;  // numeric: negative for a signed field
  int decimals = 0;
  int width = 0;
  std::string constant;  // a constant field's text
  std::string pattern;   // date and time fields: '9' for a digit, separators as they stand
  std::string name;      // the program's EQU name for the field, if its source gives one
};

// A date column and the time column right after it, each whole (year, month
// and day; hours and minutes), which also make one timestamp column.
struct TimestampPair {
  size_t date = 0;  // indices into columns()
  size_t time = 0;
};

struct RecordLayout {
  int table = 0;  // table number, from 1
  std::vector<LayoutField> fields;
  int line_length() const;
  // The fields that get a column: all but the constants.
  std::vector<const LayoutField*> columns() const;
  std::vector<TimestampPair> timestamp_pairs() const;
};

// The fields' values of one record line in column order (numbers as plain
// decimal texts, the rest as they stand, blanks around them dropped), then
// one value per timestamp pair ("2026-12-24 08:30:00", or "" when the two
// name no moment, 31.02. say); nothing, with the reason in why, when the line
// does not fit the layout.
std::optional<std::vector<std::string>> cut_record_line(const RecordLayout& layout, const std::string& line,
                                                        std::string& why);

// The layout of table (1 to 10) of the program in path: macro source (whose
// EQU names for the table's fields name them), or the bytes of a MACRO file. Nothing, with a one-line reason in error, when
// the file cannot be read or defines no such table.
std::optional<RecordLayout> load_record_layout(const std::string& path, int table, std::string& error);

}  // namespace collect
