// dctool collect on whatever a line brings. A source's feed finds the same
// transfers however the bytes are split, and those transfers with the bytes
// between them give back the line; a transfer longer than the limit keeps
// exactly its first bytes. Every transfer's row, its lines and its records
// (cut by fixed layouts that the input picks) go into a real SQLite database
// in memory through statements prepared before any byte came, with the values
// bound, and read back exactly as built, no other row touched.
//   input: layout mask, piece seed, small limit, flags (two sources, store
//   what the small limit kept), then the line's bytes
#include <sqlite3.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "collect/database.h"
#include "collect/inbox.h"
#include "collect/line_text.h"
#include "collect/log.h"
#include "collect/record_layout.h"
#include "collect/transfer_feed.h"
#include "collect/transfer_store.h"
#include "host/wire_format.h"

namespace {

using host::TransferStatus;
using collect::Database;
using collect::FieldKind;
using collect::ReceivedTransfer;
using collect::RecordLayout;
using collect::TransferFeed;
using collect::TransferRow;

// Prints the reason on stderr and aborts, which the fuzzer reports as a crash with the input at
// hand. It does not return, and callers count on that: fixed_layouts reads its layout and
// record_all its database pointer right after such a check.
void fail(const char* what, const std::string& detail = "") {
  std::fprintf(stderr, "collect_fuzz: %s%s%s\n", what, detail.empty() ? "" : ": ", detail.c_str());
  std::abort();
}

// Tables 1 to 8: the kinds and formats of fields a site's layouts use.
constexpr const char* kProgram = R"(
        DATADEF
        FIELD   ALPHA, FORMAT_PAD|FORMAT_LEFT, 6
        FIELD   CONST, 0, ";"
        FIELD   NUMERIC, FORMAT_PAD, -5, 2
        FIELD   CONST, 0, ";"
        FIELD   DATE, 0
        FIELD   TIME, TIME_SECONDS
        DATADEF
        FIELD   NUMERIC, FORMAT_PAD|FORMAT_SIGN_AFTER, -4, 1
        FIELD   NUMERIC, FORMAT_PAD|FORMAT_ZERO_FILL, 5, 0
        FIELD   NUMERIC, FORMAT_PAD|FORMAT_COMMA, 3, 2
        DATADEF
        FIELD   NUMERIC, FORMAT_PAD|FORMAT_NO_POINT, 4, 2
        FIELD   ALPHA, FORMAT_PAD, 3
        DATADEF
        FIELD   DATE, DATE_SHORT_YEAR|DATE_NO_SEPARATOR
        FIELD   DATE, DATE_SLASH|DATE_MDY
        FIELD   TIME, TIME_HOURS_ONLY
        FIELD   TIME, TIME_NO_SEPARATOR
        DATADEF
        FIELD   ALPHA, FORMAT_PAD, 1
        DATADEF
        FIELD   NUMERIC, FORMAT_PAD, 18, 0
        DATADEF
        FIELD   ALPHA, FORMAT_PAD|FORMAT_LEFT, 20
        DATADEF
        FIELD   DATE, DATE_YEAR_ONLY
        FIELD   DATE, DATE_MONTH_ONLY
        FIELD   TIME, TIME_MINUTES_ONLY
        FIELD   NUMERIC, FORMAT_PAD, -3, 0
        END
)";
// Must equal the number of DATADEF blocks in kProgram. It also fits the layout mask, one bit of a
// byte for each table, so a ninth table would need a wider mask.
constexpr int kTables = 8;

// Writes kProgram to a temporary file, because load_record_layout takes a path, and loads each
// table's layout from it. The static keeps the result, so this happens once per process and every
// input shares the same layouts.
const std::vector<RecordLayout>& fixed_layouts() {
  static const std::vector<RecordLayout> layouts = [] {
    char pattern[] = "/tmp/dcterm-fuzz-collect-XXXXXX";
    const int fd = mkstemp(pattern);
    if (fd < 0 || write(fd, kProgram, std::char_traits<char>::length(kProgram)) < 0) fail("cannot write the program");
    close(fd);
    std::vector<RecordLayout> all;
    for (int table = 1; table <= kTables; ++table) {
      std::string error;
      std::optional<RecordLayout> layout = collect::load_record_layout(pattern, table, error);
      if (!layout) fail("layout", error);
      all.push_back(std::move(*layout));
    }
    // Removed only after the loop, since each load_record_layout call is given the path again.
    unlink(pattern);
    return all;
  }();
  return layouts;
}

