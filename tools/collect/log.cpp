#include "collect/log.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <mutex>

#include "platform/utf8.h"

namespace collect {

namespace {

std::mutex log_mutex;

// The length of the well-formed UTF-8 sequence at text[at] (1 to 4) that is
// no control character (C1 ones included), or 0.
size_t printable_sequence(const std::string& text, size_t at) {
  const auto b = static_cast<unsigned char>(text[at]);
  if (b < 0x20 || b == 0x7F) return 0;
  if (b == 0xC2 && at + 1 < text.size() && static_cast<unsigned char>(text[at + 1]) < 0xA0) return 0;
  return utf8_sequence_length(text, at);
}

enum class Form { Plain, Journal, Terminal };

// JOURNAL_STREAM is "DEVICE:INODE" of the stream systemd connected; a child
// that inherited the variable but writes elsewhere must not use its form.
Form form_of_stderr() {
  struct stat status {};
  if (fstat(STDERR_FILENO, &status) != 0) return Form::Plain;
  if (const char* stream = std::getenv("JOURNAL_STREAM")) {
    unsigned long long device = 0, inode = 0;
    if (std::sscanf(stream, "%llu:%llu", &device, &inode) == 2 && device == status.st_dev && inode == status.st_ino)
      return Form::Journal;
  }
  return isatty(STDERR_FILENO) ? Form::Terminal : Form::Plain;
}

// "2027-01-03 23:48:01.123 " in local time.
std::string local_time_text() {
  const auto now = std::chrono::system_clock::now();
  const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  const auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  std::tm parts{};
  localtime_r(&seconds, &parts);
  char text[40];
  const size_t n = std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &parts);
  std::snprintf(text + n, sizeof text - n, ".%03d ", static_cast<int>(millis));
  return text;
}

void write_whole(const std::string& line) {
  for (size_t done = 0; done < line.size();) {
    const ssize_t n = write(STDERR_FILENO, line.data() + done, line.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    done += static_cast<size_t>(n);
  }
}

}  // namespace

std::string log_text(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (size_t at = 0; at < text.size();) {
    const size_t n = printable_sequence(text, at);
    if (n > 0) {
      out.append(text, at, n);
      at += n;
      continue;
    }
    static constexpr char kHex[] = "0123456789abcdef";
    const auto b = static_cast<unsigned char>(text[at]);
    out += "\\x";
    out += kHex[b >> 4];
    out += kHex[b & 15];
    ++at;
  }
  return out;
}

void log_line(Priority priority, const std::string& text) {
  static const Form form = form_of_stderr();
  std::string line;
  if (form == Form::Journal) line = "<" + std::to_string(static_cast<int>(priority)) + ">";
  const std::string body = "collect: " + log_text(text) + "\n";
  const std::lock_guard<std::mutex> lock(log_mutex);
  // The time is taken under the lock, so that the times of the lines rise.
  if (form == Form::Terminal) line = local_time_text();
  write_whole(line + body);
}

}  // namespace collect
