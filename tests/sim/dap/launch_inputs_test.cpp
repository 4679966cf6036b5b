// A launch request naming a program or script that is no regular file is
// answered with an error at once: the adapter never waits on a FIFO's open.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdlib>

#include "support/harness.h"
#include "support/process.h"

namespace {

std::string frame(const std::string& body) { return "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body; }

std::string launch(int seq, const std::string& arguments) {
  return frame("{\"seq\":" + std::to_string(seq) + ",\"type\":\"request\",\"command\":\"launch\",\"arguments\":{" +
               arguments + "}}");
}

TEST(DapLaunchInputs, AProgramOrScriptThatIsNoRegularFileIsAnsweredWithAnError) {
  Harness h;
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
    const std::string response = R"({"command":"launch","message":")" + message + R"(","request_seq":)" +
                                 std::to_string(seq) + R"(,"seq":)";
    EXPECT_NE(out.find(response), std::string::npos) << response << "\n" << out;
  }
}

}  // namespace