// --- the line read as transfers ---

struct Found {
  std::string content;
  TransferStatus status;
  uint64_t bytes;
  int32_t checksum;
  // The checksum as the trailer spelled it, kept beside the computed one so that the line can be
  // rebuilt byte for byte.
  std::string checksum_text;
  std::string why;
  // Compares every member, so two readings are equal only if content, status, length, both
  // checksums and the reason agree.
  bool operator==(const Found&) const = default;
};

// Leaves out the source and the time of arrival: the time may differ between two readings of the
// same bytes, and the comparison must not see that.
Found found_of(const ReceivedTransfer& t) {
  return {t.content, t.outcome.status, t.outcome.bytes, t.outcome.checksum, t.outcome.checksum_text,
          t.why_incomplete};
}

// Piece sizes from 1 to 97, drawn from seed.
struct Pieces {
  // A xorshift state, which must not be 0 because 0 would stay 0 for ever. read_line multiplies a
  // seed of 1 to 255 by an odd constant, which cannot give 0 in 32 bits.
  uint32_t state;
  size_t next() {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return 1 + state % 97;
  }
};

// Feeds the line to a fresh TransferFeed and collects what it hands out. Seed 0 passes the line in
// a single call; any other seed cuts it into the same pseudo-random pieces each time, so a crash
// can be repeated from its input.
std::vector<ReceivedTransfer> read_line(const std::string& source, const std::string& line, uint8_t seed,
                                        uint64_t limit) {
  std::vector<ReceivedTransfer> out;
  TransferFeed feed(source, [&](ReceivedTransfer t) { out.push_back(std::move(t)); }, {}, limit);
  const auto* bytes = reinterpret_cast<const uint8_t*>(line.data());
  if (seed == 0) {
    feed.take(bytes, line.size());
  } else {
    Pieces pieces{seed * 2654435761u};
    for (size_t at = 0; at < line.size();) {
      const size_t n = std::min(pieces.next(), line.size() - at);
      feed.take(bytes + at, n);
      at += n;
    }
  }
  // Ends a transfer that is still open at the end of the line, so that its bytes come out as an
  // incomplete transfer instead of being lost to check_rebuilds.
  feed.break_off("the connection closed");
  if (feed.inside_transfer()) fail("a transfer stays open after the break");
  return out;
}

// Checks one transfer by itself. It suits the reading at the full limit only: a transfer cut at
// the small limit reports the length and sum of the whole, not of the content it kept.
void check_transfer(const Found& t) {
  if (t.content.find('\0') != std::string::npos || t.content.find('\x02') != std::string::npos)
    fail("a byte the wire cannot carry in the content");
  if (t.bytes != t.content.size() || t.checksum != host::wire_checksum(t.content)) fail("length or sum wrong");
  // A text that reached kChecksumTextLimit may have lost its end, so it counts as no match. The
  // comparison is of text, not of numbers: "0131" does not match a sum of 131.
  const bool matches = t.checksum_text.size() < host::kChecksumTextLimit &&
                       t.checksum_text == std::to_string(host::wire_checksum(t.content));
  if (t.status == TransferStatus::Verified && !matches) fail("verified with a wrong checksum", t.checksum_text);
  if (t.status == TransferStatus::ChecksumMismatch && matches) fail("refused with the right checksum");
  // Holds in both directions: an incomplete transfer must carry a reason, and a transfer with any
  // other status must not.
  if ((t.status == TransferStatus::Incomplete) != !t.why.empty()) fail("a reason only for a broken-off transfer");
}

