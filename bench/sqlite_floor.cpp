// SQLite's single-writer floor for the collector's lines: a bare prepared
// insert of the same rows into a table of the same shape, one transaction
// per transfer, in WAL mode with every commit forced to the disk, as the
// collector writes them. A FILE written before gets the next transfers, as
// the collector's file does round after round. Prints the rows per second.
//   sqlite_floor FILE TRANSFERS LINES_PER_TRANSFER
#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// The bench's record lines: "TAG;N;" filled with 'x' to 38 characters.
std::vector<std::string> lines_of(const std::string& tag, int count) {
  std::vector<std::string> lines;
  for (int i = 0; i < count; ++i) {
    std::string line = tag + ";" + std::to_string(i) + ";";
    line.resize(38, 'x');
    lines.push_back(line);
  }
  return lines;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: sqlite_floor FILE TRANSFERS LINES_PER_TRANSFER\n");
    return 2;
  }
  const int transfers = std::atoi(argv[2]);
  const int count = std::atoi(argv[3]);
  sqlite3* db = nullptr;
  if (sqlite3_open(argv[1], &db) != SQLITE_OK) return 1;
  sqlite3_exec(db,
               "PRAGMA journal_mode = WAL; PRAGMA synchronous = FULL;"
               "CREATE TABLE IF NOT EXISTS lines (transfer_id INTEGER NOT NULL, line_no INTEGER NOT NULL, text TEXT NOT NULL, "
               "PRIMARY KEY (transfer_id, line_no)) WITHOUT ROWID;",
               nullptr, nullptr, nullptr);
  sqlite3_stmt* last = nullptr;
  sqlite3_prepare_v2(db, "SELECT coalesce(max(transfer_id), 0) FROM lines", -1, &last, nullptr);
  const int64_t first = sqlite3_step(last) == SQLITE_ROW ? sqlite3_column_int64(last, 0) + 1 : 1;
  sqlite3_finalize(last);
  std::vector<std::vector<std::string>> all;
  for (int t = 0; t < transfers; ++t) all.push_back(lines_of("floor" + std::to_string(first + t), count));
  sqlite3_stmt* insert = nullptr;
  sqlite3_prepare_v2(db, "INSERT INTO lines (transfer_id, line_no, text) VALUES (?1, ?2, ?3)", -1, &insert, nullptr);
  const auto start = std::chrono::steady_clock::now();
  for (int t = 0; t < transfers; ++t) {
    sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    for (int i = 0; i < count; ++i) {
      sqlite3_bind_int64(insert, 1, first + t);
      sqlite3_bind_int64(insert, 2, i + 1);
      sqlite3_bind_text(insert, 3, all[t][i].data(), static_cast<int>(all[t][i].size()), SQLITE_STATIC);
      if (sqlite3_step(insert) != SQLITE_DONE) return 1;
      sqlite3_reset(insert);
    }
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  sqlite3_finalize(insert);
  sqlite3_close(db);
  std::printf("%.0f\n", transfers * static_cast<double>(count) / seconds);
  return 0;
}
