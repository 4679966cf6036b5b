// The collector as a service: its settings from flags and a file, SIGHUP,
// its exit statuses, and the forms of --db that libpq reads.
#include <gtest/gtest.h>
#include <pty.h>

#include <fstream>

#include "collect/collect_test_support.h"

namespace {

using collect_test::Collector;
using collect_test::Rows;
using collect_test::Terminal;
using transfer_test::ScratchDirectory;

// Starts real collectors with chosen arguments and judges them from outside, by exit status, log
// text and the rows they stored. Two tests run a table of cases, whose placeholder words a local
// lambda replaces just before each start, since paths, ports and database names are known only
// then. The reload test rewrites one configuration file between signals and waits for log messages
// on the way, because the next step relies on the collector having got that far. Stored rows are
// read after the stop, when nothing is being written any more.
size_t count_of(const std::string& text, const std::string& needle) {
  size_t found = 0;
  for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1)) ++found;
  return found;
}

struct StatusCase {
  const char* name;
  std::vector<std::string> arguments;  // INBOX and FILE stand for a scratch inbox and configuration file
  // A row without content leaves an earlier row's file in place, as the rows share one folder; the
  // row for a missing file therefore names FILE.none.
  std::string config;                  // the file's content; none when empty
  // 0 for help and version, 2 for arguments or settings that are wrong, 4 when the inbox, the port
  // or the database cannot be had.
  int status;
  const char* message;  // in the log or the error
};

