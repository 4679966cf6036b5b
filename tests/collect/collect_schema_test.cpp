// The schema's versions: a database that today's collector made before
// versions were kept (version 1, from a fixture), and every later version,
// upgraded in order at start, each step whole or not at all; a newer one
// refused; a layout that changes gets a table of its own and the service
// goes on; records typed so that SQLite compares and adds up numbers.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "collect/collect_test_support.h"
#include "collect/database.h"

namespace {

using collect_test::Collector;
using collect_test::Rows;
using collect_test::Terminal;
using transfer_test::ScratchDirectory;

// Table 1 with names for its fields, and a date and a time that make a moment.
constexpr const char* kNamedLayout = R"(
QTY     EQU     1.1
ITEM    EQU     1.3
DAY     EQU     1.5
CLOCK   EQU     1.7
        DATADEF
        FIELD   NUMERIC, FORMAT_PAD, -5, 2
        FIELD   CONST, 0, ";"
        FIELD   ALPHA, FORMAT_PAD|FORMAT_LEFT, 8
        FIELD   CONST, 0, ";"
        FIELD   DATE, DATE_YMD
        FIELD   CONST, 0, " "
        FIELD   TIME, TIME_SECONDS
        END
)";
// The same with a field more at its end.
constexpr const char* kWiderLayout = R"(
QTY     EQU     1.1
ITEM    EQU     1.3
DAY     EQU     1.5
CLOCK   EQU     1.7
        DATADEF
        FIELD   NUMERIC, FORMAT_PAD, -5, 2
        FIELD   CONST, 0, ";"
        FIELD   ALPHA, FORMAT_PAD|FORMAT_LEFT, 8
        FIELD   CONST, 0, ";"
        FIELD   DATE, DATE_YMD
        FIELD   CONST, 0, " "
        FIELD   TIME, TIME_SECONDS
        FIELD   CONST, 0, ";"
        FIELD   NUMERIC, FORMAT_PAD, 16, 2
        END
)";
// Nine characters of quantity (sign, five digits, point, two decimals), eight of item, then day
// and clock. The constants count as fields too, which is why the named ones are 1, 3, 5 and 7.
const std::string kLine = "     3.50;AB12    ;2026.12.24 08:30:00";

