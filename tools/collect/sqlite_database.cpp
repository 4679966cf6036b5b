// The database in one SQLite file: write-ahead log, so that readers never
// wait for the collector; a busy timeout, so that a reader's lock delays a
// transfer instead of failing it; every commit forced to the disk.
// Numbers go in as integers, or as binary floating point where that keeps
// every digit (15 significant digits at most), so that they compare, sort and
// add up as numbers; a longer one stays text. A field of up to 15 digits gets
// a NUMERIC column; a wider one a column without a type, since NUMERIC would
// turn its long texts into floating point and lose their last digits.
#include <sqlite3.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <mutex>

#include "collect/database.h"

namespace collect {

namespace {

constexpr int kBusyTimeoutMs = 10000;
constexpr int kCheckpointPages = 1000;  // SQLite's own automatic threshold
// Past this the log is copied within the writer's turn, where no other write
// follows it, so that the next one may start the log again from its head.
constexpr int kLogPagesBound = 8000;
constexpr int kExactDigits = 15;       // what a double holds of any decimal
constexpr size_t kIntegerDigits = 18;  // what a 64-bit integer holds of any

// Version 1, the schema before versions were kept.
constexpr const char* kSchemaVersion1 = R"(
CREATE TABLE IF NOT EXISTS transfers (
  id INTEGER PRIMARY KEY,
  source TEXT NOT NULL,
  received_at TEXT NOT NULL,
  bytes INTEGER NOT NULL,
  checksum INTEGER NOT NULL,
  sha256 TEXT NOT NULL,
  status TEXT NOT NULL CHECK (status IN ('ok', 'checksum', 'incomplete')),
  file TEXT NOT NULL,
  duplicate_of INTEGER REFERENCES transfers (id));
CREATE INDEX IF NOT EXISTS transfers_by_content ON transfers (source, sha256);
CREATE TABLE IF NOT EXISTS lines (
  transfer_id INTEGER NOT NULL,
  line_no INTEGER NOT NULL,
  text TEXT NOT NULL,
  PRIMARY KEY (transfer_id, line_no)) WITHOUT ROWID;
)";

// Version 2: references to the transfers (a table gets them only by being
// made again), the time index, and the layouts; version 1's records tables
// are the first layout of their table, whatever it was.
constexpr const char* kSchemaVersion2 = R"(
CREATE TABLE lines_2 (
  transfer_id INTEGER NOT NULL REFERENCES transfers (id) ON DELETE CASCADE,
  line_no INTEGER NOT NULL,
  text TEXT NOT NULL,
  PRIMARY KEY (transfer_id, line_no)) WITHOUT ROWID;
INSERT INTO lines_2 SELECT transfer_id, line_no, text FROM lines;
DROP TABLE lines;
ALTER TABLE lines_2 RENAME TO lines;
CREATE INDEX transfers_by_time ON transfers (received_at);
CREATE TABLE layouts (
  table_no INTEGER NOT NULL,
  version INTEGER NOT NULL,
  table_name TEXT NOT NULL UNIQUE,
  signature TEXT NOT NULL,
  created_at TEXT NOT NULL,
  PRIMARY KEY (table_no, version));
)";

// Version 3: the files sent back.
constexpr const char* kSchemaVersion3 = R"(
CREATE TABLE replies (
  id INTEGER PRIMARY KEY,
  transfer_id INTEGER NOT NULL REFERENCES transfers (id) ON DELETE CASCADE,
  sent_at TEXT NOT NULL,
  file TEXT NOT NULL,
  bytes INTEGER NOT NULL,
  sha256 TEXT NOT NULL,
  status TEXT NOT NULL CHECK (status IN ('sent', 'incomplete', 'unreadable')),
  taken INTEGER NOT NULL);
CREATE INDEX replies_by_transfer ON replies (transfer_id);
)";

constexpr const char* kVersion1Layout = "(as version 1 of the schema made it)";

// A prepared statement, finalized with its owner.
class Statement {
 public:
  Statement() = default;
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  ~Statement() { sqlite3_finalize(statement_); }
  bool prepare(sqlite3* db, const std::string& sql) {
    sqlite3_finalize(statement_);
    statement_ = nullptr;
    return sqlite3_prepare_v3(db, sql.c_str(), -1, SQLITE_PREPARE_PERSISTENT, &statement_, nullptr) == SQLITE_OK;
  }
  sqlite3_stmt* get() const { return statement_; }
  void bind(int i, const std::string& text) {
    sqlite3_bind_text(statement_, i, text.data(), static_cast<int>(text.size()), SQLITE_STATIC);
  }
  void bind(int i, int64_t value) { sqlite3_bind_int64(statement_, i, value); }
  // Runs it to its end; false on an error. Leaves it reset.
  bool run() {
    int rc = SQLITE_ROW;
    while (rc == SQLITE_ROW) rc = sqlite3_step(statement_);
    sqlite3_reset(statement_);
    return rc == SQLITE_DONE;
  }
  // The first column of its first row, if there is one.
  std::optional<int64_t> first_integer() {
    std::optional<int64_t> value;
    if (sqlite3_step(statement_) == SQLITE_ROW) value = sqlite3_column_int64(statement_, 0);
    sqlite3_reset(statement_);
    return value;
  }

