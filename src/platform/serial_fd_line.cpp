/*
 * Moves bytes between two block buffers and a descriptor. Received bytes enter through refill and
 * leave through get, read_some or the lent pointers of SerialLine; sent bytes gather in the out
 * buffer until write_out hands them to write_bytes, and drain then waits for the line's queue to
 * empty. Both waits share stall_limit_ and stalled_, so a line found stuck in one is not waited on
 * again in the other.
 */
#include "platform/serial_fd_line.h"

#include "platform/run_events.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

int milliseconds_left(FdSerialLine::Clock::time_point since, std::chrono::milliseconds limit) {
  // Part milliseconds spent are cut off, so the result reaches 0 only when the whole limit has
  // passed.
  const auto spent = std::chrono::duration_cast<std::chrono::milliseconds>(FdSerialLine::Clock::now() - since);
  return spent >= limit ? 0 : static_cast<int>((limit - spent).count());
}

}  // namespace

void line_pause_ms(int milliseconds) {
  if (milliseconds > 0) poll(nullptr, 0, milliseconds);
}

FdSerialLine::FdSerialLine(int fd) : fd_(fd), last_activity_(Clock::now()) {
  in_next_ = in_end_ = in_;
  out_next_ = out_;
  out_end_ = out_ + kBlockSize;
}

bool FdSerialLine::get(uint8_t& byte) {
  if (in_next_ == in_end_ && !refill(0)) return false;
  byte = *in_next_++;
  return true;
}

void FdSerialLine::put(uint8_t byte) {
  // write_out empties the buffer even when the line fails, so there is room for the byte
  // afterwards.
  if (out_next_ == out_end_) write_out();
  *out_next_++ = byte;
}

FdSerialLine::~FdSerialLine() {
  // Virtual calls from here reach only this class's versions, so a derived class with its own
  // queued_output must call finish in its own destructor first.
  finish();
  close_descriptor();
}

void FdSerialLine::close_descriptor() {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
}

// A transfer configures the line first: the host gets kSettleTime to begin.
void FdSerialLine::configure(uint8_t configuration) {
  flush();
  apply(configuration);
  last_activity_ = Clock::now();
}

void FdSerialLine::flush() {
  write_out();
  drain(false);
}

void FdSerialLine::finish() {
  write_out();
  drain(true);
}

bool FdSerialLine::settled() const { return Clock::now() - last_activity_ >= settle_time_; }

int FdSerialLine::settle_wait_ms() const {
  if (settled()) return 0;
  const int left = milliseconds_left(last_activity_, settle_time_);
  // The settle time may run out between the two clock readings; 1 keeps the result 0 for a line
  // found settled.
  return left > 0 ? left : 1;
}

// A hang-up (an unplugged adapter) makes poll return at once: the pause keeps
// a receive loop on such a line from spinning all the same.
bool FdSerialLine::refill(int timeout_ms) {
  in_next_ = in_end_ = in_;
  if (fd_ < 0) return false;
  long n = read_bytes(in_, sizeof in_);
  if (n <= 0 && timeout_ms > 0) {
    pollfd waiting{fd_, POLLIN, 0};
    const int ready = poll(&waiting, 1, timeout_ms);
    if (ready > 0 && (waiting.revents & POLLIN) == 0) line_pause_ms(timeout_ms);
    n = ready > 0 ? read_bytes(in_, sizeof in_) : 0;
  }
  if (n <= 0) return false;
  in_end_ = in_ + n;
  last_activity_ = Clock::now();
  if (received_) received_(in_, static_cast<size_t>(n));
  return true;
}

long FdSerialLine::read_bytes(uint8_t* into, size_t capacity) { return read(fd_, into, capacity); }

long FdSerialLine::write_bytes(const uint8_t* bytes, size_t count) { return write(fd_, bytes, count); }

size_t FdSerialLine::read_some(uint8_t* out, size_t capacity, int timeout_ms) {
  if (in_next_ == in_end_ && !refill(timeout_ms)) return 0;
  const size_t waiting = static_cast<size_t>(in_end_ - in_next_);
  // With 10 bytes waiting and a capacity of 4, 4 are copied and 6 stay for the next call, which
  // then does not read the line.
  const size_t n = waiting < capacity ? waiting : capacity;
  std::memcpy(out, in_next_, n);
  in_next_ += n;
  return n;
}

void FdSerialLine::write_out() {
  const size_t length = out_length();
  if (length == 0) return;
  if (record_ != nullptr) {
    std::fwrite(out_, 1, length, record_);
    std::fflush(record_);  // the process ends without the language's exit processing
  }
  size_t done = 0;
  Clock::time_point last_progress = Clock::now();
  while (done < length && fd_ >= 0) {
    const long n = write_bytes(out_ + done, length - done);
    if (n > 0) {
      done += static_cast<size_t>(n);
      stalled_ = false;
      last_progress = Clock::now();
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && errno != EAGAIN) {
      if (write_error_ == 0) write_error_ = errno;
      report_line_failure("write to", errno);
      break;  // the line is gone (hang-up, unplugged adapter)
    } else if (stalled_ || !wait_writable(last_progress)) {
      // A write that takes nothing comes here; on a line already stalled it gives up without
      // waiting.
      stalled_ = true;
      break;
    }
  }
  dropped_ += length - done;
  sent_since_drain_ = sent_since_drain_ || done > 0;
  out_next_ = out_;
}

bool FdSerialLine::wait_writable(Clock::time_point last_progress) {
  const int left = milliseconds_left(last_progress, stall_limit_);
  if (left == 0) return false;
  pollfd writable{fd_, POLLOUT, 0};
  const int ready = poll(&writable, 1, left);
  if (ready > 0 && (writable.revents & POLLOUT) == 0) line_pause_ms(kPollMs);
  // True also after a timeout: the caller tries one more write before the next call finds no time
  // left.
  return true;
}

// Waits while the queue shrinks; a queue that stands still for the stall limit
// stalls the line.
void FdSerialLine::drain(bool closing) {
  // Closing drains even when nothing was sent since the last drain, because an earlier one may not
  // have waited for the peer.
  if ((!closing && !sent_since_drain_) || fd_ < 0) return;
  sent_since_drain_ = false;
  int queued = queued_output(closing);
  int smallest = queued;
  Clock::time_point last_progress = Clock::now();
  while (queued > 0 && !stalled_) {
    line_pause_ms(1);
    queued = queued_output(closing);
    // Only a new low counts as progress: after 500 and 480, a reading of 490 does not restart the
    // limit.
    if (queued < smallest) {
      smallest = queued;
      last_progress = Clock::now();
    } else if (milliseconds_left(last_progress, stall_limit_) == 0) {
      stalled_ = true;
    }
  }
  if (queued == 0) after_drain();
}
