#include "sim/observe/trace_log.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <utility>

#include "language/byte_codec.h"
#include "language/source_writer.h"
#include "platform/terminal.h"
#include "sim/observe/change_listeners.h"
#include "sim/observe/command_place.h"
#include "sim/observe/runtime_view.h"

namespace {

// A command that keeps taking keys or reading files still gets a line of
// bounded length.
constexpr size_t kMaxItems = 64;
constexpr size_t kWriteAt = 64 * 1024;  // bytes of finished lines written together

TraceLog* marking = nullptr;  // the trace the runtime's marks go to

std::string counted(const char* what, uint64_t count) {
  return std::string(what) + " " + std::to_string(count) + (count == 1 ? " byte" : " bytes");
}

}  // namespace

TraceLog::TraceLog(int fd, std::string name, const SourceMap& map)
    : fd_(fd),
      name_(std::move(name)),
      map_(map),
      heads_(runtime_view::program_capacity()),
      if_next_(runtime_view::program_capacity(), -2) {
  out_.reserve(kWriteAt + 4096);
  marking = this;
  change_listeners::listen(on_mark);
}

TraceLog::~TraceLog() {
  flush();
  if (marking != this) return;
  change_listeners::stop(on_mark);
  marking = nullptr;
}

void TraceLog::on_mark(const void* address, size_t size) {
  StateSnapshot::mark(address, size, marking->marked_);
  if (installed_terminal == nullptr) return;
  const auto* bytes = static_cast<const uint8_t*>(address);
  const auto* display = reinterpret_cast<const uint8_t*>(&installed_terminal->display);
  if (bytes >= display && bytes < display + sizeof(Display)) marking->display_marked_ = true;
}

std::string TraceLog::command_head(uint32_t offset) const {
  std::string head = std::to_string(offset) + " " + command_word_at(offset);
  const uint32_t capacity = runtime_view::program_capacity();
  if (offset < capacity) {
    const auto decoded = language::decode_instruction(runtime_view::program() + offset, capacity - offset);
    const language::TargetNames targets = [this](int target) {
      for (const language::LabelPlace& label : map_.labels())
        if (label.offset == static_cast<size_t>(target)) return label.name;
      return "@" + std::to_string(target);
    };
    std::string operands;
    // Bytes the handlers read but the assembler would never write may lack
    // parts the writer expects: the line then shows the command word alone.
    try {
      if (decoded) operands = language::operand_source(decoded->instruction, targets);
    } catch (const std::out_of_range&) {
      operands.clear();
    }
    if (!operands.empty()) head += " " + operands;
  }
  const std::string where = map_.where(offset);
  if (!where.empty()) head += " [" + where + "]";
  return head;
}

int64_t TraceLog::record_length_moved(uint32_t offset) {
  constexpr uint8_t kStore = 0x14, kLoad = 0x15;
  const uint32_t capacity = runtime_view::program_capacity();
  if (offset >= capacity) return 0;
  const uint8_t opcode = runtime_view::program()[offset];
  if (opcode != kStore && opcode != kLoad) return 0;
  const auto decoded = language::decode_instruction(runtime_view::program() + offset, capacity - offset);
  if (!decoded || decoded->instruction.operands.size() < 2) return 0;
  const RecordTable* table = runtime_view::table(decoded->instruction.operands[1].number);
  return table != nullptr && record_length_usable(*table) ? table->record_length : 0;
}

int64_t TraceLog::if_fall_through(uint32_t offset) {
  constexpr uint8_t kIf = 0x05;
  const uint32_t capacity = runtime_view::program_capacity();
  if (offset >= capacity || runtime_view::program()[offset] != kIf) return -1;
  const auto decoded = language::decode_instruction(runtime_view::program() + offset, capacity - offset);
  return decoded ? static_cast<int64_t>(offset + decoded->size) : -1;
}

void TraceLog::before_command(uint32_t offset) {
  // The next command tells whether the IF before it jumped; as in the
  // coverage, one whose target is the next command falls through.
  if (pending_ && pending_if_next_ >= 0)
    add(offset == pending_if_next_ ? std::string("no jump") : "jump to " + std::to_string(offset));
  finish_line();
  if (offset < if_next_.size()) {
    if (if_next_[offset] == -2) if_next_[offset] = static_cast<int32_t>(if_fall_through(offset));
    pending_if_next_ = if_next_[offset];
  } else {
    pending_if_next_ = if_fall_through(offset);
  }
  if (offset < heads_.size()) {
    std::string& cached = heads_[offset];
    if (cached.empty()) cached = command_head(offset);
    head_ = &cached;
  } else {
    uncached_head_ = command_head(offset);
    head_ = &uncached_head_;
  }
  pending_ = true;
  waited_ = false;
  record_length_ = record_length_moved(offset);
  if (!snapshot_taken_) before_.take();
  snapshot_taken_ = true;
  const Terminal& t = terminal();
  if (!display_kept_) display_.keep(t.display);
  display_kept_ = true;
  sent_ = t.line_bytes_sent;
  received_ = t.line_bytes_received;
  beeps_ = t.beeps;
}

