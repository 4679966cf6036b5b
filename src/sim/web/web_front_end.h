#pragma once
// The terminal in a browser: the server's pages watch it, and the key
// holder's keys, scans and clock changes go in as the window's do, through
// the same key map, the same feed (one event a wait, in order) and the same
// recording. Each wait pass notes what the runtime took, publishes the screen
// if anything a page shows changed, and sleeps in one poll on the messages
// that came and, in a reception, the line.
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/terminal.h"
#include "sim/web/web_inbox.h"
#include "sim/web/web_server.h"
#include "sim/window/input_feed.h"
#include "sim/window/key_map.h"
#include "sim/window/recorder.h"
#include "sim/window/status_note.h"

class WebFrontEnd : public FrontEnd {
 public:
  WebFrontEnd(std::unique_ptr<WebServer> server, KeyMap keys);

  // Starts the server's thread: from now on pages can join.
  void start();
  void wait_pass(Terminal& terminal) override;
  void serial_wait_pass(Terminal& terminal) override;
  void beeped(Terminal& terminal) override;
  void notice(Terminal&, const std::string& text) override { note_.set({text}); }
  void terminating(Terminal& terminal, uint8_t code) override;

  // As the window records (see WindowFrontEnd::record_to).
  void record_to(FILE* file, Terminal& terminal, const std::string& head = "");
  // In-process runs: end by throwing RunEnded instead of ending the process.
  void throw_on_end(bool on) { throw_on_end_ = on; }

 private:
  void pass(Terminal& terminal, int line);
  void take_messages(Terminal& terminal);
  void handle(const InboxItem& item, Terminal& terminal);
  void host_key(const std::string& name, uint64_t from, Terminal& terminal);
  void ask_clock_change(const std::string& change, uint64_t from, Terminal& terminal);
  void change_clock(Terminal& terminal, const std::string& change);
  void publish(Terminal& terminal);
  std::string screen(Terminal& terminal) const;

  WebInbox inbox_;  // before the server, which puts into it until it is stopped
  std::unique_ptr<WebServer> server_;
  KeyMap keys_;
  std::vector<InboxItem> taken_;
  InputFeed feed_;
  std::unique_ptr<ScriptRecorder> recorder_;
  StatusNote note_;
  std::string clock_problem_;
  std::string published_;
  std::optional<int> ended_;
  bool throw_on_end_ = false;
};
