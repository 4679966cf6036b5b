#pragma once
// Helpers of the collector's tests: the dctool collect process with its
// output read as it comes, a private PostgreSQL server, queries on either
// database, and a terminal's transfer sent over TCP.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <libpq-fe.h>
#include <netinet/in.h>
#include <openssl/evp.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstring>
#include <optional>
#include <cstdlib>
#include <string>
#include <vector>

#include "host/wire_format.h"
#include "host/transfer_test_support.h"

namespace collect_test {

using Rows = std::vector<std::vector<std::string>>;

// How the collector is started beside its arguments.
struct Launch {
  unsigned long file_limit = 0;          // bytes, 0 for none: stands for a full disk
  std::vector<std::string> environment;  // NAME=VALUE added
  bool journal = false;                  // JOURNAL_STREAM names its stderr, as under systemd
  unsigned long address_space = 0;       // bytes, 0 for none: a memory limit
  unsigned long files = 0;               // descriptors (soft limit), 0 for as inherited
  unsigned long files_hard = 0;          // the hard limit beside it; 0: the soft one
};

// dctool collect ARGUMENTS, stdout and stderr each in a pipe.
class Collector {
 public:
  explicit Collector(const std::vector<std::string>& arguments, unsigned long file_limit = 0)
      : Collector(arguments, Launch{file_limit, {}, false}) {}
  Collector(const std::vector<std::string>& arguments, const Launch& launch) {
    const unsigned long file_limit = launch.file_limit;
    int out[2], err[2];
    if (pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) return;
    std::vector<std::string> argv = {DCTOOL_BINARY, "collect"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    pid_ = fork();
    if (pid_ == 0) {
      if (file_limit > 0) {
        rlimit limit{file_limit, file_limit};
        setrlimit(RLIMIT_FSIZE, &limit);
      }
      if (launch.address_space > 0) {
        rlimit limit{launch.address_space, launch.address_space};
        setrlimit(RLIMIT_AS, &limit);
      }
      if (launch.files > 0) {
        rlimit limit{launch.files, launch.files_hard > 0 ? launch.files_hard : launch.files};
        setrlimit(RLIMIT_NOFILE, &limit);
      }
      dup2(out[1], 1);
      dup2(err[1], 2);
      for (const std::string& variable : launch.environment) putenv(strdup(variable.c_str()));
      struct stat err_status {};
      if (launch.journal && fstat(2, &err_status) == 0)
        setenv("JOURNAL_STREAM", (std::to_string(err_status.st_dev) + ":" + std::to_string(err_status.st_ino)).c_str(), 1);
      std::vector<char*> args;
      for (std::string& a : argv) args.push_back(a.data());
      args.push_back(nullptr);
      execv(args[0], args.data());
      _exit(127);
    }
    close(out[1]);
    close(err[1]);
    out_fd_ = out[0];
    err_fd_ = err[0];
  }
  ~Collector() {
    if (pid_ > 0) kill_now();
    close(out_fd_);
    close(err_fd_);
  }
  Collector(const Collector&) = delete;
  Collector& operator=(const Collector&) = delete;

  // Waits (at most timeout_ms) until stderr holds text; the line that holds it.
  std::string wait_for_error(const std::string& text, int timeout_ms = 20000) {
    wait_for([&] { return err_.find(text) != std::string::npos; }, timeout_ms);
    return line_with(err_, text);
  }
  // Waits until stderr holds text count times.
  bool wait_for_errors(const std::string& text, size_t count, int timeout_ms = 20000) {
    return wait_for([&] {
      size_t found = 0;
      for (size_t at = err_.find(text); at != std::string::npos; at = err_.find(text, at + 1)) ++found;
      return found >= count;
    }, timeout_ms);
  }
  // Waits until the log holds count lines of transfers recorded.
  bool wait_for_transfers(size_t count, int timeout_ms = 30000) {
    return wait_for([&] { return transfers().size() >= count; }, timeout_ms);
  }
  // The log's lines of transfers and replies recorded: those that end in
  // ", transfer N" (or go on with what it duplicates) or ", reply N".
  std::vector<std::string> transfers() const {
    std::vector<std::string> found;
    const auto numbered = [](const std::string& line, const std::string& mark) {
      const size_t at = line.rfind(mark);
      return at != std::string::npos && at + mark.size() < line.size() &&
             std::isdigit(static_cast<unsigned char>(line[at + mark.size()]));
    };
    for (const std::string& line : lines_of(err_))
      if (numbered(line, ", transfer ") || numbered(line, ", reply ")) found.push_back(line);
    return found;
  }
  // The whole log, and what went to stdout (nothing).
  const std::string& errors() const { return err_; }
  const std::string& output() const { return out_; }
  // Waits at most timeout_ms for the process to end by itself; its exit status.
  std::optional<int> wait_exit(int timeout_ms = 20000) {
    int status = 0;
    const bool ended = wait_for([&] { return waitpid(pid_, &status, WNOHANG) == pid_; }, timeout_ms);
    drain(0);
    if (!ended) return std::nullopt;
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  // SIGHUP: the configuration read again.
  void reload() const { kill(pid_, SIGHUP); }
  int port() {
    const std::string line = wait_for_error("listening on 127.0.0.1:");
    const size_t colon = line.rfind(':');
    return colon == std::string::npos ? 0 : std::atoi(line.c_str() + colon + 1);
  }
  // SIGTERM and the exit status (-1 when it did not end by itself in time).
  int stop() {
    kill(pid_, SIGTERM);
    int status = 0;
    const bool ended = wait_for([&] { return waitpid(pid_, &status, WNOHANG) == pid_; }, 30000);
    drain(0);
    if (!ended) return kill_now(), -1;
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  void kill_now() {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }
  pid_t pid() const { return pid_; }

 private:
  template <typename Done>
  bool wait_for(Done done, int timeout_ms) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    while (!done()) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) return false;
      drain(static_cast<int>(std::min<long long>(left.count(), 50)));
    }
    return true;
  }
  void drain(int timeout_ms) {
    pollfd p[2] = {{out_fd_, POLLIN, 0}, {err_fd_, POLLIN, 0}};
    if (poll(p, 2, timeout_ms) <= 0) return;
    char block[65536];
    for (int i = 0; i < 2; ++i) {
      if ((p[i].revents & POLLIN) == 0) continue;
      const ssize_t n = read(p[i].fd, block, sizeof block);
      if (n > 0) (i == 0 ? out_ : err_).append(block, static_cast<size_t>(n));
    }
  }
  static std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    for (size_t at = 0, end; (end = text.find('\n', at)) != std::string::npos; at = end + 1)
      lines.push_back(text.substr(at, end - at));
    return lines;
  }
  static std::string line_with(const std::string& text, const std::string& needle) {
    for (const std::string& line : lines_of(text))
      if (line.find(needle) != std::string::npos) return line;
    return "";
  }