void TraceLog::add(std::string item) {
  // The waiting file run is older than this item, so it goes into the list first.
  end_file_run();
  // Items beyond the limit are counted, and finish_line tells how many.
  if (items_.size() < kMaxItems) items_.push_back(std::move(item));
  else ++items_left_out_;
}

void TraceLog::end_file_run() {
  if (file_run_.events == 0) return;
  const std::string text = file_run_.text();
  // Cleared before add is called, because add calls this method again and would otherwise recurse
  // without end.
  file_run_.events = 0;
  add(text);
}

// A command that asks a file's size and then reads it opens it twice, the
// second time taking up the descriptor the first left open: one open to tell.
bool TraceLog::told_open_again(const FileEvent& event) {
  const auto told = std::find(opened_.begin(), opened_.end(), event.name);
  const bool open = event.action == FileAction::Open && event.error == 0 && !event.refused;
  if (open && event.kept && told != opened_.end()) return true;
  if (open) opened_.push_back(event.name);
  else if (told != opened_.end() && event.action != FileAction::Read) opened_.erase(told);
  return false;
}

void TraceLog::file(const FileEvent& event) {
  if (!pending_) return;  // loading the program, before the first command
  if (told_open_again(event)) return;
  if (file_run_.continues(event)) return file_run_.add(event);
  end_file_run();
  if (FileRun::can_start(event)) return file_run_.start(event, record_length_);
  add(file_event_text(event));
}

void TraceLog::key_taken(uint8_t key) {
  if (pending_) add(key_text(key));
}

void TraceLog::scan_taken(const char* code, uint8_t symbology) {
  if (pending_) add(scan_text(code, symbology));
}

void TraceLog::line_failed(const char* what, int error) {
  if (pending_) add(std::string("cannot ") + what + " the serial line: " + std::strerror(error));
}

// What the operator saw before each key or scan: the rows drawn since the
// last pass, and where the cursor stood when the command began to wait (the
// runtime shows it only while it waits, and hides it before the command ends).
void TraceLog::waiting() {
  flush();
  if (!pending_) return;
  const Display& d = terminal().display;
  if (display_marked_) display_.tell_and_keep(d, seen_at_wait_);
  display_marked_ = false;
  for (std::string& row : seen_at_wait_) add(std::move(row));
  seen_at_wait_.clear();
  if (waited_) return;
  waited_ = true;
  if (d.cursor_visible()) add("cursor " + std::to_string(d.cursor_column()) + "," + std::to_string(d.cursor_row()));
}

void TraceLog::run_ending(uint8_t code) {
  finish_line();
  out_ += "# exit " + std::to_string(code) + "\n";
  flush();
}

void TraceLog::finish_line() {
  if (!pending_) return;
  pending_ = false;
  opened_.clear();
  end_file_run();
  const Terminal& t = terminal();
  if (t.line_bytes_sent != sent_) add(counted("sent", t.line_bytes_sent - sent_));
  if (t.line_bytes_received != received_) add(counted("received", t.line_bytes_received - received_));
  const int beeps = t.beeps - beeps_;
  if (beeps > 0) add(beeps == 1 ? "beep" : std::to_string(beeps) + " beeps");
  if (display_marked_) display_.tell_and_keep(t.display, items_);
  display_marked_ = false;
  out_ += *head_;
  for (size_t i = 0; i < items_.size(); ++i) {
    out_ += i == 0 ? " -> " : "; ";
    out_ += items_[i];
  }
  before_.tell_and_keep(marked_, out_, items_.size());
  std::fill(std::begin(marked_), std::end(marked_), 0);
  if (items_left_out_ > 0) out_ += "; and " + std::to_string(items_left_out_) + " more";
  out_ += '\n';
  items_.clear();
  items_left_out_ = 0;
  if (out_.size() >= kWriteAt) flush();
}

void TraceLog::flush() {
  size_t done = 0;
  while (done < out_.size() && !write_failed_) {
    const ssize_t n = write(fd_, out_.data() + done, out_.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      write_failed_ = true;
      const int error = n < 0 ? errno : ENOSPC;
      // The piece of a line that got onto a disk that then filled is taken back: the trace ends on a whole line.
      const size_t last_line_end = done > 0 ? out_.rfind('\n', done - 1) : std::string::npos;
      const size_t kept = last_line_end == std::string::npos ? 0 : last_line_end + 1;
      const off_t end = done > 0 ? lseek(fd_, 0, SEEK_CUR) : -1;
      if (end >= static_cast<off_t>(done - kept)) (void)!ftruncate(fd_, end - static_cast<off_t>(done - kept));
      terminal().output_failed("the trace " + name_ + ": " + std::strerror(error));
      break;
    }
    done += static_cast<size_t>(n);
  }
  out_.clear();
}