// The transfers and what lies between them are the line without its 0x00.
void check_rebuilds(const std::string& line, const std::vector<Found>& found) {
  // The line as the transfers should give it back. The 0x00 bytes are taken out first, because
  // check_transfer allows none in a content.
  std::string rest;
  for (const char c : line)
    if (c != '\0') rest += c;
  const std::string stx(1, '\x02');
  size_t at = 0;
  // Walks the line with one position. For a content "AB" with the checksum text "131", it moves 2
  // bytes over the content and 5 over the trailer (STX, three digits, STX), so the next transfer
  // must begin at byte 7.
  for (size_t i = 0; i < found.size(); ++i) {
    const Found& t = found[i];
    if (rest.compare(at, t.content.size(), t.content) != 0) fail("content not as sent");
    at += t.content.size();
    if (t.checksum_text.size() >= host::kChecksumTextLimit) return;  // the trailer's end was not kept
    const std::string tail = rest.substr(at);
    // Only the end of the line can break a transfer off, so this must be the last one. What
    // follows its content is nothing, or the opening STX with as much of the checksum as had come.
    if (t.status == TransferStatus::Incomplete) {
      if (i + 1 != found.size()) fail("broken off before the end of the line");
      if (!tail.empty() && tail != stx + t.checksum_text) fail("incomplete trailer not as sent");
      return;
    }
    const std::string trailer = stx + t.checksum_text + stx;
    if (tail.compare(0, trailer.size(), trailer) != 0) fail("trailer not as sent");
    at += trailer.size();
  }
  if (at != rest.size()) fail("bytes of the line in no transfer");
}

// Compares the two readings transfer by transfer. With a limit of 3, a content "ABCDE" must keep
// "ABC", still report 5 bytes and the sum of all five, and end as incomplete; a content of exactly
// 3 bytes must be unchanged.
void check_limited(const std::vector<Found>& whole, const std::vector<Found>& limited, uint64_t limit) {
  if (limited.size() != whole.size()) fail("a limit changed the number of transfers");
  for (size_t i = 0; i < whole.size(); ++i) {
    const Found& w = whole[i];
    const Found& l = limited[i];
    if (w.content.size() <= limit) {
      if (!(l == w)) fail("a transfer within the limit changed");
      continue;
    }
    if (l.content != w.content.substr(0, limit)) fail("a long transfer does not keep its first bytes");
    if (l.bytes != w.bytes || l.checksum != w.checksum) fail("a long transfer's length or sum not the whole's");
    if (l.status != TransferStatus::Incomplete || l.why.find("longer than") == std::string::npos)
      fail("a long transfer not ended as incomplete");
  }
}

// --- texts as the database gets them ---

// Well-formed UTF-8 without 0x00 (PostgreSQL takes neither less nor a NUL);
// the number of characters, or nothing.
std::optional<size_t> utf8_characters(const std::string& text) {
  size_t characters = 0;
  for (size_t i = 0; i < text.size(); ++characters) {
    const auto b = static_cast<unsigned char>(text[i]);
    if (b == 0) return std::nullopt;
    // The length of the sequence from its first byte, or 0 for a byte that cannot start one, such
    // as a continuation byte.
    const size_t n = b < 0x80 ? 1 : (b & 0xE0) == 0xC0 ? 2 : (b & 0xF0) == 0xE0 ? 3 : (b & 0xF8) == 0xF0 ? 4 : 0;
    if (n == 0 || i + n > text.size() || (n == 2 && b < 0xC2)) return std::nullopt;
    // The mask leaves the payload bits of the first byte: 0x1F, 0x0F or 0x07 for two, three or
    // four bytes. E2 82 AC starts with 2, becomes 0x82 after the second byte and 0x20AC after the
    // third.
    uint32_t code = n == 1 ? b : b & (0x7F >> n);
    for (size_t k = 1; k < n; ++k) {
      const auto c = static_cast<unsigned char>(text[i + k]);
      if ((c & 0xC0) != 0x80) return std::nullopt;
      code = code << 6 | (c & 0x3F);
    }
    // The smallest code that needs n bytes. A smaller one is an overlong form: E0 80 80 decodes to
    // 0, below 0x800, and is refused. Surrogates and codes above 0x10FFFF are refused as well.
    const uint32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < least[n] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return std::nullopt;
    i += n;
  }
  return characters;
}

// A log line stays one line of text, whatever bytes the message quotes.
void check_log_line(const std::string& message) {
  const std::string text = collect::log_text(message);
  if (!utf8_characters(text)) fail("a log line that is no UTF-8", text);
  for (size_t i = 0; i < text.size(); ++i) {
    const auto b = static_cast<unsigned char>(text[i]);
    // U+0080 to U+009F are control characters too, and UTF-8 writes them as C2 80 to C2 9F. From
    // C2 A0 on, the characters are printable ones or harmless to a line.
    const bool c1 = b == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) < 0xA0;
    if (b < 0x20 || b == 0x7F || c1) fail("a control character in a log line", text);
  }
}

