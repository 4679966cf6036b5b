// The way of the operator's input to the terminal: the feed that offers it
// one event at a time, the scan prompt and the scanner feed.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

#include "sim/window/input_feed.h"
#include "sim/window/scan_prompt.h"
#include "sim/window/scanner_feed.h"

namespace {

// The kind keeps its default, which the feed handles as a key press.
ScriptEvent key(uint8_t code) {
  ScriptEvent e;
  e.key = code;
  return e;
}
// The symbology is left at its default, which the recording shows as the 0 at the end of a scan
// line.
ScriptEvent scan(const std::string& code) {
  ScriptEvent e;
  e.kind = ScriptEvent::Kind::Scan;
  e.text = code;
  return e;
}

// Joins a feed, a terminal and a recorder that writes to memory. No program runs here: the tests
// play its part by popping the terminal's queues with take_key and take_scan, and pass() stands
// for one round of the front end.
class Feed : public ::testing::Test {
 protected:
  Feed() : terminal(TerminalIdentity{0, 0, 0}, Disk(".")) { feed.record_to(&recorder); }
  ~Feed() override {
    std::fclose(recording);
    std::free(text);
  }
  // finish() comes first because a line of typed characters may still be held open. The flush is
  // needed as well, since a memory stream updates text and size only when it is flushed or closed.
  std::string recorded() {
    recorder.finish();
    std::fflush(recording);
    return std::string(text, size);
  }
  void take_key() { terminal.keys.pop_front(); }
  std::deque<uint8_t> keys() const {
    std::deque<uint8_t> waiting;
    for (size_t i = 0; i < terminal.keys.size(); ++i) waiting.push_back(terminal.keys[i]);
    return waiting;
  }
  void take_scan() { terminal.scans.pop_front(); }
  // What was taken is noted before anything new is offered, so the place a taken event leaves can
  // be filled in the same pass.
  void pass() {
    feed.note_taken(terminal);
    feed.offer(terminal);
  }

