#pragma once
// The headless front end: feeds the script's timeline to the terminal one
// event at a time, writes a snapshot of the display at every wait, checks the
// script's expectations where they stand, and ends the run when the runtime
// waits for something the script does not offer or an expectation fails.
// A wait allocates nothing: the snapshot goes out at once from a fixed buffer.
#include <cstdio>
#include <string>
#include <vector>

#include "platform/terminal.h"
#include "sim/observe/source_map.h"
#include "sim/script/script.h"
#include "sim/script/snapshot.h"

class HeadlessFrontEnd : public FrontEnd {
 public:
  explicit HeadlessFrontEnd(std::vector<ScriptEvent> events) : events_(std::move(events)) {}

  void attached(Terminal& terminal) override;
  void wait_pass(Terminal& terminal) override;
  void serial_wait_pass(Terminal& terminal) override;
  void terminating(Terminal& terminal, uint8_t code) override;

  // Snapshots go to this file as they are taken (not owned).
  void write_screens_to(FILE* file) { screens_file_ = file; }
  // In-process runs: end by throwing RunEnded instead of ending the process.
  void throw_on_end(bool on) { throw_on_end_ = on; }
  // Messages name the script and the source line the program stood at.
  void describe_with(std::string script_name, const SourceMap* map) {
    script_name_ = std::move(script_name);
    map_ = map;
  }
  // Test runs: the end of the script ends the run with status 0.
  void stop_at_script_end(bool on) { stop_at_script_end_ = on; }
  // Snapshot updates: expect-screen blocks, expect-highlight ROW and
  // expect-cursor lines are not checked; the display at each goes to this
  // file, as "LINE" and eight framed rows for a block, as "LINE NEW-LINE" for
  // a line (not owned).
  void update_screens_to(FILE* file) { update_file_ = file; }
  // In-process runs: keep every snapshot, not only the last one.
  void keep_snapshots(bool on) { keep_snapshots_ = on; }
  const std::vector<std::string>& snapshots() const { return snapshots_; }
  // Why the run ended early, empty when the program ended by itself.
  const std::string& end_reason() const { return end_reason_; }

 private:
  void snapshot(const Terminal& terminal);
  [[noreturn]] void end_run(Terminal& terminal, const std::string& reason);
  // Takes the clocks and expectations that stand before the next input.
  void take_checks(Terminal& terminal, bool ended);
  void check(Terminal& terminal, const ScriptEvent& event, bool ended);
  void update_screen(const Terminal& terminal, const ScriptEvent& event);
  void update_line(const Terminal& terminal, const ScriptEvent& event);
  [[noreturn]] void fail(Terminal& terminal, const ScriptEvent& event, const std::string& message, bool ended);
  void check_after_untaken_input(Terminal& terminal);
  std::string where_the_program_stands(const Terminal& terminal) const;

  std::vector<ScriptEvent> events_;
  size_t next_ = 0;
  size_t offered_ = 0;  // the input event delivered last
  FILE* screens_file_ = nullptr;
  FILE* update_file_ = nullptr;
  bool throw_on_end_ = false;
  bool stop_at_script_end_ = false;
  bool ended_ = false;
  bool stopped_ = false;  // ended by this front end, not by the program
  std::string script_name_ = "script";
  const SourceMap* map_ = nullptr;
  SnapshotText last_;  // the snapshot being written out
  int snapshot_count_ = 0;
  bool keep_snapshots_ = false;
  std::vector<std::string> snapshots_;
  std::string end_reason_;
};