bool digit(char c) { return c >= '0' && c <= '9'; }

// "0", "-12.3", "0.05": no leading zero, no trailing fraction zero, no "-0".
bool plain_decimal(const std::string& v) {
  // For "-12.3", start is 1 and point is 3, so the whole part is "12" and the fraction "3".
  // Without a point, the whole part runs to the end.
  const size_t start = !v.empty() && v[0] == '-' ? 1 : 0;
  const size_t point = v.find('.');
  const std::string whole = v.substr(start, point == std::string::npos ? std::string::npos : point - start);
  if (whole.empty() || (whole.size() > 1 && whole[0] == '0')) return false;
  for (const char c : whole)
    if (!digit(c)) return false;
  if (point != std::string::npos) {
    const std::string fraction = v.substr(point + 1);
    if (fraction.empty() || fraction.back() == '0') return false;
    for (const char c : fraction)
      if (!digit(c)) return false;
  }
  // Negative zero with a fraction, such as "-0.0", has already failed on its trailing zero, so
  // only the bare form is left to refuse. "-0.05" is a proper value and passes.
  return !(start == 1 && v == "-0");
}

// A number's significant digits are the field's, in order, none made up.
void check_number(const std::string& value, const std::string& raw) {
  // Reduces both texts to their digits without leading zeros and asks that the stored ones begin
  // the written ones. The field "012,50" gives "1250" and its value "12.5" gives "125". Equality
  // would be too strict, because a plain decimal drops trailing zeros of the fraction.
  if (!plain_decimal(value)) fail("no plain decimal", value);
  std::string stored, written;
  for (const char c : value)
    if (digit(c)) stored += c;
  for (const char c : raw)
    if (digit(c)) written += c;
  // When the text has only zeros or no digits, the search returns npos and the min turns that into
  // erasing everything. A stored zero thus becomes empty, which is the beginning of any field.
  stored.erase(0, std::min(stored.find_first_not_of('0'), stored.size()));
  written.erase(0, std::min(written.find_first_not_of('0'), written.size()));
  if (written.compare(0, stored.size(), stored) != 0) fail("a number's digits not the field's", raw + " -> " + value);
}

void check_value(const collect::LayoutField& field, const std::string& value, const std::string& raw) {
  const std::optional<size_t> characters = utf8_characters(value);
  // A byte of the field gives at most one character, so a value with more characters than the
  // field has bytes holds something the field did not.
  if (!characters || *characters > raw.size()) fail("a value that is no text of its field", value);
  if (!value.empty() && (value.front() == ' ' || value.back() == ' ')) fail("blanks kept around a value");
  switch (field.kind) {
    case FieldKind::Number: check_number(value, raw); break;
    case FieldKind::Date:
    case FieldKind::Time:
      // Must come before the loop, which uses the value's positions to index the pattern. In the
      // pattern a '9' stands for a digit and any other character for itself.
      if (value.size() != field.pattern.size()) fail("a date or time of another length", value);
      for (size_t i = 0; i < value.size(); ++i)
        if (field.pattern[i] == '9' ? !digit(value[i]) : value[i] != field.pattern[i]) fail("date or time", value);
      break;
    case FieldKind::Text:
    case FieldKind::Constant: break;
  }
}

// Drops the bytes from 0x80 up, whose form changes between the raw line and its UTF-8 text. What
// remains must be identical on both sides.
std::string ascii_of(const std::string& text) {
  std::string out;
  for (const char c : text)
    if (static_cast<unsigned char>(c) < 0x80) out += c;
  return out;
}