TEST(CollectService, ExitStatusesOfWrongArgumentsAndOfWhatCannotBeHad) {
  // Line numbers in the messages count comments and blank lines too: speed comes after an inbox
  // line, a comment and a blank line, hence FILE:4. The file that says only "a file" puts a
  // regular file where a folder would have to be, so that creating FILE/inbox fails.
  const std::vector<StatusCase> cases = {
      {"help", {"--help"}, "", 0, "      --idle-timeout SECONDS\n"},
      {"version", {"--inbox", "INBOX", "-V"}, "", 0, "dctool 0.1.0 (commit "},
      {"no inbox", {"--listen", "0"}, "", 2, "no inbox"},
      {"no source", {"--inbox", "INBOX"}, "", 2, "no --line, --listen or --connect"},
      {"confirm and reply", {"--inbox", "INBOX", "--listen", "0", "--confirm", "--reply", "FILE"}, "", 2,
       "--confirm and --reply go to the same connection"},
      {"unknown option", {"--inbox", "INBOX", "--listen", "0", "--speed", "3"}, "", 2, "unknown option '--speed'"},
      {"misspelt option", {"--inbx", "INBOX", "--listen", "0"}, "", 2,
       "unknown option '--inbx' (did you mean --inbox?)\nusage: dctool collect --inbox DIR"},
      {"after a mistake", {"--inbox", "INBOX"}, "", 2, "\ntry 'dctool collect --help'\n"},
      {"switch with a value", {"--inbox", "INBOX", "--listen", "0", "--confirm=yes"}, "", 2, "--confirm takes no value"},
      {"missing value", {"--inbox", "INBOX", "--listen"}, "", 2, "--listen needs a value"},
      {"stray argument", {"--inbox", "INBOX", "--listen", "0", "extra"}, "", 2, "unexpected argument 'extra'"},
      {"after --", {"--inbox", "INBOX", "--listen=0", "--", "--confirm"}, "", 2, "unexpected argument '--confirm'"},
      // One value given twice would lose the first; a repeatable one adds (the port taken below).
      {"given twice", {"--inbox", "INBOX", "--listen", "0", "--timeout=5", "--timeout", "6"}, "", 2,
       "--timeout is given twice: '5' and '6'; give it once"},
      {"database given twice", {"--inbox", "INBOX", "--listen", "0", "--db", "postgresql://u:secret-word@h/d", "--db=x"},
       "", 2, "--db is given twice; give it once"},
      {"bad port", {"--inbox", "INBOX", "--listen", "port"}, "", 2, "--listen needs [HOST:]PORT"},
      {"empty line", {"--inbox", "INBOX", "--line="}, "", 2, "--line needs a value"},
      {"empty line in the file", {"--config", "FILE"}, "inbox = INBOX\nline =\n", 2, "FILE:2 needs a path"},
      {"bad timeout", {"--inbox=INBOX", "--listen=0", "--timeout=0"}, "", 2, "--timeout needs 1 to 86400"},
      {"unknown database", {"--inbox", "INBOX", "--listen", "0", "--db", "mysql://h/d"}, "", 2, "or libpq's key=value"},
      {"sqlite without file", {"--inbox", "INBOX", "--listen", "0", "--db", "sqlite:"}, "", 2, "needs a file"},
      {"sqlite in memory", {"--inbox", "INBOX", "--listen", "0", "--db", "sqlite::memory:"}, "", 2, "needs a file"},
      {"sqlite without file in the file", {"--config", "FILE"}, "inbox = INBOX\nlisten = 0\ndb = sqlite:\n", 2,
       "FILE:3 sqlite: needs a file"},
      {"short help", {"-h"}, "", 0, "usage: dctool collect"},
      {"inbox under a file", {"--inbox", "FILE/inbox", "--listen", "0"}, "a file\n", 4,
       "FILE/inbox: cannot create the inbox (Not a directory)"},
      {"bad idle timeout", {"--inbox=INBOX", "--listen=0", "--idle-timeout=0"}, "", 2, "--idle-timeout needs 1 to 86400"},
      {"small buffer limit", {"--inbox=INBOX", "--listen=0", "--buffer-limit=15"}, "", 2, "--buffer-limit needs 16 to"},
      {"confirm with a value", {"--config", "FILE"}, "inbox = INBOX\nlisten = 0\nconfirm = maybe\n", 2,
       "FILE:3 needs yes or no"},
      {"broken URI", {"--inbox", "INBOX", "--listen", "0", "--db", "postgresql://u:secret-word@[::1/d"}, "", 2,
       "postgresql://u:***@[::1/d"},
      {"broken conninfo", {"--inbox", "INBOX", "--listen", "0", "--db", "host='h password=secret-word"}, "", 2,
       "unterminated quoted string"},
      {"missing file", {"--config", "FILE.none"}, "", 2, "FILE.none: cannot be read"},
      {"unknown setting", {"--config", "FILE"}, "inbox = INBOX\n# a comment\n\nspeed = 3\n", 2,
       "FILE:4: unknown setting 'speed'"},
      {"no equals sign", {"--config", "FILE"}, "listen 0\n", 2, "FILE:1: not 'name = value'"},
      {"bad value in file", {"--config", "FILE"}, "inbox = INBOX\nlisten = 0\nbaud = 7\n", 2,
       "FILE:3 needs a rate"},
      {"no server", {"--inbox", "INBOX", "--listen", "0", "--db", "host=/nonexistent dbname=d password=secret-word"},
       "", 4, "/nonexistent"},
      {"port taken", {"--inbox", "INBOX", "--listen", "0", "--listen", "TAKEN"}, "", 4, "cannot listen"},
  };
  ScratchDirectory dir;
  // Stays up through the loop to occupy the port that one row asks for as TAKEN. Its inbox is not
  // the rows' inbox, so that only the port can clash.
  Collector holder({"--inbox", dir.file("held"), "--listen", "0"});
  const std::string taken = "127.0.0.1:" + std::to_string(holder.port());
  for (const StatusCase& c : cases) {
    std::vector<std::string> arguments;
    // Puts the real paths and port into a text. The expected messages go through it as well, since
    // the collector prints real paths.
    const auto placed = [&](std::string text) {
      // Each search starts again at the beginning of the text, so the loop ends only because no
      // replacement holds the word it replaces.
      for (const auto& [from, to] : {std::pair<std::string, std::string>{"INBOX", dir.file("inbox")},
                                     {"FILE", dir.file("collect.conf")}, {"TAKEN", taken}})
        for (size_t at; (at = text.find(from)) != std::string::npos;) text.replace(at, from.size(), to);
      return text;
    };
    for (const std::string& a : c.arguments) arguments.push_back(placed(a));
    if (!c.config.empty()) dir.write("collect.conf", placed(c.config));
    Collector collector(arguments);
    EXPECT_EQ(collector.wait_exit(), c.status) << c.name << "\n" << collector.errors();
    const std::string said = collector.errors() + collector.output();
    EXPECT_NE(said.find(placed(c.message)), std::string::npos) << c.name << "\n" << said;
    // Checked for each row; it matters where --db carries the password, as in the broken URI,
    // whose message must show u:*** instead.
    EXPECT_EQ(said.find("secret-word"), std::string::npos) << c.name << ": the password was shown";
  }
  EXPECT_EQ(holder.stop(), 0);
}

TEST(CollectService, FlagsWinOverTheFileAndTheirListReplacesTheFilesList) {
  ScratchDirectory dir;
  dir.write("collect.conf", "inbox = " + dir.file("from-file") + "\nlisten = 0\nlisten = 127.0.0.1:0\ntimeout = 5\n");
  Collector collector({"--config", dir.file("collect.conf"), "--inbox", dir.file("from-flags"), "--listen=0"});
  // The number itself is not needed. With port 0 it exists only once the collector listens, so the
  // call holds back the stop until then.
  collector.port();
  EXPECT_EQ(collector.stop(), 0);
  EXPECT_NE(collector.errors().find("inbox " + dir.file("from-flags")), std::string::npos) << collector.errors();
  // The file lists two listeners and the flags one. Were the lists added there would be three such
  // messages, and two if the file's list won.
  EXPECT_EQ(count_of(collector.errors(), "listening on"), 1u) << collector.errors();
}