  pid_t pid_ = -1;
  int out_fd_ = -1;
  int err_fd_ = -1;
  std::string out_;
  std::string err_;
};

// A connection to the collector that sends bytes as a terminal would.
class Terminal {
 public:
  explicit Terminal(int port) : fd_(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    connected_ = connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  }
  ~Terminal() { close(fd_); }
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;
  bool send(const std::string& bytes) {
    for (size_t done = 0; done < bytes.size();) {
      const ssize_t n = ::send(fd_, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
      if (n <= 0) return false;
      done += static_cast<size_t>(n);
    }
    return true;
  }
  bool connected() const { return connected_; }
  // What the collector wrote back within timeout_ms; closed set when it closed the connection.
  std::string receive(int timeout_ms, bool* closed = nullptr) {
    std::string got;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      pollfd p{fd_, POLLIN, 0};
      if (left.count() <= 0 || poll(&p, 1, static_cast<int>(left.count())) <= 0) return got;
      char block[4096];
      const ssize_t n = recv(fd_, block, sizeof block, 0);
      if (n <= 0) {
        if (closed != nullptr) *closed = true;
        return got;
      }
      got.append(block, static_cast<size_t>(n));
      if (got.find('\n') != std::string::npos) return got;
    }
  }

 private:
  int fd_;
  bool connected_ = false;
};

inline std::string framed(const std::string& content) { return host::wire_frame(content, true); }

// count record lines of about width bytes each, CR LF ended, unique to tag.
inline std::string data_lines(const std::string& tag, size_t count, size_t width = 40) {
  std::string content;
  for (size_t i = 0; i < count; ++i) {
    std::string line = tag + ";" + std::to_string(i) + ";";
    line.resize(width - 2, 'x');
    content += line + "\r\n";
  }
  return content;
}

inline std::string sha256_hex(const std::string& bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr);
  std::string text;
  for (unsigned int i = 0; i < length; ++i) {
    static constexpr char kHex[] = "0123456789abcdef";
    text += kHex[digest[i] >> 4];
    text += kHex[digest[i] & 15];
  }
  return text;
}

inline Rows sqlite_rows(const std::string& file, const std::string& sql) {
  Rows rows;
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_busy_timeout(db, 10000);
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) == SQLITE_OK) {
      while (sqlite3_step(statement) == SQLITE_ROW) {
        std::vector<std::string> row;
        for (int i = 0; i < sqlite3_column_count(statement); ++i) {
          const auto* text = sqlite3_column_text(statement, i);
          row.push_back(text != nullptr ? reinterpret_cast<const char*>(text) : "NULL");
        }
        rows.push_back(row);
      }
    } else {
      ADD_FAILURE() << sqlite3_errmsg(db) << " in " << sql;
    }
    sqlite3_finalize(statement);
  }
  sqlite3_close(db);
  return rows;
}

