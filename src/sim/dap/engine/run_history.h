#pragma once
// Stepping backwards: the runtime's state before each of the last commands,
// kept as the 64-byte chunks that changed from one command to the next. The
// state is the registers, the record tables, the settings, and the
// terminal's display and scanner; files on the disk and bytes on the line
// are outside it, as are keys and scans once taken.
//
// A copy of the state as it was at the newest recorded command is kept; at
// each command only the chunks the runtime marked as written since (and the
// small state, which is not marked) are compared with it, and the old bytes
// of those that changed go into a ring of undo bytes. Nothing is allocated
// per command: the ring doubles when the steps it keeps outgrow it, up to
// the byte budget (and past it only for the depth always kept).
#include <cstddef>
#include <cstdint>
#include <memory>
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
  ~RunHistory();
  RunHistory(const RunHistory&) = delete;
  RunHistory& operator=(const RunHistory&) = delete;

  // The runtime is about to run the command at offset: remember the state.
  void record(uint32_t offset);
  bool empty() const { return count_ == 0; }
  size_t depth() const { return count_; }
  // Puts the state back as it was before the previous command and returns
  // that command's offset (the caller moves pc there).
  uint32_t step_back();
  // Puts the state back as it was before the newest recorded command (the
  // one now running) and returns its offset; recording that command again
  // adds no step.
  uint32_t undo_current();
  // Bytes held for the undo steps (for the note on memory).
  size_t bytes_held() const;
  // Where the copy of the tables and the display differs from them now
  // outside the chunks marked since the newest record, which only a write
  // left unmarked makes: the byte's offset in the copy (after the small
  // state, the tables, then the display, each at a chunk's start), or -1.
  long unmarked_change() const;

 private:
  struct Region {
    uint8_t* address;
    size_t size;
    size_t at;  // in the copy, at a chunk's start
  };
  struct Step {
    uint32_t offset;  // of the command whose state the chunks restore
    uint64_t start;   // of its undo records in the ring's running count
  };
  static constexpr size_t kMarkWords = 4;  // a bit per chunk
  static void on_mark(const void* address, size_t size);
  void mark(const void* address, size_t size);
  void take_small(uint8_t* out) const;
  void put_small(const uint8_t* in) const;
  void compare_chunk(size_t chunk, const uint8_t* live, size_t size);
  void keep_undo(size_t chunk);
  void make_room(size_t bytes);
  void grow_ring();
  void write_live();
  void clear_marks();

  Terminal& terminal_;
  Region regions_[3];  // the marked ones: the tables, the display, the settings
  size_t region_count_ = 0;
  std::vector<uint8_t> image_;  // the state at the newest recorded command: the small state, then the regions
  uint64_t marked_[kMarkWords] = {};
  unsigned marked_words_ = 0;  // a bit per word of marked_ that has a bit set
  uint8_t small_[64] = {};  // the small state now, gathered to compare
  bool recorded_ = false;
  uint32_t newest_offset_ = 0;
  std::unique_ptr<Step[]> steps_;  // a ring of kDepth
  size_t first_ = 0, count_ = 0;
  std::unique_ptr<uint8_t[]> ring_;
  size_t ring_size_ = 0;
  uint64_t end_ = 0;  // running count of undo bytes written; the ring holds those since the oldest step's start
};