// Lines split at LF (a CR before it dropped), each byte one character.
void check_lines(const std::string& content, const TransferRow& row) {
  // Follows the content with its own splitting. For "AB\r\nC", the first line ends at 3 and gives
  // "AB", the second starts at 4 and gives "C". A content that ends with LF needs no further line
  // after it.
  size_t at = 0;
  for (const std::string& line : row.lines) {
    const size_t end = std::min(content.find('\n', at), content.size());
    std::string raw = content.substr(at, end - at);
    if (!raw.empty() && raw.back() == '\r') raw.pop_back();
    const std::optional<size_t> characters = utf8_characters(line);
    // Every raw byte must have become exactly one character, so a byte may be neither dropped nor
    // merged with its neighbour into one UTF-8 sequence.
    if (!characters || *characters != raw.size()) fail("a line not the terminal's characters", line);
    if (ascii_of(line) != ascii_of(raw)) fail("a line's plain characters changed", line);
    at = end + 1;
  }
  if (at < content.size() || (content.empty() != row.lines.empty())) fail("content left out of the lines");
}

// The lines as the collector splits them; check_lines checks the splitting
// against the content itself.
void check_records(const std::string& content, const TransferRow& row) {
  const std::vector<std::string_view> raw_lines = collect::split_lines(content);
  for (const collect::TypedRecords& records : row.records) {
    const std::vector<const collect::LayoutField*> columns = records.layout->columns();
    // Line numbers count from 1 and must rise strictly, so a line gives at most one record per
    // layout.
    int previous = 0;
    for (const auto& [line_no, values] : records.rows) {
      if (line_no <= previous || line_no > static_cast<int>(raw_lines.size())) fail("a record of no line");
      previous = line_no;
      const std::string_view raw = raw_lines[line_no - 1];
      // Also a precondition of the field walk below, which cuts the raw line by the layout's
      // widths.
      if (static_cast<int>(raw.size()) != records.layout->line_length()) fail("a record of another length");
      const std::vector<collect::TimestampPair> pairs = records.layout->timestamp_pairs();
      // The values are one for each column, then one for each date and time pair. Constants have
      // no value.
      if (values.size() != columns.size() + pairs.size()) fail("a record with another number of values");
      for (size_t p = 0; p < pairs.size(); ++p) {
        const std::string& moment = values[columns.size() + p];
        // An empty moment is allowed and is expected as NULL in the database. The length is tested
        // first, which keeps the two index reads inside the string.
        if (!moment.empty() && (moment.size() != 19 || moment[4] != '-' || moment[10] != ' ')) fail("a timestamp", moment);
      }
      // Two positions move at different rates: at passes over every field, column only over those
      // with a value. In table 1 the text takes bytes 0 to 5, the constant ";" byte 6, and the
      // number starts at byte 7 with values[1].
      size_t at = 0, column = 0;
      for (const collect::LayoutField& field : records.layout->fields) {
        const std::string text(raw.substr(at, field.width));
        at += field.width;
        if (field.kind != FieldKind::Constant) check_value(field, values[column++], text);
      }
    }
  }
}

// --- the database ---

sqlite3* opened = nullptr;  // the connection the collector opened last
// True only around Database::record, so that the statements of prepare and of the read-back
// queries are not held against the allowed list.
bool recording = false;
std::set<std::string> allowed_sql;
std::string stray_sql;

// SQLite calls this as a statement starts. sqlite3_sql returns the text with its placeholders, not
// the bound values, so a prepared statement matches whatever it carries, while a value pasted into
// the SQL would show as unknown text. The finding is kept for record_all to report.
int on_statement(unsigned type, void*, void* statement, void*) {
  if (type != SQLITE_TRACE_STMT || !recording) return 0;
  const char* sql = sqlite3_sql(static_cast<sqlite3_stmt*>(statement));
  if (sql == nullptr || allowed_sql.count(sql) == 0) stray_sql = sql != nullptr ? sql : "?";
  return 0;
}

// Run by SQLite for each connection opened in the process. It is how the harness gets hold of the
// handle inside the collector's Database, both for tracing and for reading the tables back.
int on_open(sqlite3* db, const char**, const void*) {
  opened = db;
  sqlite3_trace_v2(db, SQLITE_TRACE_STMT, on_statement, nullptr);
  return SQLITE_OK;
}

// The statements the collector prepared, and its transaction control.
void allow_prepared_statements() {
  allowed_sql = {"BEGIN IMMEDIATE", "COMMIT", "ROLLBACK"};
  // Lists the statements that exist on the connection at this moment, so it has to run after
  // prepare and before the first record.
  for (sqlite3_stmt* s = sqlite3_next_stmt(opened, nullptr); s != nullptr; s = sqlite3_next_stmt(opened, s))
    allowed_sql.insert(sqlite3_sql(s));
}

