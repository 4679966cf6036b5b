/*
 * Keeps a copy of the runtime's state and a ring of the old bytes of changed chunks, so that
 * commands can be undone newest first. Writes to the tables, display and settings arrive as marks
 * through the change listener; record compares the marked chunks with the copy, saves the old ones
 * and brings the copy up to date. step_back applies the newest step's chunks to the copy and
 * writes the whole copy over the live state. Steps and undo bytes are both rings, and dropping the
 * oldest step frees its bytes as well.
 */
#include "sim/dap/engine/run_history.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

#include "core/program_area.h"
#include "core/state.h"
#include "platform/terminal.h"
#include "records/tables.h"
#include "sim/observe/change_listeners.h"

namespace {

constexpr size_t kChunk = 64;
constexpr size_t kRecord = 2 + kChunk;  // an undo record: the chunk's index, its old bytes
constexpr size_t kFirstRing = 1u << 20;

// The small state, compared whole at every command: the codes, ScratchText,
// DefinedTables, the beeps and the scanner; one chunk.
constexpr size_t kSmallSize = sizeof ResultCode + sizeof InputFlags + sizeof BarcodeType + sizeof DebugMode +
                              sizeof EscKeyboard + sizeof ScratchText + sizeof DefinedTables +
                              sizeof(Terminal::beeps) + sizeof(Terminal::scanner_on);
// The small state is chunk 0 of the copy and is compared and undone as one chunk, so it must fit
// in one.
static_assert(kSmallSize <= kChunk);

// Marks go to the history constructed last; the destructor of an earlier one leaves it in place.
RunHistory* marking = nullptr;  // the history the marks go to

// The display model and the tables are plain data, so their bytes are their state.
static_assert(std::is_trivially_copyable_v<Display>);
static_assert(std::is_trivially_copyable_v<RecordTable>);

// Sizes go up to whole chunks: 1 and 64 give 64, 65 gives 128.
constexpr size_t rounded_up(size_t size) { return (size + kChunk - 1) / kChunk * kChunk; }

// A whole chunk compared word by word, inline: most compares are of whole chunks.
bool same_chunk(const uint8_t* a, const uint8_t* b) {
  // The differences are gathered without an early exit. Copying into x and y puts no alignment
  // demand on the two addresses.
  uint64_t differ = 0;
  for (size_t i = 0; i < kChunk; i += 8) {
    uint64_t x, y;
    std::memcpy(&x, a + i, 8);
    std::memcpy(&y, b + i, 8);
    differ |= x ^ y;
  }
  return differ == 0;
}

}  // namespace

RunHistory::RunHistory(Terminal& terminal)
    : terminal_(terminal), steps_(new Step[kDepth]), ring_(new uint8_t[kFirstRing]), ring_size_(kFirstRing) {
  // The regions begin after chunk 0, and each starts on a chunk of its own, so a chunk belongs to
  // one region only: a region of 100 bytes at 64 is followed by the next at 192.
  size_t at = kChunk;
  const auto add = [this, &at](void* address, size_t size) {
    regions_[region_count_++] = Region{static_cast<uint8_t*>(address), size, at};
    at += rounded_up(size);
  };
  add(Tables, sizeof Tables);
  add(&terminal.display, sizeof terminal.display);
  add(&ProgramImage.settings, sizeof(SettingsBlock));
  image_.resize(at);
  static_assert(kChunk + rounded_up(sizeof Tables) + rounded_up(sizeof(Display)) + rounded_up(sizeof(SettingsBlock)) <=
                    kMarkWords * 64 * kChunk,
                "a bit for every chunk");
  static_assert(kChunk * 0xFFFF > sizeof Tables * 2, "chunk indexes fit two bytes");
  // Set before listening begins, because on_mark uses it without a test; the destructor goes the
  // other way round.
  marking = this;
  change_listeners::listen(on_mark);
}

RunHistory::~RunHistory() {
  if (marking != this) return;
  change_listeners::stop(on_mark);
  marking = nullptr;
}

void RunHistory::on_mark(const void* address, size_t size) { marking->mark(address, size); }

void RunHistory::mark(const void* address, size_t size) {
  const auto* bytes = static_cast<const uint8_t*>(address);
  for (size_t i = 0; i < region_count_; ++i) {
    const Region& r = regions_[i];
    // Only the first byte decides the region. A write that begins outside the three is ignored,
    // and one that runs past a region's end is cut there.
    if (bytes < r.address || bytes >= r.address + r.size || size == 0) continue;
    const size_t from = static_cast<size_t>(bytes - r.address);
    const size_t to = std::min(r.size, from + size);
    // Both ends are counted in the copy: 10 bytes from byte 60 of a region at 64 cover 124 to 133,
    // which marks chunks 1 and 2.
    for (size_t chunk = (r.at + from) / kChunk; chunk <= (r.at + to - 1) / kChunk; ++chunk) {
      marked_[chunk / 64] |= uint64_t{1} << (chunk % 64);
      marked_words_ |= 1u << (chunk / 64);
    }
    return;
  }
}

