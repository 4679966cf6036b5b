// The database in one SQLite file: write-ahead log, so that readers never
// wait for the collector; a busy timeout, so that a reader's lock delays a
// transfer instead of failing it; every commit forced to the disk.
#include <sqlite3.h>

#include <mutex>

#include "collect/database.h"

namespace collect {

namespace {

constexpr int kBusyTimeoutMs = 10000;

constexpr const char* kSchema = R"(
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
};

class SqliteDatabase : public Database {
 public:
  explicit SqliteDatabase(sqlite3* db) : db_(db) {}
  ~SqliteDatabase() override {
    inserts_.clear();
    find_first_.reset();
    insert_transfer_.reset();
    insert_line_.reset();
    sqlite3_close_v2(db_);
  }

  bool configure(std::string& error) {
    sqlite3_busy_timeout(db_, kBusyTimeoutMs);
    return execute("PRAGMA journal_mode = WAL; PRAGMA synchronous = FULL; PRAGMA foreign_keys = ON;", error);
  }

  bool prepare(const std::vector<RecordLayout>& layouts, std::string& error) override {
    if (!execute(std::string("BEGIN IMMEDIATE;") + kSchema, error)) return rollback(), false;
    for (const RecordLayout& layout : layouts) {
      if (!execute(records_schema(layout), error)) return rollback(), false;
    }
    if (!execute("COMMIT", error)) return rollback(), false;
    find_first_ = statement(
        "SELECT id FROM transfers WHERE source = ?1 AND sha256 = ?2 AND status = 'ok' AND duplicate_of IS NULL "
        "ORDER BY id LIMIT 1", error);
    insert_transfer_ = statement(
        "INSERT INTO transfers (source, received_at, bytes, checksum, sha256, status, file, duplicate_of) "
        "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)", error);
    insert_line_ = statement("INSERT INTO lines (transfer_id, line_no, text) VALUES (?1, ?2, ?3)", error);
    for (const RecordLayout& layout : layouts) {
      inserts_.push_back({&layout, statement(records_insert(layout), error)});
      if (!inserts_.back().statement) return false;
    }
    return find_first_ && insert_transfer_ && insert_line_;
  }

  // The connections of this process write one at a time, taking turns here
  // rather than in SQLite's busy handler, which sleeps and tries again.
  std::optional<Recorded> record(const TransferRow& row, std::string& error) override {
    static std::mutex writer;
    const std::lock_guard<std::mutex> lock(writer);
    if (!execute("BEGIN IMMEDIATE", error)) return std::nullopt;
    std::optional<Recorded> recorded = insert(row, error);
    if (recorded && execute("COMMIT", error)) return recorded;
    if (recorded) error = message();
    rollback();
    return std::nullopt;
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
    Statement* s = nullptr;
    for (const RecordsInsert& insert : inserts_)
      if (insert.layout == records.layout) s = insert.statement.get();
    if (s == nullptr) return false;
    for (const auto& [line_no, values] : records.rows) {
      s->bind(1, id);
      s->bind(2, static_cast<int64_t>(line_no));
      for (size_t i = 0; i < values.size(); ++i) s->bind(static_cast<int>(i + 3), values[i]);
      if (!s->run()) return false;
    }
    return true;
  }

  // Numbers keep every digit as text: SQLite would turn them into binary
  // floating point, which holds 18 digits only approximately.
  static std::string records_schema(const RecordLayout& layout) {
    std::string sql = "CREATE TABLE IF NOT EXISTS " + records_table_name(layout) +
                      " (transfer_id INTEGER NOT NULL, line_no INTEGER NOT NULL";
    for (const LayoutField* field : layout.columns()) sql += ", " + column_name(*field) + " TEXT";
    return sql + ", PRIMARY KEY (transfer_id, line_no)) WITHOUT ROWID;";
  }

  static std::string records_insert(const RecordLayout& layout) {
    std::string names = "transfer_id, line_no";
    std::string values = "?1, ?2";
    int i = 2;
    for (const LayoutField* field : layout.columns()) {
      names += ", " + column_name(*field);
      values += ", ?" + std::to_string(++i);
    }
    return "INSERT INTO " + records_table_name(layout) + " (" + names + ") VALUES (" + values + ")";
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
  std::unique_ptr<Statement> find_first_;
  std::unique_ptr<Statement> insert_transfer_;
  std::unique_ptr<Statement> insert_line_;
  std::vector<RecordsInsert> inserts_;
};

}  // namespace

std::unique_ptr<Database> open_sqlite_database(const std::string& file, std::string& error) {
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
