#include "sim/window/recorder.h"

#include "sim/key_names.h"

#include <algorithm>

namespace {
constexpr size_t kHostBytesPerLine = 64;  // keeps host lines short enough to read
constexpr size_t kLineRoom = 5 + kHostBytesPerLine * 4;  // a host line of escaped bytes
}  // namespace

bool typed_in_text(uint8_t key) { return key >= 0x20 && key < 0x7F; }

ScriptRecorder::ScriptRecorder(FILE* file, const std::string& head) : file_(file) {
  line_.reserve(kLineRoom);
  size_t start = 0;
  while (start < head.size()) {
    const size_t end = head.find('\n', start);
    line("# " + head.substr(start, end - start));
    start = end == std::string::npos ? head.size() : end + 1;
  }
}

void ScriptRecorder::event(const ScriptEvent& event) {
  if (event.kind == ScriptEvent::Kind::Key && typed_in_text(event.key) && !script_key_name(event.key)) return type(event.key);
  line_.clear();
  append_script_line(event, line_);
  line(line_);
}

// Written as format_clock writes a moment, without the string it makes.
void ScriptRecorder::clock(const ClockMoment& m) {
  char text[48];
  std::snprintf(text, sizeof text, "clock %04d-%02d-%02dT%02d:%02d:%02d", m.year, m.month, m.day, m.hour, m.minute,
                m.second);
  line(text);
}

void ScriptRecorder::host_bytes(const uint8_t* bytes, size_t count) {
  for (size_t done = 0; done < count; done += kHostBytesPerLine) {
    line_.assign("host ");
    append_escaped(std::string_view(reinterpret_cast<const char*>(bytes) + done, std::min(kHostBytesPerLine, count - done)),
                   line_);
    line(line_);
  }
}

void ScriptRecorder::finish() {
  if (!typing_) return;
  typing_ = false;
  std::fputc('\n', file_);
  std::fflush(file_);
}

void ScriptRecorder::line(std::string_view text) {
  finish();
  std::fwrite(text.data(), 1, text.size(), file_);
  std::fputc('\n', file_);
  std::fflush(file_);
}

// Blanks are written \s and backslashes doubled, so that the line's ends
// survive the script's trimming.
void ScriptRecorder::type(uint8_t key) {
  if (!typing_) std::fputs("type ", file_);
  typing_ = true;
  if (key == ' ') std::fputs("\\s", file_);
  else if (key == '\\') std::fputs("\\\\", file_);
  else std::fputc(key, file_);
  std::fflush(file_);
}
