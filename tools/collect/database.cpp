/*
 * Chooses the database backend from the form of the target, masks passwords in targets, and
 * derives the SQL names of record tables and columns from their numbers.
 */
#include "collect/database.h"

namespace collect {

namespace {
constexpr const char* kSqlitePrefix = "sqlite:";
}

std::unique_ptr<Database> open_database(const std::string& url, std::string& error,
                                        const std::string& application_name) {
  // 7 is the length of kSqlitePrefix, so sqlite:a.db opens a.db; the two must change together.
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

std::string records_table_name(const RecordLayout& layout) { return "records_" + std::to_string(layout.table); }

std::string column_name(const LayoutField& field) { return "field_" + std::to_string(field.number); }

}  // namespace collect
