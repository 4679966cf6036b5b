#pragma once
// Where collected transfers are recorded, the same tables in SQLite and in
// PostgreSQL, created when missing and upgraded at start when older:
//   transfers  id, source, received_at, bytes, checksum, sha256, status
//              ('ok', 'checksum' or 'incomplete'), file (in the inbox),
//              duplicate_of (the first transfer of the same content from the
//              same source)
//   lines      transfer_id, line_no (from 1), text
//   layouts    table_no, version, table_name, signature, created_at: each
//              layout of a table that records were cut by
//   replies    id, transfer_id, sent_at, file, bytes, sha256 (of the file
//              sent back after the transfer), status ('sent', 'incomplete'
//              or 'unreadable'), taken (bytes of the frame the peer took)
//   records_T  transfer_id, line_no, one typed column per field that is not
//              a constant (named by the program's EQU name, else field_F),
//              one timestamp column per date field followed by a time field;
//              records_T_vN for the Nth layout of table T
// Lines, replies and records refer to their transfer and go with it when it is
// deleted. Every transfer is recorded in one transaction: its row, its lines
// and its records, or nothing. Values travel as bound parameters only; the
// names built into SQL text are made of lower-case letters, digits and '_'.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "collect/record_layout.h"

namespace collect {

// The typed fields of the record lines that fit one layout.
struct TypedRecords {
  const RecordLayout* layout = nullptr;
  std::vector<std::pair<int, std::vector<std::string>>> rows;  // line number, values in column order
};

struct TransferRow {
  std::string source;
  std::string received_at;  // UTC, ISO 8601 with milliseconds
  uint64_t bytes = 0;
  int32_t checksum = 0;
  std::string sha256;  // hexadecimal
  std::string status;
  std::string file;                // relative to the inbox
  std::vector<std::string> lines;  // UTF-8; only verified transfers have lines
  std::vector<TypedRecords> records;
};

struct ReplyRow {
  int64_t transfer_id = 0;
  std::string sent_at;  // UTC, ISO 8601 with milliseconds
  std::string file;     // as --reply names it
  uint64_t bytes = 0;
  std::string sha256;
  std::string status;
  uint64_t taken = 0;
};

struct Recorded {
  int64_t id = 0;
  std::optional<int64_t> duplicate_of;
};

// The schema's version: PRAGMA user_version in SQLite, the highest version in
// the schema_version table in PostgreSQL. A database from before versions
// were kept (transfers without either) is version 1.
constexpr int kSchemaVersion = 3;

class Database {
 public:
  virtual ~Database() = default;
  // Brings an older schema up to kSchemaVersion, one version at a time, each
  // in one transaction; refuses a newer one. Then finds or creates the
  // records table of each layout: a layout whose columns differ from every
  // one the table had before gets a table of its own. notices gets what an
  // operator wants to know (an upgrade, a new records table).
  virtual bool prepare(const std::vector<RecordLayout>& layouts, std::vector<std::string>& notices,
                       std::string& error) = 0;
  // One transfer in one transaction. A verified transfer whose source and
  // sha256 match an earlier verified one that is no duplicate itself gets
  // duplicate_of, and its lines and records are left out.
  virtual std::optional<Recorded> record(const TransferRow& row, std::string& error) = 0;
  // A reply in its own transaction; its id.
  virtual std::optional<int64_t> record_reply(const ReplyRow& row, std::string& error) = 0;
  // The file and source of every transfer recorded; nothing on an error.
  virtual std::optional<std::vector<std::pair<std::string, std::string>>> recorded_files(std::string& error) = 0;
};

// sqlite:FILE, or PostgreSQL as libpq takes it (postgresql:// or postgres://
// URI, or key=value pairs), the PG* variables filling in what it leaves out;
// application_name is the server's unless the target or PGAPPNAME sets one.
// Nothing, with a one-line reason in error, when it cannot be opened.
std::unique_ptr<Database> open_database(const std::string& url, std::string& error,
                                        const std::string& application_name = "dctool-collect");
std::unique_ptr<Database> open_sqlite_database(const std::string& file, std::string& error);
std::unique_ptr<Database> open_postgres_database(const std::string& url, std::string& error,
                                                 const std::string& application_name = "dctool-collect");
// Whether a target names PostgreSQL; whether it is well formed (false with the reason).
bool is_postgres_target(const std::string& target);
bool check_database_target(const std::string& target, std::string& error);
// The target with its password (in the user part, a password= parameter or
// pair) replaced by "***", fit for a log.
std::string redacted_url(const std::string& url);
std::string redacted_conninfo(const std::string& conninfo);

enum class ColumnKind { Number, Text, Timestamp };

struct RecordColumn {
  std::string name;
  ColumnKind kind = ColumnKind::Text;
  int digits = 0;  // numbers: the field's digits, before and after the point
};
// The columns of a layout's records table after transfer_id and line_no, in
// the order of cut_record_line's values.
std::vector<RecordColumn> record_columns(const RecordLayout& layout);
// What tells one layout of a table from another: its columns' names and kinds.
std::string layout_signature(const RecordLayout& layout);
// records_T for the first layout of table T, records_T_vN for the Nth.
std::string records_table_name(int table, int version);
// The log line for a layout that got a new records table.
std::string new_layout_notice(int table, int version, const std::string& table_name, const std::string& signature);
// The message for a database that a newer collector upgraded.
std::string newer_schema_message(int version);

}  // namespace collect