inline Rows postgres_rows(const std::string& url, const std::string& sql) {
  Rows rows;
  PGconn* connection = PQconnectdb(url.c_str());
  PGresult* result = PQexec(connection, sql.c_str());
  if (PQresultStatus(result) != PGRES_TUPLES_OK) ADD_FAILURE() << PQerrorMessage(connection) << " in " << sql;
  for (int r = 0; r < PQntuples(result); ++r) {
    std::vector<std::string> row;
    for (int c = 0; c < PQnfields(result); ++c)
      row.push_back(PQgetisnull(result, r, c) ? "NULL" : PQgetvalue(result, r, c));
    rows.push_back(row);
  }
  PQclear(result);
  PQfinish(connection);
  return rows;
}

// A PostgreSQL server of its own on a temporary folder, reached through a
// socket there (no TCP port), run as the postgres user when the tests run as
// root. Nothing when the server's programs are not installed.
//
// pg_ctl leaves the server in a session of its own, so a test killed before
// its destructor ran (a ctest timeout) would leave it running: a watchdog
// shell, in a session of its own too, reads a pipe that only the test
// process holds open and, when the test ends however it ends, stops the
// server and removes the folder.
class PostgresServer {
 public:
  PostgresServer() {
    bin_ = find_bin();
    if (bin_.empty()) return;
    char pattern[] = "/tmp/dcterm-pg-XXXXXX";
    if (mkdtemp(pattern) == nullptr) return;
    dir_ = pattern;
    const passwd* postgres = getpwnam("postgres");
    if (geteuid() == 0 && postgres != nullptr) {
      if (chown(dir_.c_str(), postgres->pw_uid, postgres->pw_gid) != 0) return;
      as_user_ = "runuser -u postgres -- ";
    }
    if (!start_watchdog()) return;
    const std::string init = as_user_ + bin_ + "/initdb -D " + dir_ + "/data -A trust -U collect --no-sync >" +
                             dir_ + "/initdb.log 2>&1";
    running_ = std::system(init.c_str()) == 0 && start();
  }
  bool start() {
    return std::system((as_user_ + bin_ + "/pg_ctl -D " + dir_ + "/data -l " + dir_ + "/server.log -w -o \"-k " + dir_ +
                        " -c listen_addresses= -c fsync=off\" start >/dev/null 2>&1").c_str()) == 0;
  }
  bool stop() {
    return std::system((as_user_ + bin_ + "/pg_ctl -D " + dir_ + "/data -m fast -w stop >/dev/null 2>&1").c_str()) == 0;
  }
  ~PostgresServer() {
    if (running_) std::system(stop_at_once().c_str());
    if (!dir_.empty()) std::system(("rm -rf '" + dir_ + "'").c_str());
    if (watchdog_ < 0) return;
    close(watchdog_pipe_);
    waitpid(watchdog_, nullptr, 0);
  }
  PostgresServer(const PostgresServer&) = delete;
  PostgresServer& operator=(const PostgresServer&) = delete;

  bool installed() const { return !bin_.empty(); }
  const std::string& socket_dir() const { return dir_; }
  bool running() const { return running_; }
  // A fresh database of its own for each caller.
  std::string new_database(const std::string& name) {
    PGconn* connection = PQconnectdb(url("postgres").c_str());
    PQclear(PQexec(connection, ("CREATE DATABASE " + name).c_str()));
    PQfinish(connection);
    return url(name);
  }
  // With a password in it, which the server (trusting its socket) ignores
  // and the collector must never show.
  std::string url(const std::string& database) const {
    return "postgresql://collect:secret-word@/" + database + "?host=" + dir_;
  }
  const std::string& folder() const { return dir_; }

 private:
  std::string stop_at_once() const {
    return as_user_ + bin_ + "/pg_ctl -D " + dir_ + "/data -m immediate stop >/dev/null 2>&1";
  }
  // The write end stays in this process alone (close-on-exec); the shell's
  // read ends at end of file when the process is gone.
  bool start_watchdog() {
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) return false;
    const std::string script = "read -r _; " + stop_at_once() + "; rm -rf '" + dir_ + "'";
    const pid_t pid = fork();
    if (pid == 0) {
      setsid();
      const int null = open("/dev/null", O_WRONLY);
      dup2(ends[0], 0);
      dup2(null, 1);
      dup2(null, 2);
      execl("/bin/sh", "sh", "-c", script.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    close(ends[0]);
    if (pid < 0) return close(ends[1]), false;
    watchdog_ = pid;
    watchdog_pipe_ = ends[1];
    return true;
  }

  static std::string find_bin() {
    for (const char* candidate : {"/usr/lib/postgresql/17/bin", "/usr/lib/postgresql/16/bin",
                                  "/usr/lib/postgresql/15/bin", "/usr/lib/postgresql/14/bin"}) {
      if (access((std::string(candidate) + "/initdb").c_str(), X_OK) == 0) return candidate;
    }
    return "";
  }
  std::string bin_;
  std::string dir_;
  std::string as_user_;
  bool running_ = false;
  pid_t watchdog_ = -1;
  int watchdog_pipe_ = -1;
};

}  // namespace collect_test
