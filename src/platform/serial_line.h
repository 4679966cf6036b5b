#pragma once
// A serial line behind fw_serial_init, fw_serial_get and fw_serial_put.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>

class SerialLine {
 public:
  virtual ~SerialLine() = default;
  // The byte loops' entries: a line that works in blocks lends its buffers
  // here, so that most bytes go in and out without a virtual call.
  bool get_buffered(uint8_t& byte) {
    if (in_next_ == in_end_) return get(byte);
    byte = *in_next_++;
    return true;
  }
  void put_buffered(uint8_t byte) {
    if (out_next_ == out_end_) return put(byte);
    *out_next_++ = byte;
  }
  // The block entries of transfers. peek_block lends the received bytes
  // waiting (0 when none; valid until the next call on the line) and
  // take_block takes the first count of them. put_block sends bytes in
  // order. The defaults work through get and put, so that every kind of
  // line has them; lines that work in blocks lend their buffers instead.
  size_t peek_block(const uint8_t** bytes) {
    if (in_next_ == in_end_ && !refill_lent()) return 0;
    *bytes = in_next_;
    return static_cast<size_t>(in_end_ - in_next_);
  }
  void take_block(size_t count) {
    const size_t lent = static_cast<size_t>(in_end_ - in_next_);
    in_next_ += count < lent ? count : lent;
  }
  void put_block(const uint8_t* bytes, size_t count) {
    while (count > 0) {
      if (out_next_ == out_end_) {
        put(*bytes++);
        --count;
        continue;
      }
      const size_t room = static_cast<size_t>(out_end_ - out_next_);
      const size_t n = count < room ? count : room;
      std::memcpy(out_next_, bytes, n);
      out_next_ += n;
      bytes += n;
      count -= n;
    }
  }
  // Applies a configuration byte (baud code, data bits, parity, stop bits).
  virtual void configure(uint8_t configuration) = 0;
  // A received byte, or false when none is waiting.
  virtual bool get(uint8_t& byte) = 0;
  virtual void put(uint8_t byte) = 0;
  // Pushes out what is buffered (before reconfiguring, pauses and at the end).
  virtual void flush() {}
  // The process ends: flush, and wait (bounded) until the peer has what was sent.
  virtual void finish() { flush(); }
  // False while a live line may still deliver soon; a recorded line has only
  // what the timeline gave it, so it is always settled.
  virtual bool settled() const { return true; }
  // Milliseconds until settled() turns true by itself, 0 when it is.
  virtual int settle_wait_ms() const { return 0; }
  // The descriptor that turns readable when bytes arrive, for a front end
  // that waits on all its sources in one poll; -1 when the line has none.
  // get() never waits: the waiting is the front end's. These have defaults
  // so that a new kind of line compiles without them; a live line without a
  // descriptor is waited on in short naps instead.
  virtual int wait_descriptor() const { return -1; }
  // Told of each block of bytes as it arrives from a live line (a recording
  // of the session notes them); a line fed by a timeline does not call it.
  void watch_received(std::function<void(const uint8_t*, size_t)> watcher) { received_ = std::move(watcher); }

 protected:
  std::function<void(const uint8_t*, size_t)> received_;
  // Makes the lent receive buffer hold the bytes waiting; false when none
  // are. The default takes one byte through get into a buffer of its own.
  virtual bool refill_lent() {
    if (!get(single_)) return false;
    in_next_ = &single_;
    in_end_ = &single_ + 1;
    return true;
  }
  const uint8_t* in_next_ = nullptr;  // received bytes not yet taken
  const uint8_t* in_end_ = nullptr;
  uint8_t* out_next_ = nullptr;       // room for bytes to send
  uint8_t* out_end_ = nullptr;

 private:
  uint8_t single_ = 0;
};

// The line of headless runs: bytes from the host come from the script's
// timeline; the bytes sent go to a file if one is given, and are kept in
// memory only when asked (in-process runs), so a long run stays flat.
class RecordedSerialLine : public SerialLine {
 public:
  void configure(uint8_t) override { flush(); }
  bool get(uint8_t& byte) override;
  void put(uint8_t byte) override;
  void flush() override;

  void deliver(const std::string& bytes);
  bool has_incoming() const { return incoming_size() > 0; }
  size_t incoming_size() const { return incoming_.size() - taken_ + static_cast<size_t>(in_end_ - in_next_); }
  // Every byte sent since keep_sent(true).
  const std::string& sent() const { return sent_; }
  void keep_sent(bool on) { keep_sent_ = on; }
  // Every byte sent also goes to this file (not owned).
  void record_to(FILE* file) { out_ = file; }

 protected:
  bool refill_lent() override;

 private:
  static constexpr size_t kFlushSize = 65536;
  // Delivered bytes from taken_ on are still to come (after those lent);
  // the buffer is reused.
  std::string incoming_;
  size_t taken_ = 0;
  std::string sent_;
  size_t flushed_ = 0;
  bool keep_sent_ = false;
  FILE* out_ = nullptr;
};
