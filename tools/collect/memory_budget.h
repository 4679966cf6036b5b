#pragma once
// The bytes of transfers the collector holds in memory, over every source and
// store thread, from the block read to the file written: one bound for all,
// so that many senders at once cannot take more than the service may use.
// A share is what one transfer holds; it gives its bytes back when it goes.
#include <atomic>
#include <cstdint>

namespace collect {

constexpr uint64_t kDefaultBufferLimit = uint64_t{256} << 20;

class MemoryBudget {
 public:
  void set_limit(uint64_t bytes) { limit_ = bytes; }
  uint64_t limit() const { return limit_; }
  // What the sources' transfers under way hold: this is what the bound closes
  // connections for. Ended transfers on their way to the inbox are counted
  // apart (stored), as no source can be made to give them up.
  uint64_t used() const { return used_; }
  uint64_t stored() const { return stored_; }
  bool over() const { return used_ > limit_; }
  // Verified transfers waiting for room in the inbox, and the rows of kept
  // ones waiting for the database: at most half the bound, so that the
  // sources always have the other half.
  bool may_hold(uint64_t bytes) const { return held_ + rows_ + bytes <= limit_ / 2; }
  void keep_row(uint64_t bytes) { rows_ += bytes; }
  void drop_row(uint64_t bytes) { rows_ -= bytes; }
  uint64_t held() const { return held_; }
  uint64_t held_transfers() const { return held_transfers_; }
  void hold(uint64_t bytes) { held_ += bytes, ++held_transfers_; }
  void release(uint64_t bytes) { held_ -= bytes, --held_transfers_; }

 private:
  friend class MemoryShare;
  std::atomic<uint64_t> limit_{kDefaultBufferLimit};
  std::atomic<uint64_t> used_{0};
  std::atomic<uint64_t> stored_{0};
  std::atomic<uint64_t> held_{0};
  std::atomic<uint64_t> held_transfers_{0};
  std::atomic<uint64_t> rows_{0};
};

// The collector's one budget.
MemoryBudget& memory_budget();

class MemoryShare {
 public:
  MemoryShare() = default;
  ~MemoryShare() { set(0); }
  MemoryShare(MemoryShare&& other) noexcept : bytes_(other.bytes_), stored_(other.stored_) { other.bytes_ = 0; }
  MemoryShare& operator=(MemoryShare&& other) noexcept {
    if (this != &other) set(0), bytes_ = other.bytes_, stored_ = other.stored_, other.bytes_ = 0;
    return *this;
  }
  MemoryShare(const MemoryShare&) = delete;
  MemoryShare& operator=(const MemoryShare&) = delete;
  // Now holding bytes (the capacity of the buffer it stands for).
  void set(uint64_t bytes) {
    (stored_ ? memory_budget().stored_ : memory_budget().used_) += bytes - bytes_;
    bytes_ = bytes;
  }
  // The transfer ended: its bytes count as stored from now on.
  void to_store() {
    const uint64_t bytes = bytes_;
    set(0);
    stored_ = true;
    set(bytes);
  }
  uint64_t bytes() const { return bytes_; }

 private:
  uint64_t bytes_ = 0;
  bool stored_ = false;
};

}  // namespace collect