  char* text = nullptr;
  size_t size = 0;
  // Must stay declared after text and size: the stream is given their addresses, and their
  // initialisers would otherwise run later and overwrite what it stored. The recorder in turn
  // needs the open stream.
  FILE* recording = open_memstream(&text, &size);
  ScriptRecorder recorder{recording, "recorded by a test"};
  Terminal terminal;
  InputFeed feed;
};

// Three events are pushed at once, but each pass shows the terminal just one, and the next follows
// when that one has been popped.
TEST_F(Feed, OffersOneEventAtATimeAndRecordsWhatWasTaken) {
  feed.push(key('1'));
  feed.push(key(0x0D));
  feed.push(scan("4006381333931"));
  pass();
  EXPECT_EQ(keys(), std::deque<uint8_t>{'1'});
  EXPECT_TRUE(terminal.scans.empty());
  take_key();
  pass();
  EXPECT_EQ(keys(), std::deque<uint8_t>{0x0D});
  take_key();
  pass();
  ASSERT_EQ(terminal.scans.size(), 1u);
  EXPECT_STREQ(terminal.scans.front().code, "4006381333931");
  take_scan();
  feed.note_taken(terminal);
  EXPECT_EQ(recorded(), "# recorded by a test\ntype 1\nENTER\nscan 4006381333931 0\n");
  // An event counts as waiting until note_taken has seen that it is gone, so the last scan needs
  // this final call without an offer after it.
  EXPECT_EQ(feed.waiting(), 0u);
}

TEST_F(Feed, UntakenKeyLetsScansPassAndIsRecordedWhenTaken) {
  feed.push(key('x'));
  feed.push(key('y'));
  feed.push(scan("A"));
  feed.push(scan("B"));
  pass();              // x offered
  pass();              // the wait left x: the scan A may pass it, y may not
  EXPECT_EQ(keys(), std::deque<uint8_t>{'x'});
  ASSERT_EQ(terminal.scans.size(), 1u);
  take_scan();
  pass();
  ASSERT_EQ(terminal.scans.size(), 1u);
  EXPECT_STREQ(terminal.scans.front().code, "B");
  take_scan();
  take_key();
  // Both B and x were popped since the last pass. The recording below has x before B although B
  // was popped first: the feed sees only that both are gone, not in which order they went.
  pass();
  EXPECT_EQ(keys(), std::deque<uint8_t>{'y'});
  take_key();
  feed.note_taken(terminal);
  const std::string lines = recorded();
  EXPECT_EQ(lines.substr(lines.find('\n') + 1), "scan A 0\ntype x\nscan B 0\ntype y\n");
}

// A clock change is a barrier, unlike an untaken key, which a scan may pass. Were the scan let
// through early, it would be handled under the old time, and a replay would differ.
TEST_F(Feed, ClockChangeWaitsForTheEventsBeforeItAndHoldsBackThoseAfter) {
  std::vector<std::string> changes;
  feed.change_clock_with([&](Terminal&, const ScriptEvent& change) { changes.push_back(change.text); });
  ScriptEvent change;
  change.kind = ScriptEvent::Kind::Clock;
  change.text = "+1d";
  feed.push(key('1'));
  feed.push(change);
  feed.push(scan("A"));
  pass();
  EXPECT_EQ(keys(), std::deque<uint8_t>{'1'});
  pass();  // the key is not taken yet: neither the change nor the scan behind it goes
  EXPECT_TRUE(changes.empty());
  EXPECT_TRUE(terminal.scans.empty());
  // The change is next in line but the key before it is still untaken, so there is nothing to
  // offer yet.
  EXPECT_FALSE(feed.can_offer(terminal));
  take_key();
  feed.note_taken(terminal);
  EXPECT_TRUE(feed.can_offer(terminal));  // a pass would not sleep before the change
  pass();  // the change, and at once the scan
  EXPECT_EQ(changes, std::vector<std::string>{"+1d"});
  ASSERT_EQ(terminal.scans.size(), 1u);
  // The scan has been offered but not taken, so it still counts.
  EXPECT_EQ(feed.waiting(), 1u);
}

// The blank splits the text into the code and its symbology: "4006 18" gives code 4006 and
// symbology 18. Backspace has removed the 9 before that.
TEST(ScanPrompt, TypesACodeWithSymbologyAndCorrects) {
  ScanPrompt prompt;
  prompt.open();
  std::optional<ScriptEvent> scanned;
  for (const char* k : {"4", "0", "0", "9", "Backspace", "6", "Space", "1", "8"})
    EXPECT_EQ(prompt.key(k, scanned), ScanPrompt::Outcome::Editing);
  EXPECT_EQ(prompt.status().text, "Scan: 4006 18");
  // "Scan: " takes six columns and "4006 18" seven.
  EXPECT_EQ(prompt.status().cursor_column, 13);
  EXPECT_EQ(prompt.key("Enter", scanned), ScanPrompt::Outcome::Scanned);
  ASSERT_TRUE(scanned);
  EXPECT_EQ(scanned->kind, ScriptEvent::Kind::Scan);
  EXPECT_EQ(scanned->text, "4006");
  EXPECT_EQ(scanned->symbology, 18);
  EXPECT_FALSE(prompt.is_open());
}

// A symbology that is no number keeps the prompt open with an alert and yields no event. After Esc
// the next open() starts with an empty text, and Enter on that cancels too instead of making an
// empty scan.
TEST(ScanPrompt, BadSymbologyStaysOpenEscAndEmptyCancel) {
  ScanPrompt prompt;
  std::optional<ScriptEvent> scanned;
  prompt.open();
  for (const char* k : {"1", "Space", "x", "Enter"}) prompt.key(k, scanned);
  EXPECT_TRUE(prompt.is_open());
  EXPECT_TRUE(prompt.status().alert);
  EXPECT_FALSE(scanned);
  EXPECT_EQ(prompt.key("Esc", scanned), ScanPrompt::Outcome::Cancelled);
  prompt.open();
  EXPECT_EQ(prompt.status().text, "Scan: ");
  EXPECT_EQ(prompt.key("Enter", scanned), ScanPrompt::Outcome::Cancelled);
  EXPECT_FALSE(scanned);
}

class Scanner : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the final name over the X characters, so this has to be a writable array and
    // not a pointer to a literal.
    char pattern[] = "/tmp/dcterm-scanner-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir = pattern;
  }
  void TearDown() override { std::system(("rm -rf '" + dir + "'").c_str()); }
  std::string dir;
};

