// dctool send and receive against a line this test drives itself: the exit
// statuses, their one-line reports, and files left as they were on failure.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <termios.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/serial_device.h"
#include "platform/serial_pty.h"
#include "host/transfer_test_support.h"

namespace {

using transfer_test::Child;
using transfer_test::ScratchDirectory;

// Runs the dctool binary as a child process on one end of a pseudo-terminal while the test plays
// the terminal on the other. A test starts the child with dctool(), feeds it through
// terminal_sends() where it receives, and calls finish(), which yields the exit status and
// completes stderr_text, so the reports are checked after it. What a send put on the line is read
// back with terminal_received() once the child has ended. The statuses expected are 0 for success,
// 1 for refused content or a wrong checksum, 2 for usage, 3 for a stalled line and 4 for a line
// that cannot be opened.
struct HostTool : ::testing::Test {
  ScratchDirectory d;
  std::unique_ptr<PtyLine> terminal_end;
  std::string line;

  void SetUp() override {
    std::string error;
    terminal_end = PtyLine::open(error);
    // A fatal failure in SetUp keeps googletest from running the test body, so no test meets a
    // null terminal_end.
    ASSERT_NE(terminal_end, nullptr) << error;
    line = terminal_end->path();
  }
  Child dctool(std::vector<std::string> arguments, const std::string& input = "/dev/null",
               const std::string& output = "/dev/null") {
    // start() runs argv[0], so the program's path has to come before the subcommand.
    arguments.insert(arguments.begin(), DCTOOL_BINARY);
    return transfer_test::start(arguments, input, output);
  }
  // Nothing here waits for dctool to open the line, so tests that call this right after starting
  // it rely on the line keeping bytes that come early.
  void terminal_sends(const std::string& bytes) {
    for (char c : bytes) terminal_end->put(static_cast<uint8_t>(c));
    terminal_end->flush();
  }
  // What reached the terminal's end from a dctool that has ended. Bytes
  // reach it on the kernel's schedule, so a NUL byte (which dctool never
  // sends) written through the line after them marks where they end.
  std::string terminal_received() {
    const int marker = open(line.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    EXPECT_GE(marker, 0) << line;
    EXPECT_EQ(write(marker, "", 1), 1);
    close(marker);
    std::string bytes;
    uint8_t block[4096];
    // Looking at the last byte alone is enough, since nothing is written after the mark; it may
    // come in one block with the data or in a later one.
    while (bytes.empty() || bytes.back() != '\0') {
      const size_t n = terminal_end->read_some(block, sizeof block, 60000);
      if (n == 0) break;
      bytes.append(reinterpret_cast<const char*>(block), n);
    }
    if (bytes.empty() || bytes.back() != '\0') {
      ADD_FAILURE() << "the end mark never came";
      // The failure above is not fatal, so the caller still gets the bytes that came and its own
      // comparison shows them.
      return bytes;
    }
    bytes.pop_back();
    return bytes;
  }
};

TEST_F(HostTool, ReceiveWritesTheFileOnlyWhenTheChecksumMatches) {
  d.write("DATA", "previous\r\n");
  Child bad = dctool({"receive", d.file("DATA"), "--line", line, "--timeout", "20"});
  // 198 is the sum of the letters, 65 + 66 + 67, without the CR and LF bytes, so 199 is wrong by
  // one. The literal is split after \x02 because a hex escape would otherwise take the digits that
  // follow into itself.
  terminal_sends("AB\r\nC\r\n\x02" "199\x02");
  EXPECT_EQ(transfer_test::finish(bad), 1);
  EXPECT_NE(bad.stderr_text.find("checksum mismatch"), std::string::npos) << bad.stderr_text;
  EXPECT_EQ(d.read("DATA"), "previous\r\n");
  // The list includes hidden names, so this also shows that the file dctool makes beside DATA
  // while receiving is gone.
  EXPECT_EQ(d.entries(), std::vector<std::string>{"DATA"});

  Child good = dctool({"receive", d.file("DATA"), "--line", line, "--timeout", "20"});
  terminal_sends("AB\r\nC\r\n\x02" "198\x02");
  EXPECT_EQ(transfer_test::finish(good), 0) << good.stderr_text;
  EXPECT_EQ(d.read("DATA"), "AB\r\nC\r\n");
  EXPECT_EQ(d.entries(), std::vector<std::string>{"DATA"});
}

TEST_F(HostTool, ReceiveTimesOutWhenNothingComes) {
  Child silent = dctool({"receive", d.file("DATA"), "--line", line, "--timeout", "1"});
  EXPECT_EQ(transfer_test::finish(silent), 3);
  EXPECT_NE(silent.stderr_text.find("timed out"), std::string::npos) << silent.stderr_text;
  EXPECT_TRUE(d.entries().empty());

  Child unfinished = dctool({"receive", d.file("DATA"), "--line", line, "--timeout", "1"});
  terminal_sends("AB\x02" "13");  // the closing STX never comes
  EXPECT_EQ(transfer_test::finish(unfinished), 3);
  // Only content counts here: A and B make 2 bytes, while the opening STX and the digits 13 of the
  // unfinished trailer are left out.
  EXPECT_NE(unfinished.stderr_text.find("without a byte, 2 bytes into the transfer;"), std::string::npos)
      << unfinished.stderr_text;
  EXPECT_TRUE(d.entries().empty());
}

TEST_F(HostTool, ReceiveEndedByASignalLeavesNothingBehind) {
  d.write("DATA", "previous\r\n");
  // The watch has to begin before dctool starts, or the creation of its file could pass unseen and
  // wait() would run into its time limit.
  const transfer_test::EntryWatch made(d.path);
  // 60 seconds is longer than the 30 that finish() allows, so the reception's own timeout cannot
  // be what ends this child.
  Child receive = dctool({"receive", d.file("DATA"), "--line", line, "--timeout", "60"});
  terminal_sends("half a transfer");
  // Once dctool has made its file beside DATA, stop it as Ctrl-C would.
  EXPECT_TRUE(made.wait()) << "dctool made no file beside DATA";
  // DATA and the new file beside it: the signal has to arrive while there is something to remove.
  ASSERT_EQ(d.entries().size(), 2u);
  kill(receive.pid, SIGINT);
  // finish() returns -1 for a process killed by a signal, so 128 + 2 = 130 shows that dctool
  // handled SIGINT and exited by itself.
  EXPECT_EQ(transfer_test::finish(receive), 128 + SIGINT);
  EXPECT_EQ(d.read("DATA"), "previous\r\n");
  EXPECT_EQ(d.entries(), std::vector<std::string>{"DATA"});
}

TEST_F(HostTool, ReceiveRemovesTheNewFilesOfKilledReceptionsOfAnyName) {
  const pid_t dead = fork();
  // _exit skips the exit handlers and stream buffers copied from the test process, which must not
  // run or be flushed twice.
  if (dead == 0) _exit(0);
  // Reaping the child frees its PID; as a zombie it would still count as an existing process.
  waitpid(dead, nullptr, 0);
  // The name is built on ART while the reception below is into DATA, so the removal must go by the
  // PID at the end and not by the file received.
  const std::string stale = ".ART.dctool-" + std::to_string(dead);
  const std::string live = ".ART.dctool-1";  // PID 1 is always there
  d.write(stale, "debris of a killed run");
  d.write(live, "in use");
  Child receive = dctool({"receive", d.file("DATA"), "--line", line, "--timeout", "20"});
  terminal_sends("AB\r\nC\r\n\x02" "198\x02");
  EXPECT_EQ(transfer_test::finish(receive), 0) << receive.stderr_text;
  // The leading dot sorts before D, hence the live file comes first.
  EXPECT_EQ(d.entries(), (std::vector<std::string>{live, "DATA"}));
}

TEST_F(HostTool, SendFramesTheFileWithItsChecksumOrWithout) {
  d.write("ART", "AB\r\nC\r\n");
  Child with = dctool({"send", d.file("ART"), "--line", line});
  EXPECT_EQ(transfer_test::finish(with), 0) << with.stderr_text;
  EXPECT_EQ(terminal_received(), "AB\r\nC\r\n\x02" "198\x02");
  // The count covers the 7 bytes of content, not the 5 of the trailer (STX, three digits, STX).
  EXPECT_NE(with.stderr_text.find("7 bytes sent, checksum 198"), std::string::npos) << with.stderr_text;

  Child without = dctool({"send", d.file("ART"), "--line", line, "--no-checksum"});
  EXPECT_EQ(transfer_test::finish(without), 0) << without.stderr_text;
  EXPECT_EQ(terminal_received(), "AB\r\nC\r\n");
}

TEST_F(HostTool, StandardInputAndOutputStandForTheFile) {
  d.write("ART", "AB\r\nC\r\n");
  Child send = dctool({"send", "-", "--line", line}, d.file("ART"));
  EXPECT_EQ(transfer_test::finish(send), 0) << send.stderr_text;
  EXPECT_EQ(terminal_received(), "AB\r\nC\r\n\x02" "198\x02");
  EXPECT_NE(send.stderr_text.find("standard input: 7 bytes sent"), std::string::npos) << send.stderr_text;

  // Nothing reaches standard output before the checksum matched.
  Child bad = dctool({"receive", "-", "-l", line, "-t", "20"}, "/dev/null", d.file("out"));
  terminal_sends("AB\r\nC\r\n\x02" "199\x02");
  EXPECT_EQ(transfer_test::finish(bad), 1);
  EXPECT_NE(bad.stderr_text.find("; nothing written to standard output"), std::string::npos) << bad.stderr_text;
  // start() has already created or emptied this file for the child's standard output, so any early
  // write would show here.
  EXPECT_EQ(d.read("out"), "");
  // The two receive runs also cover the option spellings: short ones above, and long ones joined
  // by an equals sign here.
  Child good = dctool({"receive", "-", "--line=" + line, "--timeout=20"}, "/dev/null", d.file("out"));
  terminal_sends("AB\r\nC\r\n\x02" "198\x02");
  EXPECT_EQ(transfer_test::finish(good), 0) << good.stderr_text;
  EXPECT_EQ(d.read("out"), "AB\r\nC\r\n");
}

TEST_F(HostTool, SendRefusesBytesTheLineCannotCarry) {
  // Unsplit, \x02B would be the single byte 0x2B, a plus sign, and the file would hold nothing to
  // refuse.
  d.write("ART", "A\x02" "B");
  Child send = dctool({"send", d.file("ART"), "--line", line});
  EXPECT_EQ(transfer_test::finish(send), 1);
  EXPECT_NE(send.stderr_text.find("0x02 at offset 1"), std::string::npos) << send.stderr_text;
  // Not even the A before the refused byte went out, so the content is checked before sending
  // starts.
  EXPECT_EQ(terminal_received(), "");
}

// A far end that never reads: a few bytes while its output is held stopped
// (as by an XOFF that never ends), or more than the pseudo-terminal holds.
TEST_F(HostTool, SendToALineThatNeverReadsEndsWithStatusThree) {
  d.write("SMALL", "AB\r\n");
  d.write("LARGE", std::string(256 << 10, 'A'));
  const int held = open(line.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(held, 0) << line;
  // The stop is a state of the terminal and not of this descriptor, so it still holds for dctool
  // after the close.
  ASSERT_EQ(tcflow(held, TCOOFF), 0);
  close(held);
  Child stopped = dctool({"send", d.file("SMALL"), "--line", line});
  EXPECT_EQ(transfer_test::finish(stopped), 3) << stopped.stderr_text;
  // Nothing left: 4 bytes of content and a trailer of 5, as A and B sum to 131, make 9.
  EXPECT_NE(stopped.stderr_text.find("dctool send: timed out: the line took no byte for 5 seconds; 9 of 9 bytes "
                                     "were not sent\n"),
            std::string::npos)
      << stopped.stderr_text;

  const int restarted = open(line.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(restarted, 0) << line;
  // Output must run again, so that the large file stalls on a full buffer and not on the stop set
  // above.
  ASSERT_EQ(tcflow(restarted, TCOON), 0);
  close(restarted);
  Child unread = dctool({"send", d.file("LARGE"), "--line", line});
  EXPECT_EQ(transfer_test::finish(unread), 3) << unread.stderr_text;
  EXPECT_NE(unread.stderr_text.find("dctool send: timed out: the line took no byte for 5 seconds; "),
            std::string::npos)
      << unread.stderr_text;
  // The number before this text is not checked, since it depends on how much the kernel took
  // before it was full.
  EXPECT_NE(unread.stderr_text.find(" bytes were not sent\n"), std::string::npos) << unread.stderr_text;
  EXPECT_EQ(unread.stderr_text.find("bytes sent"), std::string::npos) << unread.stderr_text;
}

TEST_F(HostTool, LineInUseOrMissingCannotBeOpened) {
  d.write("ART", "A");
  std::string error;
  // The holder stays in scope to the end of the test, which keeps the line taken while dctool
  // tries to open it.
  auto holder = DeviceLine::open(line, error);
  ASSERT_NE(holder, nullptr) << error;
  Child busy = dctool({"send", d.file("ART"), "--line", line});
  EXPECT_EQ(transfer_test::finish(busy), 4);
  EXPECT_NE(busy.stderr_text.find("in use by another program"), std::string::npos) << busy.stderr_text;
  Child missing = dctool({"receive", d.file("DATA"), "--line", d.file("no-tty")});
  EXPECT_EQ(transfer_test::finish(missing), 4);
  EXPECT_FALSE(d.exists("DATA"));
}

TEST_F(HostTool, WrongArgumentsAreUsageErrors) {
  d.write("ART", "A");
  const std::vector<std::vector<std::string>> cases = {
      {"send", d.file("ART")},                                  // no --line
      {"send", d.file("ART"), "--line", line, "--baud", "115200"},  // not a rate of the terminal
      {"receive", "--line", line},                              // no file
      {"receive", d.file("X"), "--line", line, "--timeout", "soon"},
      {"send", d.file("ART"), "--line", line, "--fast"},
  };
  for (const auto& arguments : cases) {
    Child child = dctool(arguments);
    EXPECT_EQ(transfer_test::finish(child), 2) << arguments[0] << " " << arguments.back();
  }
  // Help succeeds without the file and the line that a reception needs.
  Child help = dctool({"receive", "--help"});
  EXPECT_EQ(transfer_test::finish(help), 0);
}

}  // namespace
