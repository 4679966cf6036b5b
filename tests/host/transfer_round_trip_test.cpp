// dcterm and dctool on the two ends of a pseudo-terminal: the terminal's SEND
// into dctool receive, dctool send into the terminal's RECEIVE, and the
// failures on either side that must leave the files as they were.
#include <gtest/gtest.h>

#include "language/assembler.h"
#include "host/wire_format.h"
#include "host/transfer_test_support.h"
#include "support/capture_loop.h"

namespace {

using transfer_test::Child;
using transfer_test::ScratchDirectory;

const std::string kCapture = R"(
        DATADEF
        FIELD   ALPHA, FORMAT_PAD|FORMAT_LEFT, 13
        FIELD   CONST, 0, ";"
        FIELD   NUMERIC, FORMAT_PAD, 3, 0
)" + capture_loop("Quantity:", "done") + R"(        PUTDATA 1
        STOREDATA 1
        GOTO    next
done:   SEND    ""
        DELETE  ""
        END
)";

// Receives into ART; a success beeps once.
constexpr const char* kReceiveArticles = R"(
        RECEIVE "ART"
        IF      RESULT != RESULT_OK GOTO done
        BEEP
done:   END
)";

// A terminal: a disk with MACRO assembled from source and a script.
struct Terminal {
  ScratchDirectory disk;
  ScratchDirectory host;
  Child dcterm;
  std::string line;

  Terminal(const std::string& source, const std::string& script) {
    const language::Assembly assembly = language::assemble(source);
    EXPECT_TRUE(assembly.errors.empty());
    disk.write("MACRO", std::string(assembly.file.begin(), assembly.file.end()));
    host.write("script", script);
  }
  // Starts dcterm on a pseudo-terminal (with more options) and reads its path.
  void start(const std::vector<std::string>& options = {}) {
    std::vector<std::string> argv = {DCTERM_BINARY, "--disk", disk.path, "--script", host.file("script"),
                                     "--screens", host.file("screens"), "--serial", "pty"};
    argv.insert(argv.end(), options.begin(), options.end());
    dcterm = transfer_test::start(argv);
    line = transfer_test::announced_line(dcterm);
    ASSERT_FALSE(line.empty()) << dcterm.stderr_text;
  }
  int finish() { return transfer_test::finish(dcterm); }
  bool beeped() const { return host.read("screens").find("beeps 1\n") != std::string::npos; }
};

int run_dctool(const std::vector<std::string>& arguments, std::string* message = nullptr) {
  std::vector<std::string> argv = {DCTOOL_BINARY};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  Child child = transfer_test::start(argv);
  const int status = transfer_test::finish(child);
  if (message != nullptr) *message = child.stderr_text;
  return status;
}

// dctool receive of the terminal's transfer into the host's name, while the
// run waits at a STOREDATA into the held DATA: it goes on once dctool holds
// the line and has made its file.
int receive_held(Terminal& t, transfer_test::HeldFile& held, const std::string& name, std::string& message) {
  const transfer_test::EntryWatch made(t.host.path);
  Child receive = transfer_test::start({DCTOOL_BINARY, "receive", t.host.file(name), "--line", t.line, "--timeout", "60"});
  EXPECT_TRUE(made.wait()) << "dctool made no file beside " << name;
  held.release();
  const int status = transfer_test::finish(receive, 120);
  message = receive.stderr_text;
  return status;
}

TEST(TransferRoundTrip, CaptureProgramsDataReachesTheHostChecksumVerified) {
  Terminal t(kCapture, "scan 4006381333931 2\ntype 5\nENTER\nscan 12345\ntype 12\nENTER\nF4\nENTER\n");
  // A run waits for its host only so long at its end: it stores (and so
  // sends) nothing before dctool holds the line and has made its file.
  transfer_test::HeldFile held(t.disk, "DATA");
  t.start({"--serial-out", t.host.file("sent")});
  std::string message;
  const int status = receive_held(t, held, "DATA", message);
  ASSERT_EQ(t.finish(), 0) << t.dcterm.stderr_text;
  EXPECT_EQ(status, 0) << message;
  const std::string data = "4006381333931;  5\r\n12345        ; 12\r\n";
  EXPECT_EQ(t.host.read("DATA"), data);
  EXPECT_NE(message.find("checksum " + std::to_string(host::wire_checksum(data)) + " verified"), std::string::npos)
      << message;
  EXPECT_EQ(t.host.read("sent"), host::wire_frame(data, true));  // --serial-out records a live line too
  EXPECT_FALSE(t.disk.exists("DATA"));                             // DELETE after SEND
}

