// Files sent back: a dcterm run that SENDs its DATA and then RECEIVEs the
// article file ends with the file the collector sent, byte for byte, over a
// pseudo-terminal and over TCP; a reply the peer does not take is not
// recorded as sent.
#include <gtest/gtest.h>

#include "collect/collect_test_support.h"
#include "host/wire_format.h"
#include "language/assembler.h"

namespace {

using collect_test::Collector;
using collect_test::Rows;
using collect_test::Terminal;
using transfer_test::ScratchDirectory;

// SEND and RECEIVE come in one run, so the reply has to reach the terminal while the program is
// still going. BEEP is passed over unless RESULT is RESULT_OK after RECEIVE, which makes the beep
// count a sign of success that the saved screens can show.
constexpr const char* kSendThenReceive = R"(
        DATADEF
        FIELD   ALPHA, FORMAT_PAD|FORMAT_LEFT, 4
        INPUT   0, 1, KEYPAD, 1.1
        PUTDATA 1
        STOREDATA 1
        SEND    ""
        RECEIVE "ART"
        IF      RESULT != RESULT_OK GOTO done
        BEEP
done:   END
)";
// Code page 437 letters and every other byte the line carries.
const std::string kArticles = "4711;Schrauben M6 \x81\x84\x94\r\n0815;Muttern\t\x7f\xff\r\n";

// One test's files: dir holds the script, the file to send back, the screens and the inbox, while
// disk is what dcterm works on. ART is written to dir alone, so an ART found on disk after a run
// came in through RECEIVE.
struct Site {
  ScratchDirectory dir;
  ScratchDirectory disk;
  Site() {
    const language::Assembly assembly = language::assemble(kSendThenReceive);
    EXPECT_TRUE(assembly.errors.empty());
    disk.write("MACRO", std::string(assembly.file.begin(), assembly.file.end()));
    dir.write("script", "type 4711\nENTER\nENTER\n");  // the last for END
    dir.write("ART", kArticles);
  }
  // Returns as soon as dcterm is started; the caller has to finish() it before reading its exit
  // status, disk or screens.
  transfer_test::Child terminal(const std::string& serial) {
    return transfer_test::start({DCTERM_BINARY, "--disk", disk.path, "--script", dir.file("script"), "--screens",
                                 dir.file("screens"), "--serial", serial});
  }
  // The column order is relied on twice: expected_reply() lists its values in it, and the
  // incomplete reply is checked by index, 4 for status and 5 for taken.
  Rows replies() const {
    return collect_test::sqlite_rows(dir.file("inbox/collect.sqlite"),
                                     "SELECT transfer_id, file, bytes, sha256, status, taken FROM replies ORDER BY id");
  }
  // bytes and sha256 describe the file itself, but taken counts what went over the line, so it is
  // compared with the size of the whole wire frame and not with the file's.
  Rows expected_reply(const std::string& transfer) const {
    return {{transfer, dir.file("ART"), std::to_string(kArticles.size()), collect_test::sha256_hex(kArticles), "sent",
             std::to_string(host::wire_frame(kArticles, true).size())}};
  }
};

TEST(CollectReply, ARunOverAPseudoTerminalReceivesTheArticleFileAfterItsSend) {
  Site site;
  // DATA is held from before dcterm starts until the collector has reported the line open, so the
  // order of the two programs does not depend on timing.
  transfer_test::HeldFile held(site.disk, "DATA");
  transfer_test::Child dcterm = site.terminal("pty");
  const std::string pty = transfer_test::announced_line(dcterm);
  ASSERT_FALSE(pty.empty()) << dcterm.stderr_text;
  Collector collector({"--inbox", site.dir.file("inbox"), "--line", pty, "--reply", site.dir.file("ART")});
  ASSERT_FALSE(collector.wait_for_error(pty + ": open, waiting for transfers").empty()) << collector.errors();
  held.release();
  EXPECT_EQ(transfer_test::finish(dcterm), 0) << dcterm.stderr_text;
  // The reply is counted as well: entry 0 is the transfer received and entry 1 the reply sent
  // after it.
  ASSERT_TRUE(collector.wait_for_transfers(2)) << collector.errors();
  EXPECT_EQ(collector.stop(), 0);
  EXPECT_EQ(site.disk.read("ART"), kArticles);
  EXPECT_NE(site.dir.read("screens").find("beeps 1\n"), std::string::npos) << "RECEIVE ended well";
  EXPECT_EQ(site.replies(), site.expected_reply("1"));
  EXPECT_NE(collector.transfers()[1].find(pty + ": reply " + site.dir.file("ART") + ", " +
                                          std::to_string(kArticles.size()) + " bytes, sent after transfer 1, reply 1"),
            std::string::npos) << collector.transfers()[1];
}

