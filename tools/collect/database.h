#pragma once
// Where collected transfers are recorded: three tables, the same in SQLite
// and in PostgreSQL, created when missing.
//   transfers  id, source, received_at, bytes, checksum, sha256, status
//              ('ok', 'checksum' or 'incomplete'), file (in the inbox),
//              duplicate_of (the first transfer of the same content from the
//              same source)
//   lines      transfer_id, line_no (from 1), text
//   records_N  transfer_id, line_no, field_F... for each --layout of table N:
//              one typed column per field that is not a constant
// Every transfer is recorded in one transaction: its row, its lines and its
// records, or nothing. Lines and records are written only in the transaction
// of their transfer, so they carry no reference check, which would cost a
// look-up per line. Values travel as bound parameters only; the one name
// built into SQL text, records_N and its field_F columns, is made of numbers.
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

struct Recorded {
  int64_t id = 0;
  std::optional<int64_t> duplicate_of;
};

class Database {
 public:
  virtual ~Database() = default;
  // Creates the tables that are missing, a records table for each layout,
  // and checks that existing ones take what will be written.
  virtual bool prepare(const std::vector<RecordLayout>& layouts, std::string& error) = 0;
  // One transfer in one transaction. A verified transfer whose source and
  // sha256 match an earlier verified one that is no duplicate itself gets
  // duplicate_of, and its lines and records are left out.
  virtual std::optional<Recorded> record(const TransferRow& row, std::string& error) = 0;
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

// The names of a layout's table and of a field's column.
std::string records_table_name(const RecordLayout& layout);
std::string column_name(const LayoutField& field);

}  // namespace collect
