#pragma once
// The interactive front end: the terminal's display drawn in a window, the
// host keyboard through the key map, barcodes from the scan prompt or a
// scanner feed, the clock set or moved from a prompt, and optionally a
// recording of the session as a script.
//
// Each wait pass notes what the runtime took, draws the window if anything it
// shows changed, sleeps in one poll on the host keys, the scanner feed and,
// in a reception, the line, until one of them brings something (or the beep's
// flash ends), and offers the next key or scan.
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "platform/terminal.h"
#include "sim/window/clock_prompt.h"
#include "sim/window/console.h"
#include "sim/window/input_feed.h"
#include "sim/window/recorder.h"
#include "sim/window/scan_prompt.h"
#include "sim/window/scanner_feed.h"
#include "sim/window/status_note.h"
#include "sim/window/key_map.h"
#include "sim/script/snapshot.h"

class WindowFrontEnd : public FrontEnd {
 public:
  WindowFrontEnd(std::unique_ptr<Console> console, KeyMap keys);

  void wait_pass(Terminal& terminal) override;
  void serial_wait_pass(Terminal& terminal) override;
  void beeped(Terminal& terminal) override;
  void notice(Terminal&, const std::string& text) override { note_.set({text}); }
  void terminating(Terminal& terminal, uint8_t code) override;

  // Records the session to file (not owned) as a script: head is the comment
  // it opens with; the terminal gives the clock it starts with and the line
  // whose received bytes it notes.
  void record_to(FILE* file, Terminal& terminal, const std::string& head = "");
  void read_scans_from(std::unique_ptr<ScannerFeed> scanner) { scanner_ = std::move(scanner); }
  // Each screen that differs from the one before goes to this file (not owned).
  void write_screens_to(FILE* file) { screens_file_ = file; }
  // In-process runs: end by throwing RunEnded instead of ending the process.
  void throw_on_end(bool on) { throw_on_end_ = on; }
  // Keeps the distinct screens seen at the waits, in snapshot form (tests).
  void keep_screens(bool on) { keep_screens_ = on; }
  const std::vector<std::string>& screens() const { return screens_; }
  Console& console() { return *console_; }

 private:
  void handle(const std::string& host_key, Terminal& terminal);
  void pass(Terminal& terminal, int line);
  void read_input(Terminal& terminal, int line);
  int wait_limit_ms(int line) const;
  void handle_prompt(const std::string& host_key, Terminal& terminal);
  void take_scanner_line(const std::string& line);
  void change_clock(Terminal& terminal, const std::string& change);
  void note_screen(const Terminal& terminal);
  void draw(Terminal& terminal);
  void update_status(Terminal& terminal);

  std::unique_ptr<Console> console_;
  KeyMap keys_;
  std::vector<LegendLine> legend_;
  InputFeed feed_;
  ScanPrompt prompt_;
  ClockPrompt clock_prompt_;
  bool key_table_shown_ = false;
  bool clock_ticks_ = false;  // a running clock is on the status line: wake up each second
  std::unique_ptr<ScriptRecorder> recorder_;
  std::unique_ptr<ScannerFeed> scanner_;
  StatusNote note_;  // the status line's last message
  std::string clock_problem_;  // why the clock prompt's change was turned away
  std::chrono::steady_clock::time_point alert_until_{};
  std::string drawn_;  // what the window shows now, to draw only changes
  std::string shown_;  // what it would show this pass
  std::string laid_out_;  // the status line and size canvas_ was laid out for
  // Laid out again in place: it grows (allocating) only for a window larger
  // than any before.
  Canvas canvas_{0, 0};
  StatusLine status_;
  SnapshotText snapshot_;
  FILE* screens_file_ = nullptr;
  bool keep_screens_ = false;
  std::vector<std::string> screens_;
  std::string last_screen_;
  int screen_count_ = 0;
  bool throw_on_end_ = false;
  bool ended_ = false;
};

// The legend of a key map: each terminal key and action with its host keys.
std::vector<LegendLine> key_legend(const KeyMap& keys);