// The carriage return is stripped and empty lines give no scan, so the first poll yields two
// codes. The unfinished "last" is held back until the next poll finds the end of the file.
TEST_F(Scanner, FileLinesAreScansWhateverTheirLineEnds) {
  std::ofstream(dir + "/codes", std::ios::binary) << "4006381333931\r\n\r\n123\n\nlast";
  ScannerFeed feed;
  std::string error;
  ASSERT_TRUE(feed.open(dir + "/codes", error)) << error;
  EXPECT_EQ(feed.poll(), (std::vector<std::string>{"4006381333931", "123"}));
  EXPECT_EQ(feed.poll(), std::vector<std::string>{"last"});  // at the end of the file
  EXPECT_TRUE(feed.poll().empty());
  EXPECT_FALSE(feed.open(dir + "/missing", error));
  EXPECT_NE(error.find("cannot open scanner"), std::string::npos);
}

TEST_F(Scanner, LinesAreCutAtTheLimitAndLinesWithANulDropped) {
  const std::string endless(100 * 1000, '7');
  // The length 7 is given because the literal holds a NUL; without it the string would end after
  // A.
  std::ofstream(dir + "/codes", std::ios::binary) << endless << "\n" << std::string(3, '\0') << "\n" << std::string("A\0B\nok\n", 7);
  ScannerFeed feed;
  std::string error;
  ASSERT_TRUE(feed.open(dir + "/codes", error)) << error;
  std::vector<std::string> codes, warnings;
  // One poll reads a limited piece. At the 4 KB a poll that the endless-line test counts on, the
  // 100,000 bytes take about 25 polls, so 40 leave room for the rest.
  for (int i = 0; i < 40; ++i) {
    for (std::string& code : feed.poll()) codes.push_back(code);
    for (std::string& w : feed.take_warnings()) warnings.push_back(w);
  }
  // The long line still gives a scan of its first kMaxScanCode bytes, and ok shows that reading
  // picks up again at the next line. Each bad line warns once, however many polls it spans.
  EXPECT_EQ(codes, (std::vector<std::string>{endless.substr(0, kMaxScanCode), "ok"}));
  EXPECT_EQ(warnings, (std::vector<std::string>{"a barcode longer than 255 bytes: the rest is dropped",
                                                "a scanner line with a NUL byte is no barcode: dropped",
                                                "a scanner line with a NUL byte is no barcode: dropped"}));
}

TEST_F(Scanner, AnEndlessLineWithoutLineEndsHoldsNoMoreThanTheLimit) {
  ScannerFeed feed;
  std::string error;
  ASSERT_TRUE(feed.open("/dev/zero", error)) << error;
  for (int i = 0; i < 1000; ++i) EXPECT_TRUE(feed.poll().empty());  // 4 MB of NUL bytes
  // The bytes held for an unfinished line stay bounded however much arrives, so a source that
  // sends no line end cannot make the feed grow.
  EXPECT_LE(feed.pending_bytes(), kMaxScanCode);
}

// Opening a FIFO for reading normally waits for a writer, which would freeze the window, so both
// open and poll must return at once here.
TEST_F(Scanner, FifoIsReadWithoutBlockingAsWritersComeAndGo) {
  const std::string fifo = dir + "/fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  ScannerFeed feed;
  std::string error;
  ASSERT_TRUE(feed.open(fifo, error)) << error;
  EXPECT_TRUE(feed.poll().empty());  // no writer yet: no wait either
  // This open blocks until the FIFO has a reader; it returns because the feed already holds the
  // reading end.
  const int writer = open(fifo.c_str(), O_WRONLY);
  ASSERT_GE(writer, 0);
  ASSERT_EQ(write(writer, "A1\nB2", 5), 5);
  EXPECT_EQ(feed.poll(), std::vector<std::string>{"A1"});
  EXPECT_TRUE(feed.poll().empty());  // B2 is not complete while the writer stays
  // With the last writer gone the feed reads an end of file, and that completes the line B2 which
  // had no line end.
  close(writer);
  EXPECT_EQ(feed.poll(), std::vector<std::string>{"B2"});
}

}  // namespace
