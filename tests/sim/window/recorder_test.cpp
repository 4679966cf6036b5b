/*
 * Checks that a recorded session is a script which replays as the same input. The recorder writes
 * to a memory stream, and the tests compare its lines and then parse or decode them again. Typed
 * characters gather in one line until another kind of event or finish() ends it, so the order of
 * calls is the order of the timeline.
 */
#include "sim/window/recorder.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "sim/script/script.h"

namespace {

class Recorder : public ::testing::Test {
 protected:
  // The stream is closed before its buffer is freed: closing still writes to the buffer, which
  // belongs to the caller afterwards.
  ~Recorder() override {
    std::fclose(file);
    std::free(text);
  }
  // Flushes the stream but does not end an open line of typed characters; call recorder.finish()
  // first where the last event is a typed one.
  std::string written() {
    std::fflush(file);
    return std::string(text, size);
  }
  static ScriptEvent key(uint8_t code) {
    ScriptEvent e;
    e.key = code;
    return e;
  }
  void type(const std::string& keys) {
    for (unsigned char c : keys) recorder.event(key(c));
  }

  char* text = nullptr;
  size_t size = 0;
  FILE* file = open_memstream(&text, &size);
  ScriptRecorder recorder{file, "a session\noptions: --record x"};
};

TEST_F(Recorder, TypedCharactersInARowMakeOneLineThatReplaysAsTheSameKeys) {
  type("Lot 7\\a");
  recorder.event(key(0x0D));
  type(" x ");
  recorder.event(key(0x01));
  ScriptEvent scan;
  scan.kind = ScriptEvent::Kind::Scan;
  scan.text = "4006381333931";
  scan.symbology = 22;
  recorder.event(scan);
  type("9");
  recorder.finish();
  EXPECT_EQ(written(),
            "# a session\n# options: --record x\n"
            "type Lot\\s7\\\\a\nENTER\ntype \\sx\\s\nkey 0x01\nscan 4006381333931 22\ntype 9\n");

  ScriptError error;
  const auto events = parse_script(written(), error);
  ASSERT_TRUE(events) << error.message;
  std::string keys;
  for (const ScriptEvent& e : *events)
    if (e.kind == ScriptEvent::Kind::Key) keys += static_cast<char>(e.key);
  // The literal is split before the 9, which would otherwise be read as part of the hex escape.
  EXPECT_EQ(keys, "Lot 7\\a\r x \x01" "9");
  // Index 12 follows seven characters, ENTER, three characters and the key 0x01, which fill 0 to
  // 11.
  EXPECT_EQ((*events)[12].kind, ScriptEvent::Kind::Scan);
  EXPECT_EQ((*events)[12].symbology, 22);
}

TEST_F(Recorder, HostBytesAndClockChangesTakeTheirPlaceInTheTimeline) {
  type("1");
  std::string bytes(150, 'a');
  // A control byte at the front and a blank at the end make sure that both ends of the run survive
  // the escapes and the cuts.
  bytes[0] = '\x02';
  bytes[149] = ' ';
  recorder.host_bytes(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  recorder.clock(ClockMoment{2024, 2, 29, 23, 59, 0});
  const std::string lines = written();
  EXPECT_EQ(lines.substr(0, lines.find("host")), "# a session\n# options: --record x\ntype 1\n");
  EXPECT_NE(lines.find("\nclock 2024-02-29T23:59:00\n"), std::string::npos);

  // Long runs of bytes are cut into lines, which deliver the same bytes.
  std::string delivered;
  size_t host_lines = 0;
  for (size_t at = lines.find("host "); at != std::string::npos; at = lines.find("host ", at + 1)) {
    std::string part;
    // Takes what stands between "host " (five characters) and the line end; decoding turns the
    // escapes back into bytes.
    ASSERT_TRUE(decode_escapes(lines.substr(at + 5, lines.find('\n', at) - at - 5), part));
    delivered += part;
    ++host_lines;
  }
  EXPECT_EQ(delivered, bytes);
  EXPECT_EQ(host_lines, 3u);
}

}  // namespace