using Table = std::vector<std::vector<std::string>>;

// Every column as text, NULL as "NULL" and a column of the wrong type named.
Table rows_of(const std::string& sql) {
  Table rows;
  sqlite3_stmt* s = nullptr;
  if (sqlite3_prepare_v2(opened, sql.c_str(), -1, &s, nullptr) != SQLITE_OK) fail("query", sqlite3_errmsg(opened));
  while (sqlite3_step(s) == SQLITE_ROW) {
    std::vector<std::string> row;
    for (int i = 0; i < sqlite3_column_count(s); ++i) {
      // Read before sqlite3_column_text, because asking for the text may convert the value and
      // leave its original type unknown.
      const int type = sqlite3_column_type(s, i);
      if (type == SQLITE_NULL) {
        row.push_back("NULL");
        continue;
      }
      const char* text = reinterpret_cast<const char*>(sqlite3_column_text(s, i));
      const std::string value(text, static_cast<size_t>(sqlite3_column_bytes(s, i)));
      // The prefix keeps the storage type in the comparison: the number 12 and the text "12"
      // differ, and so do SQL NULL and a text that reads "NULL".
      row.push_back((type == SQLITE_INTEGER ? "i:" : type == SQLITE_TEXT ? "t:" : type == SQLITE_FLOAT ? "r:" : "?:") +
                    value);
    }
    rows.push_back(std::move(row));
  }
  sqlite3_finalize(s);
  return rows;
}

std::string integer(int64_t n) { return "i:" + std::to_string(n); }
std::string text(const std::string& t) { return "t:" + t; }
// A number the database is to give back as that number, or as exactly its
// text where a double cannot hold all its digits.
std::string number(const std::string& t) { return "n:" + t; }

// Counts digits from the first that is not zero, trailing zeros included: 1 for "0.05", 4 for
// "12.30" and 0 for a zero.
size_t significant_digits(const std::string& t) {
  const size_t first = t.find_first_of("123456789");
  size_t digits = 0;
  for (size_t i = first; first != std::string::npos && i < t.size(); ++i) digits += t[i] >= '0' && t[i] <= '9';
  return digits;
}

bool value_matches(const std::string& actual, const std::string& expected) {
  if (expected.rfind("n:", 0) != 0) return actual == expected;
  const std::string value = expected.substr(2);
  // A double gives back any decimal of up to 15 significant digits. Beyond that, as the 18-digit
  // field of table 6 allows, the value must return digit for digit, as text or as an integer.
  if (significant_digits(value) > 15) return actual == "t:" + value || actual == "i:" + value;
  // A number short enough for a double must have been stored as a number; the same digits as text
  // are a mismatch.
  if (actual.rfind("i:", 0) != 0 && actual.rfind("r:", 0) != 0) return false;
  return std::strtod(actual.c_str() + 2, nullptr) == std::strtod(value.c_str(), nullptr);
}

bool tables_match(const std::vector<std::vector<std::string>>& actual, const std::vector<std::vector<std::string>>& expected) {
  if (actual.size() != expected.size()) return false;
  for (size_t r = 0; r < actual.size(); ++r) {
    if (actual[r].size() != expected[r].size()) return false;
    for (size_t c = 0; c < actual[r].size(); ++c)
      if (!value_matches(actual[r][c], expected[r][c])) return false;
  }
  return true;
}

struct Expected {
  Table transfers;
  Table lines;
  std::map<int, Table> records;  // by table number
};

