#pragma once
// The simulated terminal behind the platform contract: display, keyboard and
// scanner queues, beeper, clock, disk, serial line, identity and the firmware
// log. A front end feeds its queues and is told of every pass of a wait.
#include <array>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <memory>
#include <optional>
#include <string>

#include "platform/clock.h"
#include "platform/disk.h"
#include "platform/display.h"
#include "platform/firmware.h"
#include "platform/fixed_queue.h"
#include "platform/run_events.h"
#include "platform/serial_line.h"

class Terminal;

// Thrown by a front end instead of ending the process when a run is hosted
// in-process (tests, the debug adapter), with the status the process would
// have ended with.
struct RunEnded {
  int code;
};

// What drives the terminal: the headless script or the interactive screen.
class FrontEnd {
 public:
  virtual ~FrontEnd() = default;
  // One pass of a wait for a key, a scan or a byte: deliver input, draw, sleep.
  virtual void wait_pass(Terminal& terminal) = 0;
  // A pass of the receive loop that found no byte on the line. A front end
  // whose timeline must not run ahead of a live line may hold it back.
  virtual void serial_wait_pass(Terminal& terminal) { wait_pass(terminal); }
  // The terminal took this front end, or a new serial line (may come twice).
  virtual void attached(Terminal&) {}
  virtual void beeped(Terminal&) {}
  // A message for the person at the PC (a failed file or line operation).
  virtual void notice(Terminal&, const std::string&) {}
  // The runtime ends the process with code; the front end writes what it owes.
  virtual void terminating(Terminal&, uint8_t) {}
};

// A barcode as the scanner delivers it; longer codes are cut (the runtime
// reads at most 39 characters).
struct Scan {
  static constexpr size_t kCapacity = 128;
  char code[kCapacity] = {};
  uint8_t symbology = 0;
  Scan() = default;
  Scan(const std::string& text, uint8_t code_symbology) : symbology(code_symbology) {
    const size_t n = text.size() < kCapacity - 1 ? text.size() : kCapacity - 1;
    text.copy(code, n);
    code[n] = 0;
  }
};

struct TerminalIdentity {
  uint16_t firmware_id;
  uint8_t terminal_type;
  uint8_t keyboard_variant = 0;
};

class Terminal {
 public:
  Terminal(TerminalIdentity identity, Disk disk);
  ~Terminal();

  Display display;
  FixedQueue<uint8_t, 64> keys;
  FixedQueue<Scan, 8> scans;
  bool scanner_on = false;
  int beeps = 0;
  ClockSetting clock;
  TerminalIdentity identity;
  Disk disk;
  uint8_t serial_configuration = 0;
  bool serial_configured = false;
  bool port_on = false;
  // Bytes through the line since the start, for observers.
  uint64_t line_bytes_sent = 0;
  uint64_t line_bytes_received = 0;
  // A program given to the run stands in for the disk's MACRO: false when it
  // cannot be kept (no memory for it).
  bool set_program(const std::string& bytes);
  // A new descriptor on that program, or -1 when none was given.
  int open_program() const;
  bool has_program() const { return program_fd_ >= 0; }
  // An observer of files, keys and scans (not owned); nullptr when none.
  RunEvents* events = nullptr;

  void set_front_end(FrontEnd* front_end) {
    front_end_ = front_end;
    if (front_end_ != nullptr) front_end_->attached(*this);
  }
  FrontEnd* front_end() const { return front_end_; }
  void set_serial_line(std::unique_ptr<SerialLine> line) {
    serial_ = std::move(line);
    if (front_end_ != nullptr) front_end_->attached(*this);
  }
  SerialLine& serial() { return *serial_; }
  // One line per firmware operation goes here (not owned).
  void log_to(FILE* file) { log_ = file; }
  bool logging() const { return log_ != nullptr; }
  // Inline, so that an operation of the byte loops costs nothing without a log.
  void log(const char* operation, std::initializer_list<uint8_t> arguments) {
    if (log_ != nullptr) write_log(operation, arguments);
  }

  // The run's output files (screens, firmware log, line recording): each is
  // flushed at the end, and one that could not be written fails the run
  // (status 2 in place of 0) with a line naming it. Observers that write a
  // file of their own tell a failure with output_failed.
  void watch_output(FILE* file, const std::string& name);
  void output_failed(const std::string& message);

  void wait_pass();
  void serial_wait_pass();
  void beep();
  // farewell, when given, goes to stderr once the front end has given the
  // user's terminal back (an interactive window would hide it).
  [[noreturn]] void terminate(uint8_t code, const std::string& farewell = {});
  // Where the runtime stands: program offset of its program counter.
  uint32_t program_counter() const { return pc_ != nullptr ? *pc_ : 0; }
  void register_program_counter(const uint32_t* pc) { pc_ = pc; }

 private:
  FrontEnd* front_end_ = nullptr;
  std::unique_ptr<SerialLine> serial_;
  void write_log(const char* operation, std::initializer_list<uint8_t> arguments);
  FILE* log_ = nullptr;
  struct Output {
    FILE* file;
    std::string name;
  };
  static constexpr size_t kOutputs = 4;
  Output outputs_[kOutputs] = {};
  size_t output_count_ = 0;
  bool output_failed_ = false;
  // Flushes the outputs; false, with a line for each, when one failed.
  bool outputs_written();
  const uint32_t* pc_ = nullptr;
  int program_fd_ = -1;
};

// The one terminal the platform contract works on (inline: the byte loops
// ask for it once a byte).
extern Terminal* installed_terminal;
[[noreturn]] void no_terminal_installed();
inline Terminal& terminal() {
  if (installed_terminal == nullptr) no_terminal_installed();
  return *installed_terminal;
}
void install_terminal(Terminal* terminal);
