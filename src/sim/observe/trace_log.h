#pragma once
// The trace log: one line per command run, in order:
//   179 SET 1.2 + "1" [stock.dcm:42] -> 1.2 = "6."
// Finished lines are gathered and written together at each wait, at the end
// of the run (also one ended by a limit or a stop signal) and whenever 64 KiB
// have gathered; a run killed outright (SIGKILL) loses those not yet written.
// Only the tables and the display the runtime marked as written are compared.
// The format is described in the trace section of docs/testing.md.
#include <cstdint>
#include <string>
#include <vector>

#include "sim/observe/display_changes.h"
#include "sim/observe/run_observer.h"
#include "sim/observe/source_map.h"
#include "sim/observe/state_changes.h"
#include "sim/observe/trace_items.h"

class TraceLog : public RunObserver {
 public:
  // Lines go to fd (not owned); name is told when writing fails, which fails
  // the run (status 2) and ends the trace after its last whole line. The bytes
  // on the line and the beeps are those of the installed terminal.
  TraceLog(int fd, std::string name, const SourceMap& map);
  ~TraceLog() override;
  TraceLog(const TraceLog&) = delete;
  TraceLog& operator=(const TraceLog&) = delete;

  void before_command(uint32_t offset) override;
  bool wants_commands() const override { return true; }
  void file(const FileEvent& event) override;
  void key_taken(uint8_t key) override;
  void scan_taken(const char* code, uint8_t symbology) override;
  void line_failed(const char* what, int error) override;
  void waiting() override;
  void run_ending(uint8_t code) override;

  // "179 SET 1.2 + "1" [stock.dcm:42]": offset, command word, operands, source line.
  std::string command_head(uint32_t offset) const;
  // The record length of the table the command at offset stores or loads; 0 for other commands.
  static int64_t record_length_moved(uint32_t offset);
  // The offset after the IF at offset, or -1 when the command there is no IF.
  static int64_t if_fall_through(uint32_t offset);

 private:
  static void on_mark(const void* address, size_t size);
  void add(std::string item);
  bool told_open_again(const FileEvent& event);
  void end_file_run();
  void finish_line();
  // Writes out the finished lines.
  void flush();

  int fd_;
  std::string name_;
  const SourceMap& map_;
  bool pending_ = false;  // a command's line is open
  const std::string* head_ = nullptr;  // of the open line
  std::string uncached_head_;          // for a command outside the program
  std::vector<std::string> items_;
  size_t items_left_out_ = 0;
  FileRun file_run_;
  StateSnapshot before_;
  bool snapshot_taken_ = false;
  StateSnapshot::TableParts marked_[kTableCount] = {};  // the parts of each table marked since the last line
  bool display_marked_ = true;
  DisplayChanges display_;
  bool display_kept_ = false;
  std::string out_;  // finished lines not yet written
  bool waited_ = false;  // the command has begun a wait: its cursor is told
  std::vector<std::string> seen_at_wait_;
  uint64_t sent_ = 0, received_ = 0;
  int beeps_ = 0;
  int64_t record_length_ = 0;  // of the table a STORE or LOAD moves, else 0
  bool write_failed_ = false;
  std::vector<std::string> heads_;  // by offset, made on first use
  std::vector<int32_t> if_next_;     // by offset, as if_fall_through (-2 before first use)
  int64_t pending_if_next_ = -1;     // of the IF whose line is open, else -1
  std::vector<std::string> opened_;  // files the open line told opened, unchanged since
};
