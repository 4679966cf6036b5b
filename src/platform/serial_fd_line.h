#pragma once
// A serial line over a file descriptor: the base of the device line and the
// pseudo-terminal line, and the host tools' side of a transfer.
//
// Principles of operation:
// - Buffered both ways. fw_serial_put and fw_serial_get go byte by byte; the
//   system calls go in blocks of up to kBlockSize bytes.
// - Reading never blocks: an empty buffer is refilled with what is waiting.
//   A receive loop that finds nothing waits in its front end, which polls
//   the line's descriptor together with its other sources.
// - Writing collects bytes and pushes them out when the buffer is full and on
//   flush (before the line is reconfigured and in the pause after a transfer)
//   and waits until they have left; when the process ends, finish also waits
//   until the peer has read them, since closing the line would lose them.
// - No wait is unbounded. When the line takes no byte for kStallLimit, the
//   bytes still buffered are dropped (and counted) and the line counts as
//   stalled: later writes do not wait again until it takes a byte once more.
//   A missing peer thus costs a transfer one stall, not one per block.
// - A line that delivered a byte within kSettleTime, or was configured (a
//   transfer began) that recently, is not settled: a scripted timeline holds
//   its next event back.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "platform/serial_line.h"

class FdSerialLine : public SerialLine {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr size_t kBlockSize = 65536;
  static constexpr int kPollMs = 5;
  static constexpr std::chrono::milliseconds kStallLimit{5000};
  static constexpr std::chrono::milliseconds kSettleTime{3000};

  // Takes the descriptor (non-blocking) and closes it in the end.
  explicit FdSerialLine(int fd);
  ~FdSerialLine() override;
  FdSerialLine(const FdSerialLine&) = delete;
  FdSerialLine& operator=(const FdSerialLine&) = delete;

  // Drains what was sent, then applies the configuration byte.
  void configure(uint8_t configuration) override;
  // Called when the lent buffers are used up (see SerialLine).
  bool get(uint8_t& byte) override;
  void put(uint8_t byte) override;
  void flush() override;
  void finish() override;
  bool settled() const override;
  int settle_wait_ms() const override;
  int wait_descriptor() const override { return fd_; }

  // For host tools: up to capacity received bytes, after waiting at most
  // timeout_ms for the first; 0 when none came.
  size_t read_some(uint8_t* out, size_t capacity, int timeout_ms);
  // Bytes dropped because the line stalled (or failed) before taking them.
  uint64_t dropped() const { return dropped_; }
  // The errno of the first write the line refused (ECONNRESET from a peer
  // that reset the connection), 0 when none was; a stall is no failure.
  int write_error() const { return write_error_; }
  // The line took no byte for the stall limit: after finish, bytes that the
  // peer has not taken may remain.
  bool stalled() const { return stalled_; }
  // Every byte sent also goes to this file (not owned).
  void record_to(FILE* file) { record_ = file; }
  int fd() const { return fd_; }
  // The limits of the principles above (tests shorten them).
  void set_limits(std::chrono::milliseconds stall, std::chrono::milliseconds settle) {
    stall_limit_ = stall;
    settle_time_ = settle;
  }

 protected:
  // The line kinds' own part of a configuration (termios of a device).
  virtual void apply(uint8_t configuration) { (void)configuration; }
  // Bytes written but not yet gone from the line's queue (when closing, also
  // those the peer has not read yet); 0 when unknown.
  virtual int queued_output(bool closing) { (void)closing; return 0; }
  // Called when the queue has emptied after bytes were sent (a device lets
  // its transmitter finish).
  virtual void after_drain() {}
  void close_descriptor();
  bool refill_lent() override { return refill(0); }
  // The descriptor's bytes in and out, as read and write give them; a line
  // kind with a protocol of its own on the descriptor codes them here.
  virtual long read_bytes(uint8_t* into, size_t capacity);
  virtual long write_bytes(const uint8_t* bytes, size_t count);

 private:
  bool refill(int timeout_ms);
  void write_out();
  bool wait_writable(Clock::time_point last_progress);
  void drain(bool closing);

  int fd_;
  size_t out_length() const { return static_cast<size_t>(out_next_ - out_); }

  uint8_t in_[kBlockSize];   // in_next_ to in_end_ not yet taken
  uint8_t out_[kBlockSize];  // out_ to out_next_ waiting to be written
  bool sent_since_drain_ = false;
  bool stalled_ = false;
  uint64_t dropped_ = 0;
  int write_error_ = 0;
  FILE* record_ = nullptr;
  std::chrono::milliseconds stall_limit_ = kStallLimit;
  std::chrono::milliseconds settle_time_ = kSettleTime;
  Clock::time_point last_activity_;
};

// Sleeps for milliseconds: a live line's waits are the only ones that take time.
void line_pause_ms(int milliseconds);