TEST(CollectReply, ARunOverTcpReceivesTheFileOfItsOwnSourceOnItsConnection) {
  Site site;
  site.dir.write("other", "not for this terminal\r\n");
  Collector collector({"--inbox", site.dir.file("inbox"), "--listen", "0", "--reply", site.dir.file("other"),
                       "--reply", "127.0.0.1=" + site.dir.file("ART")});
  transfer_test::Child dcterm = site.terminal("tcp:127.0.0.1:" + std::to_string(collector.port()));
  EXPECT_EQ(transfer_test::finish(dcterm), 0) << dcterm.stderr_text;
  ASSERT_TRUE(collector.wait_for_transfers(2)) << collector.errors();
  EXPECT_EQ(collector.stop(), 0);
  EXPECT_EQ(site.disk.read("ART"), kArticles);
  EXPECT_EQ(site.replies(), site.expected_reply("1"));
}

TEST(CollectReply, WhatThePeerDoesNotTakeIsNotSentAndAnUnreadableFileIsNone) {
  Site site;
  // More than the connection's buffers hold, to a peer that reads nothing.
  std::string big(24 << 20, 'x');
  site.dir.write("big", big);
  // The reply for "elsewhere" does not match this peer, so its missing file plays no part here.
  // One second without progress is enough to give up.
  Collector collector({"--inbox", site.dir.file("inbox"), "--listen", "0", "--timeout", "1", "--reply",
                       site.dir.file("big"), "--reply", "elsewhere=" + site.dir.file("none")});
  Terminal terminal(collector.port());
  ASSERT_TRUE(terminal.send(collect_test::framed("A;1\r\n")));
  ASSERT_TRUE(collector.wait_for_error("reply " + site.dir.file("big")).size() > 0) << collector.errors();
  EXPECT_EQ(collector.stop(), 0);
  const Rows replies = site.replies();
  ASSERT_EQ(replies.size(), 1u);
  EXPECT_EQ(replies[0][4], "incomplete");
  // How much the buffers take before the line stalls varies, so only an upper bound is checked:
  // fewer than the file's 25165824 bytes.
  EXPECT_LT(std::stoull(replies[0][5]), big.size());
  EXPECT_NE(collector.errors().find("the line took no byte for 1 s after "), std::string::npos) << collector.errors();

  ScratchDirectory other;
  // The address before the equals sign still selects the reply although the collector has a
  // --name. The file is not created, and the attempt is recorded all the same, with 0 bytes taken.
  Collector unreadable({"--inbox", other.file("inbox"), "--listen", "0", "--name", "north", "--reply",
                        "127.0.0.1=" + other.file("none")});
  Terminal second(unreadable.port());
  ASSERT_TRUE(second.send(collect_test::framed("A;1\r\n")));
  EXPECT_FALSE(unreadable.wait_for_error("reply " + other.file("none") + " cannot be read, not sent").empty())
      << unreadable.errors();
  EXPECT_EQ(unreadable.stop(), 0);
  EXPECT_EQ(collect_test::sqlite_rows(other.file("inbox/collect.sqlite"), "SELECT status, taken FROM replies"),
            (Rows{{"unreadable", "0"}}));
}

}  // namespace