// Adds what the database should now hold for this transfer, built from the row and not from the
// database. The order of the values must follow the columns that check_stored selects.
void expect_row(Expected& expected, const TransferRow& row, const collect::Recorded& recorded) {
  expected.transfers.push_back({integer(recorded.id), text(row.source), text(row.received_at),
                                integer(static_cast<int64_t>(row.bytes)), integer(row.checksum), text(row.sha256),
                                text(row.status), text(row.file),
                                recorded.duplicate_of ? integer(*recorded.duplicate_of) : "NULL"});
  // A duplicate has its own row among the transfers, but its lines and records are not stored a
  // second time.
  if (recorded.duplicate_of) return;
  for (size_t i = 0; i < row.lines.size(); ++i)
    expected.lines.push_back({integer(recorded.id), integer(static_cast<int64_t>(i + 1)), text(row.lines[i])});
  for (const collect::TypedRecords& records : row.records) {
    for (const auto& [line_no, values] : records.rows) {
      std::vector<std::string> r = {integer(recorded.id), integer(line_no)};
      const std::vector<collect::RecordColumn> columns = collect::record_columns(*records.layout);
      for (size_t c = 0; c < values.size(); ++c) {
        const collect::ColumnKind kind = columns[c].kind;
        const std::string& v = values[c];
        // Only an empty timestamp is expected as NULL; an empty text stays an empty string.
        r.push_back(kind == collect::ColumnKind::Number ? number(v)
                    : kind == collect::ColumnKind::Timestamp && v.empty() ? "NULL" : text(v));
      }
      expected.records[records.layout->table].push_back(std::move(r));
    }
  }
}

void check_stored(const Expected& expected, const std::vector<RecordLayout>& layouts) {
  if (rows_of("SELECT id, source, received_at, bytes, checksum, sha256, status, file, duplicate_of "
              "FROM transfers ORDER BY id") != expected.transfers)
    fail("transfers do not read back as recorded");
  if (rows_of("SELECT transfer_id, line_no, text FROM lines ORDER BY transfer_id, line_no") != expected.lines)
    fail("lines do not read back as recorded");
  // Goes over the layouts and not over the expected records, so that a table which should have
  // stayed empty is checked as well.
  for (const RecordLayout& layout : layouts) {
    const auto found = expected.records.find(layout.table);
    const Table none;
    const std::string table = collect::records_table_name(layout.table, 1);
    if (!tables_match(rows_of("SELECT * FROM " + table + " ORDER BY transfer_id, line_no"),
                      found != expected.records.end() ? found->second : none))
      fail("records do not read back as recorded", table);
  }
}

// Records the transfers in order into a new database in memory, so nothing remains from an earlier
// input. Each transfer is checked as it is recorded, and all tables are read back at the end,
// which also shows a later transfer changing an earlier one's rows.
void record_all(const std::vector<ReceivedTransfer>& transfers, const std::vector<RecordLayout>& layouts) {
  std::string error;
  std::unique_ptr<Database> database = collect::open_sqlite_database(":memory:", error);
  if (!database || opened == nullptr) fail("cannot open", error);
  std::vector<std::string> notices;
  if (!database->prepare(layouts, notices, error)) fail("prepare", error);
  allow_prepared_statements();
  Expected expected;
  std::map<std::pair<std::string, std::string>, int64_t> first_of;  // source and content of each first verified
  int64_t last_id = 0;
  for (size_t i = 0; i < transfers.size(); ++i) {
    const ReceivedTransfer& t = transfers[i];
    const bool verified = t.outcome.status == TransferStatus::Verified;
    const std::string folder =
        verified ? collect::folder_for_source(t.source) : std::string(collect::kRejectedFolder);
    std::string summary;
    std::vector<std::string> misfits;
    const TransferRow row =
        collect::transfer_row(t, folder + "/20261224T011500Z-" + std::to_string(i), layouts, summary, misfits);
    if (row.status != (verified ? "ok" : t.outcome.status == TransferStatus::Incomplete ? "incomplete" : "checksum"))
      fail("status", row.status);
    if (!verified && (!row.lines.empty() || !row.records.empty())) fail("lines of a refused transfer");
    if (verified) check_lines(t.content, row), check_records(t.content, row);
    if (verified && row.records.size() != layouts.size()) fail("a layout left out");
    // Bounds the log output of one transfer: with all 8 layouts at most 24 misfits, however many
    // lines fit none of them.
    if (misfits.size() > 3 * layouts.size()) fail("misfits not bounded");
    check_log_line(summary);
    for (const std::string& misfit : misfits) check_log_line(misfit);

    recording = true;
    const std::optional<collect::Recorded> recorded = database->record(row, error);
    recording = false;
    if (!stray_sql.empty()) fail("SQL text not prepared before the data came", stray_sql);
    if (!recorded) fail("a transfer the database refused", error);
    // SQLite is in autocommit mode only outside a transaction, so 0 means that record returned
    // without a commit or rollback.
    if (sqlite3_get_autocommit(opened) == 0) fail("a transaction left open");
    if (recorded->id <= last_id) fail("transfer numbers not rising");
    last_id = recorded->id;
    const auto key = std::make_pair(t.source, t.content);
    std::optional<int64_t> first;
    if (verified && first_of.count(key) != 0) first = first_of[key];
    // The reference is to the first verified copy, not to the latest. Three equal transfers
    // numbered 1, 2 and 3 give none, 1 and 1. A transfer that is not verified is no duplicate and
    // is not remembered as a first.
    if (recorded->duplicate_of != first) fail("duplicate_of not the first of the same content and source");
    if (verified && !first) first_of[key] = recorded->id;
    expect_row(expected, row, *recorded);
  }
  check_stored(expected, layouts);
  database.reset();
  // Cleared so that the check after the next open shows whether on_open ran for that connection,
  // instead of passing on a stale pointer.
  opened = nullptr;
}

}  // namespace