// A file that cannot be opened gives an empty string and no failure of its own.
std::string fixture(const std::string& name) {
  std::ifstream in(std::string(COLLECT_FIXTURES_DIR) + "/" + name);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Started at the first call and shared by the tests that follow in this process. The SQLite tests
// do not call it, so they run without starting a server.
collect_test::PostgresServer& postgres_server() {
  static collect_test::PostgresServer server;
  return server;
}

// Runs each test once per database. The helpers hide the difference: url_ is what the collector is
// given, and file_ is the path for reading SQLite directly, left empty for PostgreSQL.
class CollectSchema : public testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
    dir_.write("named.dcm", kNamedLayout);
    dir_.write("wider.dcm", kWiderLayout);
    if (sqlite()) {
      file_ = dir_.file("inbox/collect.sqlite");
      url_ = "sqlite:" + file_;
      // SQLite creates a missing database file but not its directory, and make_version() writes
      // the file before any collector has run.
      mkdir(dir_.file("inbox").c_str(), 0700);
      return;
    }
    // A machine without the server programs skips the test, but a server that is installed and
    // does not start is a failure.
    if (!postgres_server().installed()) GTEST_SKIP() << "the PostgreSQL server programs are not installed";
    ASSERT_TRUE(postgres_server().running()) << "the private PostgreSQL server did not start";
    // The server is shared, so the counter gives each test a database of its own: schema_1,
    // schema_2 and so on.
    static int databases = 0;
    url_ = postgres_server().new_database("schema_" + std::to_string(++databases));
  }
  bool sqlite() const { return GetParam() == "sqlite"; }
  Rows rows(const std::string& sql) const {
    return sqlite() ? collect_test::sqlite_rows(file_, sql) : collect_test::postgres_rows(url_, sql);
  }
  // The first value of the first row, or an empty string when there is no row. A count of nothing
  // is therefore "0" and stays distinct from a query that returned no rows.
  std::string one(const std::string& sql) const {
    const Rows r = rows(sql);
    return r.empty() || r[0].empty() ? "" : r[0][0];
  }
  // Runs sql with references checked; the database's message, or "".
  std::string execute(const std::string& sql) const {
    if (sqlite()) {
      sqlite3* db = nullptr;
      sqlite3_open(file_.c_str(), &db);
      char* failure = nullptr;
      // SQLite keeps foreign_keys per connection and normally has it off, so it is switched on in
      // front of each sql run here. Without it, rows of an unknown transfer would be accepted and
      // deleting a transfer would leave its lines behind.
      sqlite3_exec(db, ("PRAGMA foreign_keys = ON;" + sql).c_str(), nullptr, nullptr, &failure);
      const std::string message = failure != nullptr ? failure : "";
      sqlite3_free(failure);
      sqlite3_close(db);
      return message;
    }
    PGconn* connection = PQconnectdb(url_.c_str());
    // Drops the server's notices, such as the list of objects that DROP SCHEMA CASCADE prints,
    // which would otherwise go to stderr.
    PQsetNoticeProcessor(connection, [](void*, const char*) {}, nullptr);
    // Several statements in one string run as one transaction unless they manage their own, and
    // the result is that of the last one or of the one that failed. The message is copied into a
    // string before PQfinish() frees it.
    PGresult* result = PQexec(connection, sql.c_str());
    const ExecStatusType status = PQresultStatus(result);
    const std::string message = status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK ? "" : PQerrorMessage(connection);
    PQclear(result);
    PQfinish(connection);
    return message;
  }
  void make_version(int version) {
    const std::string name = "schema_v" + std::to_string(version) + (sqlite() ? ".sqlite.sql" : ".postgres.sql");
    ASSERT_EQ(execute(fixture(name)), "") << name;
  }
  void make_version_1() { make_version(1); }
  // SQLite keeps the number in the database header, where it is 0 until set. PostgreSQL has a row
  // per version, and the highest is the current one.
  std::string version() const {
    return one(sqlite() ? "PRAGMA user_version" : "SELECT max(version) FROM schema_version");
  }
  // Inbox and database stay the same for the whole test, so a second collector started with these
  // arguments finds what the first one left. Port 0 lets the system choose a free port, which
  // collector.port() then tells.
  std::vector<std::string> arguments(const std::string& program) const {
    return {"--inbox", dir_.file("inbox"), "--db", url_, "--listen", "0", "--layout", dir_.file(program) + ":1"};
  }
  // A collector that records one transfer of line and stops.
  void collect(const std::string& program, const std::string& line, std::string* log = nullptr) {
    // Each call is a full start and stop, so upgrades and the choice of a records table happen
    // anew every time. The log is taken after the stop and replaces what *log held, so a caller
    // sees the messages of the latest run alone.
    Collector collector(arguments(program));
    const int port = collector.port();
    ASSERT_GT(port, 0) << collector.errors();
    Terminal terminal(port);
    ASSERT_TRUE(terminal.send(collect_test::framed(line + "\r\n")));
    ASSERT_TRUE(collector.wait_for_transfers(1)) << collector.errors();
    EXPECT_EQ(collector.stop(), 0) << collector.errors();
    if (log != nullptr) *log = collector.errors();
  }
  std::string index_on_received_at() const {
    // Searches by the indexed column, so the index may have any name. The indexes SQLite makes by
    // itself have no sql text and do not match.
    return one(sqlite() ? "SELECT name FROM sqlite_master WHERE type = 'index' AND sql LIKE '%(received_at)%'"
                        : "SELECT indexname FROM pg_indexes WHERE indexdef LIKE '%(received_at)%'");
  }

  ScratchDirectory dir_;
  std::string url_;
  std::string file_;
};

