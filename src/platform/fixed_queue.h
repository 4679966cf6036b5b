#pragma once
// A first-in first-out queue of fixed capacity, for the terminal's keyboard
// and scanner buffers: taking and giving events never allocates. Like the
// device buffers it stands for, a full queue drops what comes on top.
#include <array>
#include <cstddef>

template <typename T, size_t N>
class FixedQueue {
 public:
  bool empty() const { return count_ == 0; }
  size_t size() const { return count_; }
  const T& front() const { return slots_[first_]; }
  const T& operator[](size_t i) const { return slots_[(first_ + i) % N]; }
  // False, with the queue unchanged, when it is full.
  bool push_back(const T& item) {
    if (count_ == N) return false;
    slots_[(first_ + count_) % N] = item;
    ++count_;
    return true;
  }
  void pop_front() {
    if (count_ == 0) return;
    first_ = (first_ + 1) % N;
    --count_;
  }
  void clear() { first_ = count_ = 0; }

 private:
  std::array<T, N> slots_{};
  size_t first_ = 0;
  size_t count_ = 0;
};