// A pseudo-terminal the test writes into as a terminal would.
struct Pty {
  // Both are -1 until openpty fills them in. The test keeps the device end open itself, so the
  // line stays up before the collector opens it and after it closes it. A copy of this struct
  // would close the same descriptors twice.
  int controller = -1, device = -1;
  std::string path;
  Pty() {
    char name[128];
    if (openpty(&controller, &device, name, nullptr, nullptr) == 0) path = name;
  }
  ~Pty() {
    close(controller);
    close(device);
  }
  // True only if a single write took all the bytes. A short write is not continued, and an error's
  // -1 cannot equal the size.
  bool send(const std::string& bytes) const {
    return write(controller, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
  }
};

TEST(CollectService, SighupAppliesTheNewSettingsAndFinishesTheTransferUnderWay) {
  ScratchDirectory dir;
  Pty pty;
  ASSERT_FALSE(pty.path.empty());
  const std::string inbox = dir.file("inbox");
  dir.write("collect.conf", "inbox = " + inbox + "\nlisten = 0\ntimeout = 30\n");
  Collector collector({"--config", dir.file("collect.conf")});
  const int port = collector.port();
  const std::string whole = collect_test::framed("AB\r\nCD\r\n");
  Terminal under_way(port);
  // Five bytes cannot hold the eight of the content, so the frame is surely unfinished when the
  // signal comes.
  ASSERT_TRUE(under_way.send(whole.substr(0, 5)));
  // Without this wait the signal could overtake the bytes, and no transfer would be under way.
  ASSERT_FALSE(collector.wait_for_error("a transfer begins").empty());

  dir.write("collect.conf", "inbox = " + inbox + "\nline = " + pty.path + "\nname = site2\ntimeout = 30\n");
  collector.reload();
  const std::string changes = collector.wait_for_error("SIGHUP: settings read again");
  for (const std::string& change : {"line " + pty.path + " added", std::string("listening on 0 dropped"),
                                    std::string("name '' -> 'site2'")})
    EXPECT_NE(changes.find(change), std::string::npos) << change << "\n" << changes;
  ASSERT_FALSE(collector.wait_for_error(pty.path + ": open, waiting for transfers").empty()) << collector.errors();
  ASSERT_FALSE(collector.wait_for_error("no longer listening on").empty()) << collector.errors();
  EXPECT_FALSE(Terminal(port).connected()) << "the dropped port still listens";

  ASSERT_TRUE(under_way.send(whole.substr(5)));
  // Waiting here fixes the order of the ids, by which the rows are read at the end.
  ASSERT_TRUE(collector.wait_for_transfers(1)) << collector.errors();
  ASSERT_TRUE(pty.send(collect_test::framed("by line\r\n")));
  ASSERT_TRUE(collector.wait_for_transfers(2)) << collector.errors();

  // A line dropped while a transfer comes over it closes once that transfer ended.
  const std::string last = collect_test::framed("last\r\n");
  ASSERT_TRUE(pty.send(last.substr(0, 3)));
  // The third of its kind: the TCP transfer and the first one by line have each logged a
  // beginning.
  ASSERT_TRUE(collector.wait_for_errors("a transfer begins", 3)) << collector.errors();
  dir.write("collect.conf", "inbox = " + inbox + "\nlisten = 0\n");
  collector.reload();
  ASSERT_TRUE(collector.wait_for_errors("SIGHUP: settings read again", 2)) << collector.errors();
  // Looked for while three bytes of the frame are in and the rest is held back, when the line must
  // still be open.
  EXPECT_EQ(collector.errors().find("closed, no longer in the settings"), std::string::npos) << collector.errors();
  ASSERT_TRUE(pty.send(last.substr(3)));
  ASSERT_TRUE(collector.wait_for_transfers(3)) << collector.errors();
  EXPECT_FALSE(collector.wait_for_error(pty.path + ": closed, no longer in the settings").empty());

  // One bad value is enough to refuse the whole file; the collector runs on with its earlier
  // settings and still stops with 0.
  dir.write("collect.conf", "inbox = " + inbox + "\nlisten = 0\nbaud = 7\n");
  collector.reload();
  EXPECT_NE(collector.wait_for_error("the settings stay as they were").find("needs a rate"), std::string::npos);
  EXPECT_EQ(collector.stop(), 0) << collector.errors();
  const std::string peer = "127.0.0.1";
  const Rows rows = collect_test::sqlite_rows(
      inbox + "/collect.sqlite",
      "SELECT t.source, group_concat(l.text, '|') FROM transfers t JOIN lines l ON l.transfer_id = t.id "
      "WHERE t.status = 'ok' GROUP BY t.id ORDER BY t.id");
  ASSERT_EQ(rows.size(), 3u) << collector.errors();
  EXPECT_EQ(rows[0][0], peer) << "the transfer under way keeps the name it began with";
  EXPECT_EQ(rows[0][1], "AB|CD");
  EXPECT_EQ(rows[1], (std::vector<std::string>{"site2:" + pty.path, "by line"}));
  // The second reload took the name out of the file while this transfer was half sent, so it too
  // is stored under the name it began with.
  EXPECT_EQ(rows[2], (std::vector<std::string>{"site2:" + pty.path, "last"}));
}

// The server is made at the first call and lives until the program ends.
collect_test::PostgresServer& postgres_server() {
  static collect_test::PostgresServer server;
  return server;
}

struct TargetCase {
  const char* name;
  std::string target;                    // DIR and DB stand for the socket folder and the database
  std::vector<std::string> environment;  // likewise
  std::vector<std::string> more;         // further arguments
  // What the server must see: the target's own application_name where it has one, the collector's
  // --name where that is given, otherwise dctool-collect.
  const char* application_name;
};

TEST(CollectService, PostgresTakesLibpqsFormsAndVariablesAndNamesItsApplication) {
  collect_test::PostgresServer& server = postgres_server();
  if (!server.installed()) {
    // With this variable set, even to nothing, a missing server is a failure and not a skip.
    if (std::getenv("DCTERM_REQUIRE_ALL") != nullptr) FAIL() << "the PostgreSQL server programs are not installed";
    GTEST_SKIP() << "the PostgreSQL server programs are not installed";
  }
  ASSERT_TRUE(server.running());
  const std::vector<TargetCase> cases = {
      {"key=value", "host=DIR dbname=DB user=collect password=secret-word", {}, {}, "dctool-collect"},
      {"URI and the collector's name", "postgresql://collect:secret-word@/DB?host=DIR", {}, {"--name", "site9"},
       "site9"},
      {"variables alone", "postgresql://", {"PGHOST=DIR", "PGDATABASE=DB", "PGUSER=collect"}, {}, "dctool-collect"},
      {"the target's own name", "host=DIR dbname=DB user=collect application_name=mine", {}, {}, "mine"},
  };
  int n = 0;
  for (const TargetCase& c : cases) {
    // A fresh database for each case keeps the sessions and rows of earlier cases out of the
    // queries below.
    const std::string database = "collect_target_" + std::to_string(++n);
    // The url is the test's own way in, while the collector gets only the case's target. A row
    // found through url proves that both lead to the same database.
    const std::string url = server.new_database(database);
    const auto placed = [&](std::string text) {
      for (const auto& [from, to] :
           {std::pair<std::string, std::string>{"DIR", server.socket_dir()}, {"DB", database}})
        for (size_t at; (at = text.find(from)) != std::string::npos;) text.replace(at, from.size(), to);
      return text;
    };
    ScratchDirectory dir;
    std::vector<std::string> arguments = {"--inbox", dir.file("inbox"), "--listen", "0", "--db", placed(c.target)};
    arguments.insert(arguments.end(), c.more.begin(), c.more.end());
    collect_test::Launch launch;
    for (const std::string& variable : c.environment) launch.environment.push_back(placed(variable));
    Collector collector(arguments, launch);
    Terminal terminal(collector.port());
    ASSERT_TRUE(terminal.send(collect_test::framed("row\r\n")));
    ASSERT_TRUE(collector.wait_for_transfers(1)) << c.name << "\n" << collector.errors();
    // Asked while the collector runs, as its session is gone after the stop. The query leaves out
    // its own session and folds several of the collector's into one row.
    EXPECT_EQ(collect_test::postgres_rows(url, "SELECT DISTINCT application_name FROM pg_stat_activity "
                                               "WHERE datname = current_database() AND pid <> pg_backend_pid()"),
              (Rows{{c.application_name}})) << c.name;
    EXPECT_EQ(collector.stop(), 0);
    EXPECT_EQ(collect_test::postgres_rows(url, "SELECT text FROM lines"), (Rows{{"row"}})) << c.name;
    EXPECT_EQ(collector.errors().find("secret-word"), std::string::npos) << c.name << "\n" << collector.errors();
  }
}

}  // namespace
