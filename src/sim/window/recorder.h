#pragma once
// A session written as a script that replays it headless: a head of comments
// naming the program and the options, the clock the session started with,
// then each event at its place in the timeline. Typed characters in a row
// make one `type` line; bytes from the host become `host` lines; every
// change of the clock a `clock` line. Each line is flushed at once (a typed
// line as it grows), so a session ended by a signal keeps what it recorded.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "platform/clock.h"
#include "sim/script/script.h"

class ScriptRecorder {
 public:
  // Writes to file (not owned); head is comment text, one line per line.
  ScriptRecorder(FILE* file, const std::string& head);
  void event(const ScriptEvent& event);
  void clock(const ClockMoment& moment);
  void host_bytes(const uint8_t* bytes, size_t count);
  // Ends the typed line, if one is open.
  void finish();

 private:
  void line(std::string_view text);
  void type(uint8_t key);

  FILE* file_;
  bool typing_ = false;  // a `type` line is open and grows with each character
  std::string line_;     // each line is formed here, in room kept from line to line
};

// Whether a key goes into a `type` line (printable ASCII and the blank).
bool typed_in_text(uint8_t key);
