#pragma once
// Stepping backwards: the runtime's state before each of the last commands,
// kept as the chunks that changed from one command to the next. The state is
// the registers, the record tables, the settings, and the terminal's display
// and scanner; files on the disk and bytes on the line are outside it, as are
// keys and scans once taken.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

class Terminal;

class RunHistory {
 public:
  static constexpr size_t kDepth = 16384;  // commands that can be stepped back over
  // Beyond this many bytes of undo steps the oldest go, down to the depth
  // that is always kept (even if each of those commands changed everything).
  static constexpr size_t kByteBudget = 64u << 20;
  static constexpr size_t kKeptDepth = 10000;

  explicit RunHistory(Terminal& terminal);
  // The runtime is about to run the command at offset: remember the state.
  void record(uint32_t offset);
  bool empty() const { return steps_.empty(); }
  size_t depth() const { return steps_.size(); }
  // Puts the state back as it was before the previous command and returns
  // that command's offset (the caller moves pc there).
  uint32_t step_back();
  // Puts the state back as it was before the newest recorded command (the
  // one now running) and returns its offset; recording that command again
  // adds no step.
  uint32_t undo_current();
  // Bytes held for the undo steps (for the note on memory).
  size_t bytes_held() const { return bytes_; }

 private:
  struct Region {
    void* address;
    size_t size;
  };
  struct Step {
    uint32_t offset;             // of the command whose state the chunks restore
    std::vector<uint8_t> undo;   // {chunk index (2 bytes), chunk bytes}...
  };
  void write_live(size_t position, const uint8_t* bytes, size_t count);

  std::vector<Region> regions_;
  std::vector<uint8_t> image_;  // the state at the newest recorded command
  std::vector<uint8_t> live_;   // the state now, gathered to compare (kept to spare an allocation a command)
  bool recorded_ = false;
  uint32_t newest_offset_ = 0;
  std::deque<Step> steps_;
  size_t bytes_ = 0;
};