TEST_P(CollectSchema, AVersion1DatabaseIsUpgradedKeepingEveryRowAndGainsReferencesAndTheTimeIndex) {
  make_version_1();
  std::string log;
  collect("named.dcm", kLine, &log);
  EXPECT_NE(log.find("collect: upgraded the database from schema version 1 to " + std::to_string(collect::kSchemaVersion)),
            std::string::npos) << log;
  // The fixture's records_1 has columns named by number, such as field_1, while this program names
  // its fields. That makes the layout a different one even though the line looks the same.
  EXPECT_NE(log.find("collect: table 1: the layout differs from the 1 before; its records go into records_1_v2 "
                     "(qty number, item text, day text, clock text, day_clock timestamp)"), std::string::npos) << log;
  EXPECT_EQ(version(), std::to_string(collect::kSchemaVersion));
  EXPECT_EQ(rows("SELECT id, source, bytes FROM transfers WHERE id <= 2 ORDER BY id"),
            (Rows{{"1", "127.0.0.1:52818", "80"}, {"2", "127.0.0.1:52820", "80"}}));
  EXPECT_EQ(one("SELECT count(*) FROM lines WHERE transfer_id <= 2"), "4");
  EXPECT_EQ(rows("SELECT transfer_id, line_no, field_1, field_3 FROM records_1 ORDER BY transfer_id, line_no"),
            (Rows{{"1", "1", "3.5", "AB12"}, {"1", "2", "-12.25", "X"}, {"2", "1", "3.5", "AB12"}, {"2", "2", "-12.25", "X"}}));
  EXPECT_EQ(rows("SELECT table_no, version, table_name FROM layouts ORDER BY version"),
            (Rows{{"1", "1", "records_1"}, {"1", "2", "records_1_v2"}}));
  // The fixture uses the ids 1 and 2, so the highest id is the transfer just collected.
  const std::string id = one("SELECT max(id) FROM transfers");
  EXPECT_EQ(rows("SELECT qty, item, day, clock, day_clock FROM records_1_v2 WHERE transfer_id = " + id),
            (Rows{{"3.5", "AB12", "2026.12.24", "08:30:00", "2026-12-24 08:30:00"}}));
  EXPECT_FALSE(index_on_received_at().empty());
  // Lines and records, old and new, refer to their transfer and go with it.
  for (const std::string table : {"lines", "records_1", "records_1_v2"})
    EXPECT_NE(execute("INSERT INTO " + table + " (transfer_id, line_no) VALUES (999, 1)"), "") << table;
  // No transfer has the id 999, so the reference has to turn this reply down.
  EXPECT_NE(execute("INSERT INTO replies (transfer_id, sent_at, file, bytes, sha256, status, taken) "
                    "VALUES (999, '2026-12-24T08:30:00Z', 'ART', 1, 'aa', 'sent', 4)"), "");
  // Only the transfers are deleted; their four lines and four records have to go through the
  // references. The new transfer's record is in records_1_v2, so records_1 ends up empty.
  EXPECT_EQ(execute("DELETE FROM transfers WHERE id IN (1, 2)"), "");
  EXPECT_EQ(one("SELECT count(*) FROM lines WHERE transfer_id <= 2"), "0");
  EXPECT_EQ(one("SELECT count(*) FROM records_1"), "0");
}

