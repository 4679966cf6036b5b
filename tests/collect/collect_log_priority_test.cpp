// The collector's one log stream as the journal, a terminal and a file read it.
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/wait.h>

#include <regex>

#include "collect/collect_test_support.h"

namespace {

using collect_test::Collector;
using collect_test::Terminal;
using transfer_test::ScratchDirectory;

// Text after the last newline is left out, so a line still being written is not judged.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  for (size_t at = 0, end; (end = text.find('\n', at)) != std::string::npos; at = end + 1)
    lines.push_back(text.substr(at, end - at));
  return lines;
}

// The priority prefix of the first line holding text, or "" when none does.
std::string priority_of(const std::string& log, const std::string& text) {
  // For "<6>collect: ..." the bracket is at 2 and three characters are returned. Without a bracket
  // npos + 1 wraps to 0 and the result is "".
  for (const std::string& line : lines_of(log))
    if (line.find(text) != std::string::npos) return line.substr(0, line.find('>') + 1);
  return "";
}

TEST(CollectLog, UnderTheJournalEveryLineCarriesThePriorityOfItsEvent) {
  ScratchDirectory dir;
  // The file limit makes a big transfer fail to be kept: an error.
  Collector collector({"--inbox", dir.file("inbox"), "--listen", "0"}, collect_test::Launch{256 * 1024, {}, true});
  const int port = collector.port();
  // The three transfers give an info, a warning and an error line. A and B sum to 65 + 66 = 131,
  // not 199. The literal is split after \x02 because the digits would otherwise be read as part of
  // the hex escape.
  for (const std::string& bytes : {collect_test::framed("fine\r\n"), std::string("AB\r\n\x02" "199\x02"),
                                   collect_test::framed(collect_test::data_lines("big", 10000))}) {
    Terminal terminal(port);
    ASSERT_TRUE(terminal.send(bytes));
  }
  ASSERT_FALSE(collector.wait_for_error("bytes refused").empty()) << collector.errors();
  // The big transfer was refused, so only the first two are waited for.
  ASSERT_TRUE(collector.wait_for_transfers(2)) << collector.errors();
  // The log is read after the stop, because the "ending on" line is written as the collector ends.
  ASSERT_EQ(collector.stop(), 0);
  const std::string& log = collector.errors();
  struct Case {
    const char* text;
    const char* priority;
  };
  // The numbers are syslog levels: 3 is an error, 4 a warning and 6 information.
  for (const Case& c : {Case{"listening on 127.0.0.1:", "<6>"}, Case{": connected", "<6>"},
                        Case{"1 line, checksum verified, transfer", "<6>"}, Case{"checksum mismatch", "<4>"},
                        Case{"bytes refused", "<3>"}, Case{"ending on", "<6>"}})
    EXPECT_EQ(priority_of(log, c.text), c.priority) << c.text << "\n" << log;
  for (const std::string& line : lines_of(log))
    EXPECT_TRUE(std::regex_match(line, std::regex("<[346]>collect: .*"))) << line;
  EXPECT_EQ(collector.output(), "") << "a second stream";
}

TEST(CollectLog, IntoAFileOrPipeLinesArePlain) {
  ScratchDirectory dir;
  // JOURNAL_STREAM names the device and inode of the stream that leads to the journal. A value for
  // some other stream must not switch the priorities on.
  Collector collector({"--inbox", dir.file("inbox"), "--listen", "0"},
                      collect_test::Launch{0, {"JOURNAL_STREAM=1:1"}, false});  // another stream's
  collector.port();
  ASSERT_EQ(collector.stop(), 0);
  ASSERT_FALSE(collector.errors().empty());
  for (const std::string& line : lines_of(collector.errors())) EXPECT_EQ(line.rfind("collect: ", 0), 0u) << line;
}

TEST(CollectLog, AtATerminalLinesBeginWithTheTime) {
  ScratchDirectory dir;
  int controller = -1;
  // forkpty makes a new terminal the child's standard streams, so the collector finds itself
  // writing to a terminal; the parent reads the other end.
  const pid_t pid = forkpty(&controller, nullptr, nullptr, nullptr);
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    // A layout whose program is missing ends the start with an error.
    execl(DCTOOL_BINARY, DCTOOL_BINARY, "collect", "--inbox", dir.file("inbox").c_str(), "--listen", "0",
          "--layout", dir.file("missing.dcm:1").c_str(), static_cast<char*>(nullptr));
    // Reached only when execl fails. _exit leaves the child at once, without running the test
    // program's exit handlers a second time.
    _exit(127);
  }
  std::string text;
  char block[4096];
  // On Linux the read fails with EIO once the child has closed the terminal, so an error is the
  // normal end here. Reading comes before waitpid because a child with a full terminal buffer
  // would never exit.
  for (ssize_t n; (n = read(controller, block, sizeof block)) > 0;) text.append(block, static_cast<size_t>(n));
  int status = 0;
  waitpid(pid, &status, 0);
  close(controller);
  EXPECT_EQ(WEXITSTATUS(status), 4) << text;
  EXPECT_TRUE(std::regex_search(text, std::regex(R"(^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} collect: .*missing\.dcm)")))
      << text;
}

}  // namespace