TEST(TransferRoundTrip, ArticleFileSentWithDctoolArrivesWithResultZero) {
  Terminal t(kReceiveArticles, "ENTER\n");
  t.disk.write("ART", "old articles\r\n");
  const std::string articles = "4006381333931;Coffee;4.99\r\n12345;Tea;1.50\r\n";
  t.host.write("articles", articles);
  t.start();
  std::string message;
  const int status = run_dctool({"send", t.host.file("articles"), "--line", t.line, "--baud", "19200"}, &message);
  ASSERT_EQ(t.finish(), 0) << t.dcterm.stderr_text;
  EXPECT_EQ(status, 0) << message;
  EXPECT_TRUE(t.beeped());
  EXPECT_EQ(t.disk.read("ART"), articles);
  EXPECT_EQ(t.disk.entries(), (std::vector<std::string>{"ART", "MACRO"}));
}

TEST(TransferRoundTrip, BadTrailerOnTheLineKeepsTheTerminalsFile) {
  Terminal t(kReceiveArticles, "ENTER\n");
  t.disk.write("ART", "old articles\r\n");
  t.start();
  const int host = open(t.line.c_str(), O_RDWR | O_NOCTTY);
  ASSERT_GE(host, 0);
  const std::string bad = "new articles\r\n\x02" "1\x02";
  ASSERT_EQ(write(host, bad.data(), bad.size()), static_cast<ssize_t>(bad.size()));
  ASSERT_EQ(t.finish(), 0) << t.dcterm.stderr_text;
  close(host);
  EXPECT_FALSE(t.beeped());
  EXPECT_EQ(t.disk.read("ART"), "old articles\r\n");
  EXPECT_EQ(t.disk.entries(), (std::vector<std::string>{"ART", "MACRO"}));
}

// With no host on the line the script's F4 is offered once the line has been
// quiet for a while: RECEIVE ends as the operator would end it.
TEST(TransferRoundTrip, MissingHostIsLeftWithF4) {
  Terminal t(kReceiveArticles, "F4\nENTER\n");
  t.disk.write("ART", "old articles\r\n");
  t.start();
  ASSERT_EQ(t.finish(), 0) << t.dcterm.stderr_text;
  EXPECT_FALSE(t.beeped());
  EXPECT_EQ(t.disk.read("ART"), "old articles\r\n");
  EXPECT_EQ(t.disk.entries(), (std::vector<std::string>{"ART", "MACRO"}));
}

// Megabytes of 0xFF: the sum passes 2^31 and travels as a negative number.
TEST(TransferRoundTrip, LargeFileWithNegativeChecksumArrivesWhole) {
  // A line into DATA first: the run waits at that STOREDATA until dctool
  // holds the line, since a live line that takes no byte for a while drops
  // what it was given.
  Terminal t("        DATADEF\n        FIELD   CONST, 0, \"held\"\n        STOREDATA 1\n"
             "        SEND    \"BIG\"\n        END\n", "ENTER\n");
  const std::string big(8500000, '\xFF');
  t.disk.write("BIG", big);
  transfer_test::HeldFile held(t.disk, "DATA");
  t.start();
  std::string message;
  const int status = receive_held(t, held, "BIG", message);
  ASSERT_EQ(t.finish(), 0) << t.dcterm.stderr_text;
  ASSERT_EQ(status, 0) << message;
  EXPECT_TRUE(t.host.read("BIG") == big);
  EXPECT_NE(message.find("checksum -"), std::string::npos) << message;
}

TEST(TransferRoundTrip, RecordedLineWritesEveryByteSentToSerialOut) {
  ScratchDirectory d;
  const language::Assembly assembly = language::assemble("SEND \"\"\nEND\n");
  d.write("MACRO", std::string(assembly.file.begin(), assembly.file.end()));
  d.write("DATA", "AB\r\nC\r\n");
  d.write("script", "ENTER\n");
  Child dcterm = transfer_test::start(
      {DCTERM_BINARY, "--disk", d.path, "--script", d.file("script"), "--serial-out", d.file("sent")});
  ASSERT_EQ(transfer_test::finish(dcterm), 0) << dcterm.stderr_text;
  EXPECT_EQ(d.read("sent"), "AB\r\nC\r\n\x02" "198\x02");
}

TEST(TransferRoundTrip, UnknownSerialDeviceIsASetUpError) {
  ScratchDirectory d;
  d.write("script", "ENTER\n");
  Child dcterm = transfer_test::start(
      {DCTERM_BINARY, "--disk", d.path, "--script", d.file("script"), "--serial", d.file("no-such-tty")});
  EXPECT_EQ(transfer_test::finish(dcterm), 2);
  EXPECT_NE(dcterm.stderr_text.find("cannot open the serial line"), std::string::npos) << dcterm.stderr_text;
}

}  // namespace
