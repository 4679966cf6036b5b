#include "collect/database.h"

#include <cstdlib>

namespace collect {

namespace {
constexpr const char* kSqlitePrefix = "sqlite:";
}

std::unique_ptr<Database> open_database(const std::string& url, std::string& error,
                                        const std::string& application_name) {
  if (url.rfind(kSqlitePrefix, 0) == 0) return open_sqlite_database(url.substr(7), error);
  if (is_postgres_target(url)) return open_postgres_database(url, error, application_name);
  error = redacted_url(url) + ": not sqlite:FILE or postgresql://...";
  return nullptr;
}

std::string redacted_url(const std::string& url) {
  if (url.find("://") == std::string::npos && url.find('=') != std::string::npos) return redacted_conninfo(url);
  std::string out = url;
  const size_t scheme = out.find("://");
  const size_t at = out.find('@', scheme == std::string::npos ? 0 : scheme + 3);
  if (scheme != std::string::npos && at != std::string::npos) {
    const size_t colon = out.find(':', scheme + 3);
    if (colon != std::string::npos && colon < at) out.replace(colon + 1, at - colon - 1, "***");
  }
  for (size_t p = out.find("password="); p != std::string::npos; p = out.find("password=", p + 1)) {
    const size_t start = p + 9;
    const size_t end = out.find_first_of("&; ", start);
    out.replace(start, (end == std::string::npos ? out.size() : end) - start, "***");
  }
  return out;
}

namespace {

constexpr size_t kNameLimit = 63;  // PostgreSQL's longest name

// An EQU name as a column name: lower case, so that no query needs quotes.
std::string sql_name(const std::string& given) {
  std::string name;
  for (const char c : given) name += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  const bool fits = !name.empty() && name.size() <= kNameLimit && !(name[0] >= '0' && name[0] <= '9') &&
                    name.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789_") == std::string::npos;
  return fits ? name : "";
}

bool taken(const std::vector<RecordColumn>& columns, const std::string& name) {
  if (name == "transfer_id" || name == "line_no") return true;
  for (const RecordColumn& column : columns)
    if (column.name == name) return true;
  return false;
}

const char* kind_text(ColumnKind kind) {
  switch (kind) {
    case ColumnKind::Number: return "number";
    case ColumnKind::Text: return "text";
    case ColumnKind::Timestamp: return "timestamp";
  }
  return "";
}

}  // namespace

std::vector<RecordColumn> record_columns(const RecordLayout& layout) {
  std::vector<RecordColumn> columns;
  for (const LayoutField* field : layout.columns()) {
    std::string name = sql_name(field->name);
    if (name.empty() || taken(columns, name)) name = "field_" + std::to_string(field->number);
    const bool number = field->kind == FieldKind::Number;
    columns.push_back({name, number ? ColumnKind::Number : ColumnKind::Text,
                       number ? std::abs(field->int_digits) + field->decimals : 0});
  }
  for (const TimestampPair& pair : layout.timestamp_pairs()) {
    std::string name = columns[pair.date].name + "_" + columns[pair.time].name;
    if (name.size() > kNameLimit || taken(columns, name)) name = "timestamp_" + std::to_string(pair.date + 1);
    columns.push_back({name, ColumnKind::Timestamp});
  }
  return columns;
}

std::string layout_signature(const RecordLayout& layout) {
  std::string signature;
  for (const RecordColumn& column : record_columns(layout))
    signature += (signature.empty() ? "" : ", ") + column.name + " " + kind_text(column.kind);
  return signature;
}

std::string records_table_name(int table, int version) {
  const std::string name = "records_" + std::to_string(table);
  return version <= 1 ? name : name + "_v" + std::to_string(version);
}

std::string new_layout_notice(int table, int version, const std::string& table_name, const std::string& signature) {
  std::string text = "table " + std::to_string(table) + ": ";
  if (version > 1) text += "the layout differs from the " + std::to_string(version - 1) + " before; ";
  return text + "its records go into " + table_name + " (" + signature + ")";
}

std::string newer_schema_message(int version) {
  return "the database has schema version " + std::to_string(version) + ", newer than this collector's " +
         std::to_string(kSchemaVersion) + ": a newer dctool upgraded it; run that one (this one would not know its tables)";
}

}  // namespace collect
