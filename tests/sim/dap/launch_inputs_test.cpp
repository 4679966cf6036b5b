// A launch request naming a program or script that is no regular file is
// answered with an error at once: the adapter never waits on a FIFO's open.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

#include "support/harness.h"
#include "support/process.h"

namespace {

// Drives the built dcterm binary through its --dap mode as a separate process and judges it by the
// answers it writes to stdout. Requests are JSON bodies, each behind a Content-Length header that
// counts the body's bytes. The first test feeds a finished file of requests through the shell and
// reads the answers after the exit. The second forks, keeps the write end of a pipe open and polls
// for the exit, so that an end of input cannot be what ended the adapter.
std::string frame(const std::string& body) { return "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body; }

// The arguments are the inside of the JSON object, without its braces, because the braces are
// added here.
std::string launch(int seq, const std::string& arguments) {
  return frame("{\"seq\":" + std::to_string(seq) + ",\"type\":\"request\",\"command\":\"launch\",\"arguments\":{" +
               arguments + "}}");
}

TEST(DapLaunchInputs, AProgramOrScriptThatIsNoRegularFileIsAnsweredWithAnError) {
  Harness h;
  // Nothing opens the other end, so a blocking open for reading would last until the kill after 20
  // s.
  ASSERT_EQ(mkfifo((h.disk + "/fifo").c_str(), 0600), 0);
  h.write_file("p.dcm", "  END\n");
  h.write_file("frames",
               frame(R"({"seq":1,"type":"request","command":"initialize","arguments":{"adapterID":"dcterm"}})") +
                   launch(2, R"("program":"fifo")") + launch(3, R"("program":"/dev/zero")") +
                   launch(4, R"("program":"p.dcm","script":"fifo")") + launch(5, R"("program":"-")") +
                   launch(6, R"("program":"p.dcm","script":"-")"));
  // The adapter ends when its input does; the kill is for an adapter that hangs.
  const std::string command = "cd " + h.disk + " && timeout -s KILL 20 " + DCTERM_BINARY + " --dap <frames >out 2>err";
  const int raw = std::system(command.c_str());
  EXPECT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 0) << raw;
  const std::string out = file_text(h.disk + "/out");
  for (const auto& [seq, message] : std::vector<std::pair<int, std::string>>{
           {2, "cannot read program fifo: a FIFO, not a regular file"},
           {3, "cannot read program /dev/zero: a device, not a regular file"},
           {4, "cannot read script fifo: a FIFO, not a regular file"},
           {5, "the program needs a file: standard input carries the protocol"},
           {6, "the script needs a file: standard input carries the protocol"}}) {
    // The answer is matched as text, so the order of the keys counts. The match stops at "seq":
    // because the adapter's own numbering is left open.
    const std::string response = R"({"command":"launch","message":")" + message + R"(","request_seq":)" +
                                 std::to_string(seq) + R"(,"seq":)";
    EXPECT_NE(out.find(response), std::string::npos) << response << "\n" << out;
  }
}

// The client says disconnect and keeps its end open: a launched run ends
// there (terminateDebuggee or not), and so does the adapter.
TEST(DapLaunchInputs, ADisconnectEndsALaunchedRunWhileTheClientStaysConnected) {
  Harness h;
  h.write_file("p.dcm", "  WAITKEY\n  END\n");
  int input[2];
  ASSERT_EQ(pipe(input), 0);
  const std::string out = h.disk + "/out";
  const pid_t adapter = fork();
  if (adapter == 0) {
    dup2(input[0], 0);
    const int to = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(to, 1);
    // Without this close the adapter would itself hold a writer to its stdin and could never see
    // its end.
    close(input[1]);
    if (chdir(h.disk.c_str()) != 0) _exit(126);
    execl(DCTERM_BINARY, DCTERM_BINARY, "--dap", static_cast<char*>(nullptr));
    // _exit leaves a failed child at once, so it does not go on to run the rest of the test as a
    // second copy.
    _exit(127);
  }
  close(input[0]);
  const std::string frames =
      frame(R"({"seq":1,"type":"request","command":"initialize","arguments":{"adapterID":"dcterm"}})") +
      launch(2, R"("program":"p.dcm")") + frame(R"({"seq":3,"type":"request","command":"configurationDone"})") +
      frame(R"({"seq":4,"type":"request","command":"disconnect","arguments":{}})");
  ASSERT_EQ(write(input[1], frames.data(), frames.size()), static_cast<ssize_t>(frames.size()));
  int raw = 0;
  pid_t ended = 0;
  // waitpid with WNOHANG gives 0 while the adapter runs and its pid once it has ended; 2000 polls
  // of 10 ms make about 20 s.
  for (int waited_ms = 0; waited_ms < 20000 && (ended = waitpid(adapter, &raw, WNOHANG)) == 0; waited_ms += 10)
    usleep(10000);
  // ended stays 0 after the kill, so a hung adapter is reaped here and still fails the check
  // below.
  if (ended == 0) {
    kill(adapter, SIGKILL);
    waitpid(adapter, &raw, 0);
  }
  // Closed only after the wait, since an earlier close would give the adapter another reason to
  // end.
  close(input[1]);
  EXPECT_EQ(ended, adapter) << "the adapter still ran with its client connected";
  EXPECT_NE(file_text(out).find(R"("command":"disconnect","request_seq":4,"seq":)"), std::string::npos) << file_text(out);
}

}  // namespace