 private:
  sqlite3_stmt* statement_ = nullptr;
};

struct RecordsInsert {
  const RecordLayout* layout;
  std::unique_ptr<Statement> statement;
  std::vector<RecordColumn> columns;
};

// Digits of a plain decimal text ("-12.25"), leading zeros not counted.
size_t significant_digits(const std::string& text) {
  size_t digits = 0;
  bool started = false;
  for (const char c : text) {
    if (c < '0' || c > '9') continue;
    started = started || c != '0';
    if (started) ++digits;
  }
  return digits;
}

// The connections of this process write one at a time, taking turns here
// rather than in SQLite's busy handler, which sleeps and tries again.
std::mutex& writer() {
  static std::mutex lock;
  return lock;
}

class SqliteDatabase : public Database {
 public:
  explicit SqliteDatabase(sqlite3* db) : db_(db) {}
  ~SqliteDatabase() override {
    inserts_.clear();
    find_first_.reset();
    insert_transfer_.reset();
    insert_line_.reset();
    insert_reply_.reset();
    sqlite3_close_v2(db_);
  }

  bool configure(std::string& error) {
    sqlite3_busy_timeout(db_, kBusyTimeoutMs);
    // Copying the log into the file waits until the writer is done, so that
    // the next transfer's connection writes meanwhile (see record).
    sqlite3_wal_hook(db_, [](void* self, sqlite3*, const char*, int pages) {
      static_cast<SqliteDatabase*>(self)->wal_pages_ = pages;
      return SQLITE_OK;
    }, this);
    return execute("PRAGMA journal_mode = WAL; PRAGMA synchronous = FULL; PRAGMA foreign_keys = ON;", error);
  }

  bool prepare(const std::vector<RecordLayout>& layouts, std::vector<std::string>& notices,
               std::string& error) override {
    if (!upgrade(notices, error)) return false;
    if (!execute("BEGIN IMMEDIATE", error)) return false;
    for (const RecordLayout& layout : layouts) {
      const std::optional<std::string> table = layout_table(layout, notices, error);
      if (!table) return rollback(), false;
      tables_.emplace_back(&layout, *table);
    }
    if (!execute("COMMIT", error)) return rollback(), false;
    // The collector writes lines and records only in the transaction of
    // their transfer, so they refer to it by construction: its own inserts
    // skip the look-up per line that the reference check costs (readers and
    // the upgrade above keep the check, and deletions cascade for them).
    if (!execute("PRAGMA foreign_keys = OFF", error)) return false;
    find_first_ = statement(
        "SELECT id FROM transfers WHERE source = ?1 AND sha256 = ?2 AND status = 'ok' AND duplicate_of IS NULL "
        "ORDER BY id LIMIT 1", error);
    insert_transfer_ = statement(
        "INSERT INTO transfers (source, received_at, bytes, checksum, sha256, status, file, duplicate_of) "
        "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)", error);
    insert_line_ = statement("INSERT INTO lines (transfer_id, line_no, text) VALUES (?1, ?2, ?3)", error);
    insert_reply_ = statement(
        "INSERT INTO replies (transfer_id, sent_at, file, bytes, sha256, status, taken) "
        "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)", error);
    for (const auto& [layout, table] : tables_) {
      inserts_.push_back({layout, statement(records_insert(*layout, table), error), record_columns(*layout)});
      if (!inserts_.back().statement) return false;
    }
    return find_first_ && insert_transfer_ && insert_line_ && insert_reply_;
  }

  std::optional<Recorded> record(const TransferRow& row, std::string& error) override {
    std::optional<Recorded> recorded = record_committed(row, error);
    if (recorded) checkpoint();
    return recorded;
  }