// Runs once, before any input. The hook has to be registered before the first database is opened,
// and loading the layouts here makes a mistake in kProgram fail at the start.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  sqlite3_auto_extension(reinterpret_cast<void (*)()>(on_open));
  fixed_layouts();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4) return 0;
  const uint8_t mask = data[0];
  // Seed 0 would make read_line pass the line whole and compare the reading with itself, so it is
  // raised to 1.
  const uint8_t seed = data[1] == 0 ? 1 : data[1];
  const uint64_t small_limit = data[2];
  const bool two_sources = (data[3] & 1) != 0;
  const bool store_limited = (data[3] & 2) != 0;  // the transfers cut at the small limit go to the database
  const std::string line(reinterpret_cast<const char*>(data + 4), size - 4);

  const std::string source = "127.0.0.1:40001";
  const std::vector<ReceivedTransfer> at_once = read_line(source, line, 0, collect::kTransferLimit);
  const std::vector<ReceivedTransfer> in_pieces = read_line(source, line, seed, collect::kTransferLimit);
  const std::vector<ReceivedTransfer> limited = read_line(source, line, seed, small_limit);
  std::vector<Found> whole, pieces, cut;
  for (const ReceivedTransfer& t : at_once) whole.push_back(found_of(t));
  for (const ReceivedTransfer& t : in_pieces) pieces.push_back(found_of(t));
  for (const ReceivedTransfer& t : limited) cut.push_back(found_of(t));
  // Compared before the other checks, which then need to look at only one of the two readings.
  if (whole != pieces) fail("the transfers depend on how the bytes came");
  for (const Found& t : whole) check_transfer(t);
  check_rebuilds(line, whole);
  check_limited(whole, cut, small_limit);

  // A second source sends the same: its transfers are no duplicates of the first's.
  std::vector<RecordLayout> layouts;
  // Bit 0 selects table 1: a mask of 5 takes tables 1 and 3. A mask of 0 leaves no layouts, and
  // transfers are then stored with their lines alone.
  for (int table = 0; table < kTables; ++table)
    if ((mask >> table) & 1) layouts.push_back(fixed_layouts()[table]);
  std::vector<ReceivedTransfer> transfers;
  // A transfer's share of the memory budget stays with it; the copies hold none.
  const auto copy_of = [](const ReceivedTransfer& t) {
    ReceivedTransfer copy;
    copy.source = t.source;
    copy.content = t.content;
    copy.outcome = t.outcome;
    copy.why_incomplete = t.why_incomplete;
    copy.at = t.at;
    return copy;
  };
  // With store_limited, a transfer longer than the small limit reaches the database as incomplete,
  // which tries the path of refused transfers with a content that was cut.
  for (const ReceivedTransfer& t : store_limited ? limited : at_once) {
    transfers.push_back(copy_of(t));
    if (!two_sources) continue;
    // The copy follows its original directly, so the two sources alternate in the database and a
    // lookup by content alone would report a false duplicate.
    transfers.push_back(copy_of(t));
    transfers.back().source = "/dev/ttyUSB0";
  }
  record_all(transfers, layouts);
  return 0;
}
