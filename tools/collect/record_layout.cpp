/*
 * Turns a macro program's DATADEF into a RecordLayout and cuts record lines by it into checked,
 * normalised texts. Loading gets the program's bytes, picks the DATADEF of the wanted table and
 * builds one field from each of its parts, working out widths and date and time patterns once.
 * Cutting walks the fields over a line, matches each slice with what was worked out at loading,
 * and appends timestamps for neighbouring date and time columns. The functions that build patterns
 * and those that later read dates and times test the same format bits, so they have to be changed
 * together.
 */
#include "collect/record_layout.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "language/assembler.h"
#include "language/byte_codec.h"
#include "decimal/formats.h"
#include "command_line/named_input.h"

namespace collect {

namespace {

constexpr uint8_t kDatadef = 0xF0;
// The error text in load_record_layout spells this limit out as 10, so the two change together.
constexpr int kTableLimit = 10;

// The texts format_date writes, digits as '9'.
std::string date_pattern(uint8_t format) {
  // Bit 0x80 wins over 0x04: the slash is used even if both are set. Format 0x81 gives
  // "9999/99/99", format 0x04 gives "99999999".
  const std::string separator = (format & 0x80) != 0 ? "/" : (format & 0x04) != 0 ? "" : ".";
  const std::string year = (format & 0x02) != 0 ? "99" : "9999";
  // The single-part formats are tested before the order of a full date, because their bits
  // override it.
  if ((format & 0x08) != 0) return year;
  if ((format & 0x30) != 0) return "99";
  if ((format & 0x01) != 0) return year + separator + "99" + separator + "99";
  return "99" + separator + "99" + separator + year;
}

// The texts format_time writes, digits as '9'.
std::string time_pattern(uint8_t format) {
  // A single-part time is two digits whatever the other bits say. Otherwise 0x01 adds seconds and
  // 0x02 drops the colons: 0x01 gives "99:99:99", 0x03 gives "999999".
  if ((format & 0x1C) != 0) return "99";
  const std::string separator = (format & 0x02) != 0 ? "" : ":";
  return "99" + separator + "99" + ((format & 0x01) != 0 ? separator + "99" : "");
}

// Builds one field from a definition whose number is the type letter and whose parts are the
// format byte followed by lengths or a text. A part that is absent reads as 0, so a short
// definition yields zero widths rather than an access past the end.
LayoutField field_of(const language::Operand& definition, int number) {
  LayoutField field;
  field.number = number;
  const std::vector<language::Operand>& parts = definition.parts;
  auto part = [&](size_t i) { return i < parts.size() ? parts[i].number : 0; };
  field.format = static_cast<uint8_t>(part(0));
  switch (definition.number) {
    case 'N': {
      field.kind = FieldKind::Number;
      // The length byte is read as signed, and a negative value marks a signed field: 251 becomes
      // -5, five digits with a sign.
      field.int_digits = static_cast<int8_t>(part(1));
      field.decimals = static_cast<uint8_t>(part(2));
      const int digits = field.int_digits < 0 ? -field.int_digits : field.int_digits;
      // The sign and the decimal point take a position each: -5 with 2 decimals is 5 + 2 + 1 + 1 =
      // 9 characters.
      field.width = static_cast<uint8_t>(digits + field.decimals + (field.int_digits < 0) + (field.decimals != 0));
      break;
    }
    case 'A': field.width = static_cast<uint8_t>(part(1)); break;
    case 'C':
      field.kind = FieldKind::Constant;
      field.constant = parts.size() > 1 ? parts[1].text : "";
      field.width = static_cast<uint8_t>(field.constant.size());
      break;
    case 'D': field.kind = FieldKind::Date; field.pattern = date_pattern(field.format); break;
    case 'T': field.kind = FieldKind::Time; field.pattern = time_pattern(field.format); break;
    default: field.kind = FieldKind::Constant; break;  // the terminal gives it no width and no text
  }
  // Date and time fields take their width from the pattern, so the slice cut from a line and the
  // pattern it is matched with have the same length.
  if (!field.pattern.empty()) field.width = static_cast<int>(field.pattern.size());
  return field;
}

// DATADEF commands in program order: the first one run defines table 1.
std::vector<language::Instruction> datadefs(const language::Bytes& program) {
  std::vector<language::Instruction> found;
  for (size_t at = 0; at < program.size();) {
    const std::optional<language::Decoded> decoded = language::decode_instruction(program.data() + at, program.size() - at);
    if (!decoded) {
      // A byte that starts no instruction is skipped alone, so decoding picks up again at the next
      // offset that does decode.
      ++at;
      continue;
    }
    if (decoded->instruction.opcode == kDatadef) found.push_back(decoded->instruction);
    at += decoded->size;
  }
  return found;
}

// The cast keeps bytes from 0x80 up from turning negative where char is signed, which would make
// them count as blanks.
bool blank(char c) { return static_cast<unsigned char>(c) <= ' '; }

// Control characters become spaces inside the text too, not only at its ends; a text of nothing
// but blanks comes back empty.
std::string trimmed(std::string text) {
  for (char& c : text)
    if (blank(c)) c = ' ';
  const size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The text of a numeric field as format_number writes it.
bool number_text_fits(const LayoutField& field, std::string text) {
  // The format decides at which end a sign may stand, and only a signed field may have one. A
  // minus at the other end stays in the text and fails the digit loop.
  const bool sign_after = (field.format & FORMAT_SIGN_AFTER) != 0;
  if (field.int_digits < 0 && !text.empty()) {
    if (sign_after && text.back() == '-') text.pop_back();
    else if (!sign_after && (text.front() == '-' || text.front() == '+')) text.erase(0, 1);
    text = trimmed(text);  // the fill between the sign and the digits
  }
  int digits = 0;
  int separators = 0;
  for (const char c : text) {
    if (is_digit(c)) ++digits;
    else if ((c == '.' || c == ',') && (field.format & FORMAT_NO_POINT) == 0) ++separators;
    else return false;
  }
  // A blank field is no number, since at least one digit is needed. One separator at most is
  // taken, so "1234,5" passes and "1,234.5" does not.
  return digits > 0 && separators <= 1;
}

// canonical_number's text ("", "-", "3", "-0.05") as a decimal any database reads.
std::string plain_decimal(const std::string& canonical) {
  const bool negative = !canonical.empty() && canonical[0] == '-';
  std::string magnitude = negative ? canonical.substr(1) : canonical;
  // Nothing but zeros and points, or nothing at all, is zero, and the sign goes with it: "", "-"
  // and "-0.00" all give "0".
  if (magnitude.find_first_not_of("0.") == std::string::npos) return "0";
  return negative ? "-" + magnitude : magnitude;
}

// Checks one slice of a line by the field's kind and returns its normalised text, or nothing if it
// does not fit. An empty text is a valid value for a text field, so callers must tell it from no
// value.
std::optional<std::string> field_value(const LayoutField& field, const std::string& raw) {
  const std::string text = trimmed(raw);
  switch (field.kind) {
    case FieldKind::Number: {
      // The shape is checked first because the conversion returns no verdict here: its result is
      // used as it comes.
      if (!number_text_fits(field, text)) return std::nullopt;
      char out[64] = {};
      canonical_number(out, field.format, static_cast<int16_t>(field.int_digits),
                       static_cast<uint16_t>(field.decimals), text.c_str());
      return plain_decimal(out);
    }
    case FieldKind::Date:
    case FieldKind::Time:
      if (text.size() != field.pattern.size()) return std::nullopt;
      for (size_t i = 0; i < text.size(); ++i) {
        // A '9' in the pattern stands for any digit; other characters must match exactly. This
        // checks shape only, so "99.99.2026" passes here and is caught when the timestamp is made.
        if (field.pattern[i] == '9' ? !is_digit(text[i]) : text[i] != field.pattern[i]) return std::nullopt;
      }
      return text;
    case FieldKind::Constant:
      // Both sides are trimmed, so blanks around a constant do not matter. A constant of unknown
      // type has width 0 and no text, and its empty slice matches.
      if (text != trimmed(field.constant)) return std::nullopt;
      return text;
    case FieldKind::Text: return text;
  }
  return std::nullopt;
}

// The masked bits are those that reduce a date to a single part in date_pattern; such a date
// cannot make a timestamp. whole_time does the same with the bits of time_pattern.
bool whole_date(const LayoutField& field) { return field.kind == FieldKind::Date && (field.format & 0x38) == 0; }
bool whole_time(const LayoutField& field) { return field.kind == FieldKind::Time && (field.format & 0x1C) == 0; }

// The digits of text, in the order they stand.
std::vector<int> numbers_in(const std::string& text, const std::vector<int>& widths) {
  // Skips to the next digit, then takes a fixed width, so texts with and without separators both
  // work: "24.12.2026" and "24122026" with widths 2, 2, 4 give 24, 12, 2026. The text must already
  // have matched its pattern, so that the digits are there.
  std::vector<int> numbers;
  size_t at = 0;
  for (const int width : widths) {
    while (at < text.size() && !is_digit(text[at])) ++at;
    numbers.push_back(std::atoi(text.substr(at, static_cast<size_t>(width)).c_str()));
    at += static_cast<size_t>(width);
  }
  return numbers;
}

// The terminal's clock gives two-digit years 80 to 99 for the 1900s, the rest for the 2000s.
std::string timestamp_value(const LayoutField& date, const std::string& date_text, const LayoutField& time,
                            const std::string& time_text) {
  const bool short_year = (date.format & 0x02) != 0;
  const int year_width = short_year ? 2 : 4;
  int year = 0, month = 0, day = 0;
  // Bit 0x01 puts the year first and takes precedence over 0x40, which puts the month before the
  // day. The pattern of a month-first date looks like that of a day-first one, so this is where
  // the two are told apart.
  if ((date.format & 0x01) != 0) {
    const std::vector<int> n = numbers_in(date_text, {year_width, 2, 2});
    year = n[0], month = n[1], day = n[2];
  } else if ((date.format & 0x40) != 0) {
    const std::vector<int> n = numbers_in(date_text, {2, 2, year_width});
    month = n[0], day = n[1], year = n[2];
  } else {
    const std::vector<int> n = numbers_in(date_text, {2, 2, year_width});
    day = n[0], month = n[1], year = n[2];
  }
  // For example 79 becomes 2079 and 80 becomes 1980.
  if (short_year) year += year < 80 ? 2000 : 1900;
  const bool seconds = (time.format & 0x01) != 0;
  const std::vector<int> t = numbers_in(time_text, seconds ? std::vector<int>{2, 2, 2} : std::vector<int>{2, 2});
  const int second = seconds ? t[2] : 0;
  // February has 29 here; the check below takes the 29th away again outside leap years. The month
  // is tested before it indexes the table.
  static constexpr int kDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  if (month < 1 || month > 12 || day < 1 || day > kDays[month - 1] || (month == 2 && day == 29 && !leap) ||
      t[0] > 23 || t[1] > 59 || second > 59)
    return "";
  char text[80];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", year, month, day, t[0], t[1], second);
  return text;
}

const char* kind_name(FieldKind kind) {
  switch (kind) {
    case FieldKind::Number: return "numeric";
    case FieldKind::Date: return "date";
    case FieldKind::Time: return "time";
    case FieldKind::Constant: return "constant";
    case FieldKind::Text: return "alphanumeric";
  }
  return "";
}

}  // namespace

int RecordLayout::line_length() const {
  int length = 0;
  for (const LayoutField& field : fields) length += field.width;
  return length;
}

// The pointers lead into this layout's own fields, so they hold only while the layout lives and
// its fields are not added to or removed.
std::vector<const LayoutField*> RecordLayout::columns() const {
  std::vector<const LayoutField*> out;
  for (const LayoutField& field : fields)
    if (field.kind != FieldKind::Constant) out.push_back(&field);
  return out;
}

std::vector<TimestampPair> RecordLayout::timestamp_pairs() const {
  const std::vector<const LayoutField*> all = columns();
  std::vector<TimestampPair> pairs;
  // Pairs are sought among the columns, not the fields, so a constant between a date and a time
  // does not part them. Writing i + 1 on the left keeps an empty list from wrapping below zero.
  for (size_t i = 0; i + 1 < all.size(); ++i)
    if (whole_date(*all[i]) && whole_time(*all[i + 1])) pairs.push_back({i, i + 1});
  return pairs;
}

std::optional<std::vector<std::string>> cut_record_line(const RecordLayout& layout, const std::string& line,
                                                        std::string& why) {
  // With the exact length settled first, the cuts below stay within the line and nothing is left
  // over at its end.
  if (static_cast<int>(line.size()) != layout.line_length()) {
    why = std::to_string(line.size()) + " characters, the layout has " + std::to_string(layout.line_length());
    return std::nullopt;
  }
  std::vector<std::string> values;
  size_t at = 0;
  for (const LayoutField& field : layout.fields) {
    const std::string raw = line.substr(at, static_cast<size_t>(field.width));
    at += static_cast<size_t>(field.width);
    std::optional<std::string> value = field_value(field, raw);
    if (!value) {
      why = "field " + std::to_string(field.number) + " is no " + kind_name(field.kind) + " text: '" + raw + "'";
      return std::nullopt;
    }
    // Constants are checked but give no value, which keeps values in step with columns() and lets
    // the pair indices below serve for both.
    if (field.kind != FieldKind::Constant) values.push_back(std::move(*value));
  }
  const std::vector<const LayoutField*> columns = layout.columns();
  for (const TimestampPair& pair : layout.timestamp_pairs())
    values.push_back(timestamp_value(*columns[pair.date], values[pair.date], *columns[pair.time], values[pair.time]));
  return values;
}

std::optional<RecordLayout> load_record_layout(const std::string& path, int table, std::string& error) {
  if (table < 1 || table > kTableLimit) {
    error = "table " + std::to_string(table) + ": a program has tables 1 to 10";
    return std::nullopt;
  }
  std::string why;
  const std::optional<std::string> content = command_line::read_named_input(path, command_line::kSourceCap, why);
  if (!content) {
    error = path + ": cannot read the program: " + why;
    return std::nullopt;
  }
  // Source that assembles is source; anything else is taken for MACRO bytes.
  const language::Assembly assembly = language::assemble(*content);
  // The same content serves both ways: the assembled bytes if it assembled without errors, else
  // the content itself byte for byte.
  const language::Bytes program = assembly.errors.empty() ? assembly.file : language::Bytes(content->begin(), content->end());
  const std::vector<language::Instruction> definitions = datadefs(program);
  // The count is tested before the index, and a DATADEF without operands counts as no table, since
  // the fields are read from its first operand.
  if (static_cast<int>(definitions.size()) < table || definitions[table - 1].operands.empty()) {
    error = path + ": the program defines no table " + std::to_string(table);
    return std::nullopt;
  }
  RecordLayout layout;
  layout.table = table;
  int number = 0;
  // Constants are numbered too, so field numbers follow the program's definition and can differ
  // from column positions.
  for (const language::Operand& definition : definitions[table - 1].operands[0].parts) layout.fields.push_back(field_of(definition, ++number));
  // Names come from assembled source only; a program taken as bytes leaves them empty.
  for (const language::Symbol& symbol : assembly.errors.empty() ? assembly.symbols : std::vector<language::Symbol>{}) {
    if (symbol.kind != language::SymbolKind::Field || symbol.value != table) continue;
    if (symbol.field < 1 || symbol.field > static_cast<int>(layout.fields.size())) continue;
    std::string& name = layout.fields[static_cast<size_t>(symbol.field - 1)].name;
    // If several symbols name the same field, the first one in the symbol list stays.
    if (name.empty()) name = symbol.name;
  }
  return layout;
}

}  // namespace collect
