#include "sim/dap/engine/run_history.h"

#include <cstring>
#include <type_traits>

#include "core/program_area.h"
#include "core/state.h"
#include "platform/terminal.h"
#include "records/tables.h"

namespace {

constexpr size_t kChunk = 64;

// The display model is plain data, so its bytes are its state.
static_assert(std::is_trivially_copyable_v<Display>);
static_assert(std::is_trivially_copyable_v<RecordTable>);

}  // namespace

RunHistory::RunHistory(Terminal& terminal) {
  regions_ = {
      {&ResultCode, sizeof ResultCode},   {&InputFlags, sizeof InputFlags},
      {&BarcodeType, sizeof BarcodeType}, {&DebugMode, sizeof DebugMode},
      {&EscKeyboard, sizeof EscKeyboard}, {ScratchText, sizeof ScratchText},
      {&DefinedTables, sizeof DefinedTables}, {&ProgramImage.settings, sizeof ProgramImage.settings},
      {&terminal.display, sizeof terminal.display}, {&terminal.beeps, sizeof terminal.beeps},
      {&terminal.scanner_on, sizeof terminal.scanner_on}, {Tables, sizeof Tables},
  };
  size_t total = 0;
  for (const Region& r : regions_) total += r.size;
  image_.resize((total + kChunk - 1) / kChunk * kChunk);
  static_assert(kChunk * 0xFFFF > sizeof Tables * 2, "chunk indexes fit two bytes");
}

void RunHistory::record(uint32_t offset) {
  // Gather the live state chunk by chunk and keep what changed since the last command.
  std::vector<uint8_t>& live = live_;
  live.resize(image_.size());
  size_t at = 0;
  for (const Region& r : regions_) {
    std::memcpy(live.data() + at, r.address, r.size);
    at += r.size;
  }
  if (!recorded_) {
    image_ = live;
    recorded_ = true;
    newest_offset_ = offset;
    return;
  }
  Step step{newest_offset_, {}};
  for (size_t chunk = 0; chunk * kChunk < image_.size(); ++chunk) {
    const uint8_t* old_bytes = image_.data() + chunk * kChunk;
    if (std::memcmp(old_bytes, live.data() + chunk * kChunk, kChunk) == 0) continue;
    step.undo.push_back(static_cast<uint8_t>(chunk & 0xFF));
    step.undo.push_back(static_cast<uint8_t>(chunk >> 8));
    step.undo.insert(step.undo.end(), old_bytes, old_bytes + kChunk);
  }
  std::swap(image_, live);
  newest_offset_ = offset;
  bytes_ += step.undo.size();
  steps_.push_back(std::move(step));
  while (steps_.size() > kDepth || (bytes_ > kByteBudget && steps_.size() > kKeptDepth)) {
    bytes_ -= steps_.front().undo.size();
    steps_.pop_front();
  }
}

void RunHistory::write_live(size_t position, const uint8_t* bytes, size_t count) {
  size_t at = 0;
  for (const Region& r : regions_) {
    const size_t begin = std::max(position, at);
    const size_t end = std::min(position + count, at + r.size);
    if (begin < end) std::memcpy(static_cast<uint8_t*>(r.address) + (begin - at), bytes + (begin - position), end - begin);
    at += r.size;
  }
}

uint32_t RunHistory::undo_current() {
  write_live(0, image_.data(), image_.size());
  recorded_ = false;
  return newest_offset_;
}

uint32_t RunHistory::step_back() {
  Step step = std::move(steps_.back());
  steps_.pop_back();
  bytes_ -= step.undo.size();
  for (size_t i = 0; i + 2 + kChunk <= step.undo.size(); i += 2 + kChunk) {
    const size_t chunk = step.undo[i] | (static_cast<size_t>(step.undo[i + 1]) << 8);
    std::memcpy(image_.data() + chunk * kChunk, &step.undo[i + 2], kChunk);
  }
  // The whole image goes back, so that what the stopped command changed
  // since it was recorded goes too.
  write_live(0, image_.data(), image_.size());
  newest_offset_ = step.offset;
  return step.offset;
}