// Fixtures of every version before the current one, as the collector of that version left them.
TEST_P(CollectSchema, EveryEarlierVersionIsUpgradedToTheCurrentOneKeepingItsRows) {
  // Raising kSchemaVersion adds a round by itself, which then needs a fixture of the version that
  // was current until then.
  for (int from = 1; from < collect::kSchemaVersion; ++from) {
    SCOPED_TRACE("from version " + std::to_string(from));
    std::filesystem::remove_all(dir_.file("inbox/127.0.0.1"));  // else found there unrecorded
    // The -wal and -shm files belong to the database being deleted and have to go with it, or the
    // next round would start with another database's log beside its file.
    if (sqlite())
      for (const char* end : {"", "-wal", "-shm"}) std::remove((file_ + end).c_str());
    else ASSERT_EQ(execute("DROP SCHEMA public CASCADE; CREATE SCHEMA public"), "");
    make_version(from);
    // Both tables are read before the collector starts, to be compared with what the upgrade
    // leaves.
    const Rows transfers = rows("SELECT id, source, sha256 FROM transfers ORDER BY id");
    const Rows lines = rows("SELECT transfer_id, line_no, text FROM lines ORDER BY transfer_id, line_no");
    std::string log;
    collect("named.dcm", "     7.00;C       ;2026.12.24 10:00:00", &log);
    EXPECT_NE(log.find("upgraded the database from schema version " + std::to_string(from) + " to " +
                       std::to_string(collect::kSchemaVersion)), std::string::npos) << log;
    EXPECT_EQ(version(), std::to_string(collect::kSchemaVersion));
    Rows now = rows("SELECT id, source, sha256 FROM transfers ORDER BY id");
    ASSERT_EQ(now.size(), transfers.size() + 1);
    // The one new transfer has the highest id and so stands last; without it the rows must equal
    // those from before.
    now.pop_back();
    EXPECT_EQ(now, transfers);
    EXPECT_EQ(rows("SELECT transfer_id, line_no, text FROM lines WHERE transfer_id <= " + transfers.back()[0] +
                   " ORDER BY transfer_id, line_no"), lines);
    // The arguments name no reply, so the table has to exist after the upgrade and be empty.
    EXPECT_EQ(one("SELECT count(*) FROM replies"), "0");
    // From version 1 the table is made during this run and holds the new record alone. The later
    // fixtures already have it with one record, so the new one makes two.
    EXPECT_EQ(one("SELECT count(*) FROM records_1_v2"), from == 1 ? "1" : "2");
  }
}

TEST_P(CollectSchema, TheCurrentVersionStartsAgainUnchangedAndANewerOneIsRefused) {
  std::string log;
  collect("named.dcm", kLine, &log);
  EXPECT_EQ(log.find("upgraded"), std::string::npos) << "a new database is made at the current version";
  // The first layout of a table gets the plain name; a version suffix comes only with a second
  // layout.
  EXPECT_NE(log.find("table 1: its records go into records_1 (qty number"), std::string::npos) << log;
  collect("named.dcm", "     4.00;AB12    ;2026.12.24 08:31:00", &log);
  EXPECT_EQ(log.find("upgraded"), std::string::npos) << log;
  EXPECT_EQ(log.find("table 1:"), std::string::npos) << "the same layout keeps its table: " << log;
  EXPECT_EQ(version(), std::to_string(collect::kSchemaVersion));
  EXPECT_EQ(one("SELECT count(*) FROM records_1"), "2");
  EXPECT_EQ(one("SELECT count(*) FROM layouts"), "1");

  const int newer = collect::kSchemaVersion + 1;
  // PostgreSQL needs just one more row, since the highest version counts.
  ASSERT_EQ(execute(sqlite() ? "PRAGMA user_version = " + std::to_string(newer)
                             : "INSERT INTO schema_version (version) VALUES (" + std::to_string(newer) + ")"), "");
  Collector refused(arguments("named.dcm"));
  EXPECT_FALSE(refused.wait_for_error("the database has schema version " + std::to_string(newer) +
                                      ", newer than this collector's " + std::to_string(collect::kSchemaVersion)).empty())
      << refused.errors();
  // A collector that refuses the database ends by itself, and stop() gives its exit status, 4, the
  // same as after a failed upgrade.
  EXPECT_EQ(refused.stop(), 4);
}