  std::optional<int64_t> record_reply(const ReplyRow& row, std::string& error) override {
    const std::lock_guard<std::mutex> lock(writer());
    Statement& s = *insert_reply_;
    s.bind(1, row.transfer_id);
    s.bind(2, row.sent_at);
    s.bind(3, row.file);
    s.bind(4, static_cast<int64_t>(row.bytes));
    s.bind(5, row.sha256);
    s.bind(6, row.status);
    s.bind(7, static_cast<int64_t>(row.taken));
    if (!s.run()) return error = message(), std::nullopt;
    return sqlite3_last_insert_rowid(db_);
  }

  std::optional<std::vector<std::pair<std::string, std::string>>> recorded_files(std::string& error) override {
    Statement files;
    if (!files.prepare(db_, "SELECT file, source FROM transfers")) return error = message(), std::nullopt;
    std::vector<std::pair<std::string, std::string>> out;
    int rc;
    while ((rc = sqlite3_step(files.get())) == SQLITE_ROW) {
      out.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(files.get(), 0)),
                       reinterpret_cast<const char*>(sqlite3_column_text(files.get(), 1)));
    }
    if (rc != SQLITE_DONE) return error = message(), std::nullopt;
    return out;
  }

 private:
  std::optional<Recorded> record_committed(const TransferRow& row, std::string& error) {
    const std::lock_guard<std::mutex> lock(writer());
    if (!execute("BEGIN IMMEDIATE", error)) return std::nullopt;
    std::optional<Recorded> recorded = insert(row, error);
    if (recorded && execute("COMMIT", error)) {
      if (wal_pages_ >= kLogPagesBound) checkpoint();
      return recorded;
    }
    if (recorded) error = message();
    rollback();
    return std::nullopt;
  }

  // Outside the writers' turns: a passive checkpoint copies what the log
  // holds while another connection goes on writing; the commit was forced to
  // the disk in the log already. One that finds another under way gives way.
  // Writers that never pause would keep the log from starting again at its
  // head and let it grow: past kLogPagesBound it is copied in the turn.
  void checkpoint() {
    if (wal_pages_ < kCheckpointPages) return;
    wal_pages_ = 0;
    sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
  }

  std::optional<Recorded> insert(const TransferRow& row, std::string& error) {
    Recorded recorded;
    if (row.status == "ok") {
      find_first_->bind(1, row.source);
      find_first_->bind(2, row.sha256);
      recorded.duplicate_of = find_first_->first_integer();
    }
    Statement& t = *insert_transfer_;
    t.bind(1, row.source);
    t.bind(2, row.received_at);
    t.bind(3, static_cast<int64_t>(row.bytes));
    t.bind(4, static_cast<int64_t>(row.checksum));
    t.bind(5, row.sha256);
    t.bind(6, row.status);
    t.bind(7, row.file);
    if (recorded.duplicate_of) t.bind(8, *recorded.duplicate_of);
    else sqlite3_bind_null(t.get(), 8);
    if (!t.run()) return error = message(), std::nullopt;
    recorded.id = sqlite3_last_insert_rowid(db_);
    if (recorded.duplicate_of) return recorded;
    for (size_t i = 0; i < row.lines.size(); ++i) {
      insert_line_->bind(1, recorded.id);
      insert_line_->bind(2, static_cast<int64_t>(i + 1));
      insert_line_->bind(3, row.lines[i]);
      if (!insert_line_->run()) return error = message(), std::nullopt;
    }
    for (const TypedRecords& records : row.records) {
      if (!insert_records(recorded.id, records)) return error = message(), std::nullopt;
    }
    return recorded;
  }

  bool insert_records(int64_t id, const TypedRecords& records) {
    const RecordsInsert* insert = nullptr;
    for (const RecordsInsert& candidate : inserts_)
      if (candidate.layout == records.layout) insert = &candidate;
    if (insert == nullptr) return false;
    Statement& s = *insert->statement;
    for (const auto& [line_no, values] : records.rows) {
      s.bind(1, id);
      s.bind(2, static_cast<int64_t>(line_no));
      for (size_t i = 0; i < values.size() && i < insert->columns.size(); ++i)
        bind_value(s, static_cast<int>(i + 3), insert->columns[i].kind, values[i]);
      if (!s.run()) return false;
    }
    return true;
  }

  static void bind_value(Statement& s, int i, ColumnKind kind, const std::string& value) {
    if (kind == ColumnKind::Timestamp && value.empty()) return (void)sqlite3_bind_null(s.get(), i);
    if (kind != ColumnKind::Number) return s.bind(i, value);
    const size_t digits = significant_digits(value);
    if (value.find('.') == std::string::npos && digits <= kIntegerDigits)
      return s.bind(i, static_cast<int64_t>(std::atoll(value.c_str())));
    if (digits <= static_cast<size_t>(kExactDigits))
      return (void)sqlite3_bind_double(s.get(), i, std::strtod(value.c_str(), nullptr));
    s.bind(i, value);
  }

  static std::string records_schema(const RecordLayout& layout, const std::string& table) {
    std::string sql = "CREATE TABLE " + table +
                      " (transfer_id INTEGER NOT NULL REFERENCES transfers (id) ON DELETE CASCADE, "
                      "line_no INTEGER NOT NULL";
    for (const RecordColumn& column : record_columns(layout))
      sql += ", " + column.name +
             (column.kind != ColumnKind::Number ? " TEXT" : column.digits <= kExactDigits ? " NUMERIC" : "");
    return sql + ", PRIMARY KEY (transfer_id, line_no)) WITHOUT ROWID;";
  }

  static std::string records_insert(const RecordLayout& layout, const std::string& table) {
    std::string names = "transfer_id, line_no";
    std::string values = "?1, ?2";
    int i = 2;
    for (const RecordColumn& column : record_columns(layout)) {
      names += ", " + column.name;
      values += ", ?" + std::to_string(++i);
    }
    return "INSERT INTO " + table + " (" + names + ") VALUES (" + values + ")";
  }

  // The version in the file's header; a file with transfers but no version is version 1.
  std::optional<int> schema_version(std::string& error) {
    Statement version;
    if (!version.prepare(db_, "PRAGMA user_version")) return error = message(), std::nullopt;
    const int64_t kept = version.first_integer().value_or(0);
    if (kept != 0) return static_cast<int>(kept);
    Statement tables;
    if (!tables.prepare(db_, "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = 'transfers'"))
      return error = message(), std::nullopt;
    return tables.first_integer().value_or(0) > 0 ? 1 : 0;
  }

  // Each step in a transaction of its own, which also sets the version.
  bool upgrade(std::vector<std::string>& notices, std::string& error) {
    const std::function<bool(std::string&)> steps[] = {
        [this](std::string& e) { return execute(kSchemaVersion1, e); },
        [this](std::string& e) { return to_version_2(e); },
        [this](std::string& e) { return execute(kSchemaVersion3, e); },
    };
    static_assert(std::size(steps) == kSchemaVersion);
    std::optional<int> from;
    for (int target = 1; target <= kSchemaVersion; ++target) {
      if (!execute("BEGIN IMMEDIATE", error)) return false;
      const std::optional<int> version = schema_version(error);
      if (!version) return rollback(), false;
      if (*version > kSchemaVersion) return error = newer_schema_message(*version), rollback(), false;
      if (!from) from = *version;
      if (*version >= target) {
        if (!execute("COMMIT", error)) return rollback(), false;
        continue;
      }
      if (!steps[target - 1](error) || !execute("PRAGMA user_version = " + std::to_string(target), error) ||
          !execute("COMMIT", error)) {
        error = "upgrading the schema to version " + std::to_string(target) + ": " + error;
        return rollback(), false;
      }
    }
    if (*from > 0 && *from < kSchemaVersion)
      notices.push_back("upgraded the database from schema version " + std::to_string(*from) + " to " +
                        std::to_string(kSchemaVersion));
    return true;
  }

  bool to_version_2(std::string& error) {
    std::vector<std::string> old_tables;
    {
      Statement tables;
      if (!tables.prepare(db_, "SELECT name FROM sqlite_master WHERE type = 'table' AND name GLOB 'records_[0-9]*'"))
        return error = message(), false;
      while (sqlite3_step(tables.get()) == SQLITE_ROW)
        old_tables.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(tables.get(), 0)));
    }
    if (!execute(kSchemaVersion2, error)) return false;
    for (const std::string& table : old_tables) {
      if (!rebuild_with_reference(table, error)) return false;
      const std::string number = table.substr(std::strlen("records_"));
      if (!execute("INSERT INTO layouts VALUES (" + std::to_string(std::atoi(number.c_str())) + ", 1, '" + table +
                   "', '" + kVersion1Layout + "', strftime('%Y-%m-%dT%H:%M:%fZ', 'now'))", error))
        return false;
    }
    return true;
  }

  // A version 1 records table made again with its reference to the transfers.
  bool rebuild_with_reference(const std::string& table, std::string& error) {
    std::string columns;
    {
      Statement info;
      if (!info.prepare(db_, "SELECT name FROM pragma_table_info('" + table + "') WHERE name GLOB 'field_[0-9]*'"))
        return error = message(), false;
      while (sqlite3_step(info.get()) == SQLITE_ROW)
        columns += std::string(", ") + reinterpret_cast<const char*>(sqlite3_column_text(info.get(), 0));
    }
    std::string typed;
    for (size_t at = 2; at < columns.size();) {
      const size_t end = std::min(columns.find(',', at), columns.size());
      typed += ", " + columns.substr(at, end - at) + " TEXT";
      at = end + 2;
    }
    return execute("CREATE TABLE " + table + "_2 (transfer_id INTEGER NOT NULL REFERENCES transfers (id) ON DELETE "
                   "CASCADE, line_no INTEGER NOT NULL" + typed + ", PRIMARY KEY (transfer_id, line_no)) WITHOUT ROWID;"
                   "INSERT INTO " + table + "_2 SELECT transfer_id, line_no" + columns + " FROM " + table + ";"
                   "DROP TABLE " + table + "; ALTER TABLE " + table + "_2 RENAME TO " + table + ";", error);
  }

  // The table of the layout: the one whose layout had the same columns, or a new one.
  std::optional<std::string> layout_table(const RecordLayout& layout, std::vector<std::string>& notices,
                                          std::string& error) {
    const std::string signature = layout_signature(layout);
    Statement known;
    if (!known.prepare(db_, "SELECT table_name FROM layouts WHERE table_no = ?1 AND signature = ?2 "
                            "ORDER BY version DESC LIMIT 1"))
      return error = message(), std::nullopt;
    known.bind(1, static_cast<int64_t>(layout.table));
    known.bind(2, signature);
    if (sqlite3_step(known.get()) == SQLITE_ROW)
      return std::string(reinterpret_cast<const char*>(sqlite3_column_text(known.get(), 0)));
    Statement last;
    if (!last.prepare(db_, "SELECT coalesce(max(version), 0) FROM layouts WHERE table_no = ?1"))
      return error = message(), std::nullopt;
    last.bind(1, static_cast<int64_t>(layout.table));
    const int version = static_cast<int>(last.first_integer().value_or(0)) + 1;
    const std::string table = records_table_name(layout.table, version);
    Statement add;
    if (!execute(records_schema(layout, table), error) ||
        !add.prepare(db_, "INSERT INTO layouts VALUES (?1, ?2, ?3, ?4, strftime('%Y-%m-%dT%H:%M:%fZ', 'now'))"))
      return error = error.empty() ? message() : error, std::nullopt;
    add.bind(1, static_cast<int64_t>(layout.table));
    add.bind(2, static_cast<int64_t>(version));
    add.bind(3, table);
    add.bind(4, signature);
    if (!add.run()) return error = message(), std::nullopt;
    notices.push_back(new_layout_notice(layout.table, version, table, signature));
    return table;
  }

  std::unique_ptr<Statement> statement(const std::string& sql, std::string& error) {
    auto s = std::make_unique<Statement>();
    if (s->prepare(db_, sql)) return s;
    error = message();
    return nullptr;
  }

  bool execute(const std::string& sql, std::string& error) {
    char* failure = nullptr;
    if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &failure) == SQLITE_OK) return true;
    error = failure != nullptr ? failure : message();
    sqlite3_free(failure);
    return false;
  }

  void rollback() {
    if (sqlite3_get_autocommit(db_) == 0) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
  }

  std::string message() const { return sqlite3_errmsg(db_); }

  sqlite3* db_;
  int wal_pages_ = 0;  // in the log after this connection's last commit
  std::unique_ptr<Statement> find_first_;
  std::unique_ptr<Statement> insert_transfer_;
  std::unique_ptr<Statement> insert_line_;
  std::unique_ptr<Statement> insert_reply_;
  std::vector<RecordsInsert> inserts_;
  std::vector<std::pair<const RecordLayout*, std::string>> tables_;
};

}  // namespace

std::unique_ptr<Database> open_sqlite_database(const std::string& file, std::string& error) {
  // Without its allocation counts, which the collector never reads, SQLite
  // takes no process-wide lock for each allocation of its four connections.
  // Too late once SQLite is in use, which then only keeps its counts.
  static const bool counts_off = sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0) == SQLITE_OK;
  (void)counts_off;
  sqlite3* db = nullptr;
  const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
  if (sqlite3_open_v2(file.c_str(), &db, flags, nullptr) != SQLITE_OK) {
    error = "sqlite:" + file + ": " + (db != nullptr ? sqlite3_errmsg(db) : "cannot open");
    sqlite3_close_v2(db);
    return nullptr;
  }
  auto database = std::make_unique<SqliteDatabase>(db);
  if (!database->configure(error)) {
    error = "sqlite:" + file + ": " + error;
    return nullptr;
  }
  return database;
}

}  // namespace collect