void RunHistory::clear_marks() {
  std::fill(std::begin(marked_), std::end(marked_), 0);
  marked_words_ = 0;
}

// The order and the sizes must match put_small, and kSmallSize must count the same variables, or
// values come back into the wrong ones.
void RunHistory::take_small(uint8_t* out) const {
  const auto take = [&out](const void* from, size_t size) {
    std::memcpy(out, from, size);
    out += size;
  };
  take(&ResultCode, sizeof ResultCode);
  take(&InputFlags, sizeof InputFlags);
  take(&BarcodeType, sizeof BarcodeType);
  take(&DebugMode, sizeof DebugMode);
  take(&EscKeyboard, sizeof EscKeyboard);
  take(ScratchText, sizeof ScratchText);
  take(&DefinedTables, sizeof DefinedTables);
  take(&terminal_.beeps, sizeof terminal_.beeps);
  take(&terminal_.scanner_on, sizeof terminal_.scanner_on);
}

void RunHistory::put_small(const uint8_t* in) const {
  const auto put = [&in](void* to, size_t size) {
    std::memcpy(to, in, size);
    in += size;
  };
  put(&ResultCode, sizeof ResultCode);
  put(&InputFlags, sizeof InputFlags);
  put(&BarcodeType, sizeof BarcodeType);
  put(&DebugMode, sizeof DebugMode);
  put(&EscKeyboard, sizeof EscKeyboard);
  put(ScratchText, sizeof ScratchText);
  put(&DefinedTables, sizeof DefinedTables);
  put(&terminal_.beeps, sizeof terminal_.beeps);
  put(&terminal_.scanner_on, sizeof terminal_.scanner_on);
}

void RunHistory::record(uint32_t offset) {
  take_small(small_);  // its bytes past the small state stay 0
  // The first record, and the one after undo_current, has no earlier state to compare with: it
  // copies everything and adds no step.
  if (!recorded_) {
    std::memcpy(image_.data(), small_, kChunk);
    for (size_t i = 0; i < region_count_; ++i) std::memcpy(image_.data() + regions_[i].at, regions_[i].address, regions_[i].size);
    clear_marks();
    recorded_ = true;
    newest_offset_ = offset;
    return;
  }
  // With all step slots in use the oldest is given up, and its undo bytes are free with it.
  if (count_ == kDepth) first_ = (first_ + 1) % kDepth, --count_;
  Step& step = steps_[(first_ + count_) % kDepth];
  // The step belongs to the previous command: the copy still holds the state before it, and the
  // chunks saved below lead back there. Its records begin at the present end of the ring.
  step = Step{newest_offset_, end_};
  ++count_;
  compare_chunk(0, small_, kChunk);
  // Clearing the lowest set bit each time visits only marked words, and in them only marked
  // chunks.
  for (unsigned words = marked_words_; words != 0; words &= words - 1) {
    const size_t word = static_cast<size_t>(__builtin_ctz(words));
    for (uint64_t bits = marked_[word]; bits != 0; bits &= bits - 1) {
      const size_t chunk = word * 64 + static_cast<size_t>(__builtin_ctzll(bits));
      const size_t at = chunk * kChunk;
      size_t i = 0;
      while (i + 1 < region_count_ && at >= regions_[i + 1].at) ++i;
      const Region& r = regions_[i];
      // The last chunk of a region may be short: in a region of 100 bytes the second one compares
      // 36, so nothing past the region is read.
      compare_chunk(chunk, r.address + (at - r.at), std::min(kChunk, r.at + r.size - at));
    }
    marked_[word] = 0;
  }
  marked_words_ = 0;
  // From here the copy is the state before this command. The loop below then drops the oldest
  // steps while they hold more than the budget, but not below the kept depth.
  newest_offset_ = offset;
  while (count_ > kKeptDepth && bytes_held() > kByteBudget) first_ = (first_ + 1) % kDepth, --count_;
}

// A marked chunk may have been written with the same bytes, and then costs no undo record. When it
// differs, keep_undo must run before the copy is overwritten, since it takes the old bytes from
// there.
inline void RunHistory::compare_chunk(size_t chunk, const uint8_t* live, size_t size) {
  uint8_t* kept = image_.data() + chunk * kChunk;
  if (size == kChunk) {
    if (same_chunk(kept, live)) return;
    keep_undo(chunk);
    std::memcpy(kept, live, kChunk);
    return;
  }
  if (std::memcmp(kept, live, size) == 0) return;
  keep_undo(chunk);
  std::memcpy(kept, live, size);
}