TEST_P(CollectSchema, AStepThatFailsLeavesTheDatabaseAsItWas) {
  make_version_1();
  // A line of no transfer, which the new reference cannot take.
  ASSERT_EQ(execute("INSERT INTO lines VALUES (7, 1, 'stray')"), "");
  Collector collector(arguments("named.dcm"));
  EXPECT_FALSE(collector.wait_for_error("upgrading the schema to version 2: ").empty()) << collector.errors();
  EXPECT_EQ(collector.stop(), 4);
  // Still the mark of a database from before versions were kept: 0 in SQLite's header, no row in
  // PostgreSQL's table.
  EXPECT_EQ(one(sqlite() ? "PRAGMA user_version" : "SELECT count(*) FROM schema_version"), "0");
  // The fixture's four lines and the stray one. The missing index and layouts table below show
  // that nothing else of the step stayed either.
  EXPECT_EQ(one("SELECT count(*) FROM lines"), "5");
  EXPECT_TRUE(index_on_received_at().empty());
  EXPECT_EQ(one(sqlite() ? "SELECT count(*) FROM sqlite_master WHERE name = 'layouts'"
                         : "SELECT count(*) FROM pg_tables WHERE tablename = 'layouts'"), "0");
}

TEST_P(CollectSchema, AChangedLayoutGetsATableOfItsOwnAndAnEarlierOneFindsItsTableAgain) {
  collect("named.dcm", kLine);
  std::string log;
  // The added number is unnamed and comes ninth, after the constant in place 8, so its column is
  // field_9.
  collect("wider.dcm", kLine + ";  12345678901234.56", &log);
  EXPECT_NE(log.find("table 1: the layout differs from the 1 before; its records go into records_1_v2 "
                     "(qty number, item text, day text, clock text, field_9 number, day_clock timestamp)"),
            std::string::npos) << log;
  // Going back to the first program logs nothing about table 1, because its layout is already
  // known and its records go into records_1 again. February has no 30th, so day_clock is NULL, but
  // the record is kept with its quantity.
  collect("named.dcm", "-   12.25;X       ;2026.02.30 08:30:00", &log);
  EXPECT_EQ(log.find("table 1:"), std::string::npos) << log;
  EXPECT_EQ(rows("SELECT qty, day_clock FROM records_1 ORDER BY transfer_id"),
            (Rows{{"3.5", "2026-12-24 08:30:00"}, {"-12.25", "NULL"}}))
      << "a date that names no day gives no timestamp";
  EXPECT_EQ(rows("SELECT field_9 FROM records_1_v2"), (Rows{{"12345678901234.56"}}));
}

TEST_P(CollectSchema, NumbersCompareSortAndAddUpAsNumbers) {
  for (const char* qty : {"     5.00", "    12.00", "     9.50", "-    0.25"}) collect("named.dcm", std::string(qty) + ";A       ;2026.12.24 08:30:00");
  // As text, 12 would sort before 9.5 and the largest value below would be 9.5.
  EXPECT_EQ(rows("SELECT qty FROM records_1 WHERE qty > 9 ORDER BY qty"), (Rows{{"9.5"}, {"12"}}));
  EXPECT_EQ(one("SELECT max(qty) FROM records_1"), "12");
  // 5 + 12 + 9.5 - 0.25 = 26.25, a sum that binary floating point holds exactly.
  EXPECT_EQ(one("SELECT sum(qty) FROM records_1"), "26.25");
  if (sqlite()) {
    // Where binary floating point would lose a digit, the number stays text.
    collect("wider.dcm", kLine + ";  12345678901234.56");
    // The 16 digits of field_9 are more than the 15 a double is sure to keep, so that value is
    // stored as text, while 3.5 in the same row is a real.
    EXPECT_EQ(rows("SELECT field_9, typeof(field_9), typeof(qty) FROM records_1_v2"),
              (Rows{{"12345678901234.56", "text", "real"}}));
  }
}

// sqlite() compares the parameter with "sqlite" and treats any other value as PostgreSQL, so a
// third database would need more than a new name here.
INSTANTIATE_TEST_SUITE_P(Databases, CollectSchema, testing::Values("sqlite", "postgresql"));

}  // namespace
