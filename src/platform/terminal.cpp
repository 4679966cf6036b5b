#include "platform/terminal.h"

#include <unistd.h>

#include <cstdlib>

Terminal* installed_terminal = nullptr;

void no_terminal_installed() {
  static const char message[] = "dcterm: no terminal installed\n";
  (void)!write(2, message, sizeof message - 1);
  _exit(70);
}

void install_terminal(Terminal* t) { installed_terminal = t; }

std::optional<ClockSetting> parse_clock(const std::string& text) {
  ClockSetting c;
  c.fixed = true;
  char tail = 0;
  if (std::sscanf(text.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d%c", &c.year, &c.month, &c.day, &c.hour,
                  &c.minute, &c.second, &tail) != 6)
    return std::nullopt;
  if (c.year < 0 || c.month < 1 || c.month > 12 || c.day < 1 || c.day > 31 || c.hour > 23 ||
      c.minute > 59 || c.second > 59 || c.hour < 0 || c.minute < 0 || c.second < 0)
    return std::nullopt;
  return c;
}

Terminal::Terminal(TerminalIdentity id, Disk d)
    : identity(id), disk(std::move(d)), serial_(std::make_unique<RecordedSerialLine>()) {}

Terminal::~Terminal() {
  if (installed_terminal == this) installed_terminal = nullptr;
}

void Terminal::write_log(const char* operation, std::initializer_list<uint8_t> arguments) {
  std::fputs(operation, log_);
  for (uint8_t a : arguments) std::fprintf(log_, " 0x%02x", a);
  std::fputc('\n', log_);
}

void Terminal::wait_pass() {
  if (front_end_ != nullptr) front_end_->wait_pass(*this);
}

void Terminal::serial_wait_pass() {
  if (front_end_ != nullptr) front_end_->serial_wait_pass(*this);
}

void Terminal::beep() {
  ++beeps;
  if (front_end_ != nullptr) front_end_->beeped(*this);
}

void Terminal::terminate(uint8_t code) {
  serial_->finish();
  if (front_end_ != nullptr) front_end_->terminating(*this, code);
  if (log_ != nullptr) std::fflush(log_);
  std::fflush(stdout);
  std::fflush(stderr);
  _exit(code);
}
