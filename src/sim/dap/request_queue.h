#pragma once
// Requests from the protocol reader to the thread that runs the program. The
// runtime's thread takes them at its serve points (before a command, in a
// wait); it blocks here when stopped, and is woken by a request or by the end
// of the client's stream, never by polling.
#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>

#include <unistd.h>

#include <nlohmann/json.hpp>

class RequestQueue {
 public:
  // Also tells this descriptor (an eventfd that a front end's wait polls) of
  // each request, for a runtime that sleeps outside the queue; -1 for none.
  void wake_with(int descriptor) { wake_ = descriptor; }

  void push(nlohmann::json request) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      requests_.push_back(std::move(request));
      pending_.store(true, std::memory_order_release);
    }
    notify();
  }
  void close() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      closed_ = true;
      pending_.store(true, std::memory_order_release);
    }
    notify();
  }
  // Opens again for the next client (attach).
  void reopen() {
    std::lock_guard<std::mutex> lock(mutex_);
    closed_ = false;
    requests_.clear();
    pending_.store(false, std::memory_order_release);
  }
  // Cheap enough for every command: anything queued, or the stream closed.
  bool pending() const { return pending_.load(std::memory_order_acquire); }
  bool closed() {
    std::lock_guard<std::mutex> lock(mutex_);
    return closed_ && requests_.empty();
  }
  // The next request; blocks when wait is set; nothing once closed and empty.
  std::optional<nlohmann::json> take(bool wait) {
    std::unique_lock<std::mutex> lock(mutex_);
    if (wait) ready_.wait(lock, [this] { return !requests_.empty() || closed_; });
    if (requests_.empty()) return std::nullopt;
    nlohmann::json request = std::move(requests_.front());
    requests_.pop_front();
    pending_.store(!requests_.empty() || closed_, std::memory_order_release);
    return request;
  }

 private:
  void notify() {
    ready_.notify_all();
    if (wake_ < 0) return;
    const uint64_t one = 1;
    (void)!write(wake_, &one, sizeof one);
  }

  int wake_ = -1;
  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<nlohmann::json> requests_;
  bool closed_ = false;
  std::atomic<bool> pending_{false};
};