size_t RunHistory::bytes_held() const { return count_ == 0 ? 0 : static_cast<size_t>(end_ - steps_[first_].start); }

void RunHistory::keep_undo(size_t chunk) {
  if (end_ + kRecord - steps_[first_].start > ring_size_) make_room(kRecord);
  // The ring's size is a power of two.
  const size_t at = static_cast<size_t>(end_ & (ring_size_ - 1));
  const uint8_t* old_bytes = image_.data() + chunk * kChunk;
  end_ += kRecord;
  // Records of 66 bytes do not divide the ring evenly, so one may wrap: starting at 1048542 in a
  // ring of 1048576, 34 bytes go to the end and 32 to the front.
  if (at + kRecord <= ring_size_) {
    uint8_t* out = ring_.get() + at;
    out[0] = static_cast<uint8_t>(chunk & 0xFF);
    out[1] = static_cast<uint8_t>(chunk >> 8);
    std::memcpy(out + 2, old_bytes, kChunk);
    return;
  }
  uint8_t record[kRecord];
  record[0] = static_cast<uint8_t>(chunk & 0xFF);
  record[1] = static_cast<uint8_t>(chunk >> 8);
  std::memcpy(record + 2, old_bytes, kChunk);
  const size_t first_part = ring_size_ - at;
  std::memcpy(ring_.get() + at, record, first_part);
  std::memcpy(ring_.get(), record + first_part, kRecord - first_part);
}

// The step being recorded is the newest of the ring. The ring grows up to
// the byte budget, and beyond it only while it holds no more than the kept
// depth; else the oldest steps go.
void RunHistory::make_room(size_t bytes) {
  // A step is dropped only while more than the kept depth remain, so the step being recorded is
  // never the one to go.
  while (bytes_held() + bytes > ring_size_) {
    if (ring_size_ < kByteBudget || count_ <= kKeptDepth) grow_ring();
    else first_ = (first_ + 1) % kDepth, --count_;
  }
}

void RunHistory::grow_ring() {
  const size_t size = ring_size_ * 2;
  std::unique_ptr<uint8_t[]> ring(new uint8_t[size]);
  // Bytes are copied by running count, as their place depends on the ring's size: count 1048600 is
  // at 24 in a ring of 1048576 and at 1048600 in one twice as large.
  for (uint64_t at = steps_[first_].start; at < end_; ++at) ring[at & (size - 1)] = ring_[at & (ring_size_ - 1)];
  ring_ = std::move(ring);
  ring_size_ = size;
}

void RunHistory::write_live() {
  put_small(image_.data());
  for (size_t i = 0; i < region_count_; ++i) std::memcpy(regions_[i].address, image_.data() + regions_[i].at, regions_[i].size);
  // Live state and copy are equal now, so older marks have nothing left to tell.
  clear_marks();
}

uint32_t RunHistory::undo_current() {
  write_live();
  // Makes the next record start a fresh copy. The steps already kept stay, and nothing is added
  // for the command that runs again. Needs an earlier record, because the copy starts out as
  // zeros.
  recorded_ = false;
  return newest_offset_;
}

// Must not be called when empty() is true, because count_ would go below zero.
uint32_t RunHistory::step_back() {
  const Step step = steps_[(first_ + count_ - 1) % kDepth];
  --count_;
  // A chunk occurs at most once in a step, so the order of the records does not matter. A step
  // with three changed chunks is 198 bytes and three rounds.
  for (uint64_t at = step.start; at + kRecord <= end_; at += kRecord) {
    uint8_t record[kRecord];
    for (size_t i = 0; i < kRecord; ++i) record[i] = ring_[(at + i) & (ring_size_ - 1)];
    const size_t chunk = record[0] | (static_cast<size_t>(record[1]) << 8);
    std::memcpy(image_.data() + chunk * kChunk, record + 2, kChunk);
  }
  // The step's bytes are given back, and the next record writes over them.
  end_ = step.start;
  // The whole copy goes back, so that what the stopped command changed
  // since it was recorded goes too.
  write_live();
  newest_offset_ = step.offset;
  return step.offset;
}

// Compares byte by byte and changes nothing, marks included. The small state is left out, as it is
// never marked; byte 5 of the tables is reported as 69, because they begin at 64.
long RunHistory::unmarked_change() const {
  for (size_t n = 0; n < region_count_; ++n) {
    const Region& r = regions_[n];
    for (size_t i = 0; i < r.size; ++i) {
      const size_t chunk = (r.at + i) / kChunk;
      const bool marked = (marked_[chunk / 64] >> (chunk % 64)) & 1;
      if (!marked && image_[r.at + i] != r.address[i]) return static_cast<long>(r.at + i);
    }
  }
  return -1;
}
