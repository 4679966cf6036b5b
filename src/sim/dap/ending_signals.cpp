/*
 * Blocks the ending signals in the calling thread and starts a detached thread that waits for one
 * of them. That thread removes the registered folder, then ends the process by the same signal.
 * The folder's name is shared with callers of remove_on_ending_signal, under a mutex.
 */
#include "sim/dap/ending_signals.h"

#include <pthread.h>
#include <signal.h>

#include <filesystem>
#include <mutex>
#include <thread>

namespace {

constexpr int kEndingSignals[] = {SIGTERM, SIGINT, SIGHUP};

std::mutex folder_mutex;
std::string folder_to_remove;

sigset_t ending_set() {
  sigset_t set;
  sigemptyset(&set);
  for (int s : kEndingSignals) sigaddset(&set, s);
  return set;
}

[[noreturn]] void wait_for_ending_signal(sigset_t set) {
  int signal_number = 0;
  while (sigwait(&set, &signal_number) != 0) {
  }
  {
    const std::lock_guard<std::mutex> lock(folder_mutex);
    std::error_code ignored;
    if (!folder_to_remove.empty()) std::filesystem::remove_all(folder_to_remove, ignored);
  }
  // The signal is still blocked in this thread, so it needs its default action back and must be
  // unblocked here before raise can end the process.
  signal(signal_number, SIG_DFL);
  sigset_t one;
  sigemptyset(&one);
  sigaddset(&one, signal_number);
  pthread_sigmask(SIG_UNBLOCK, &one, nullptr);
  raise(signal_number);
  for (;;) pause();
}

}  // namespace

void take_ending_signals() {
  sigset_t set = ending_set();
  // One that was ignored when the adapter began stays ignored.
  for (int s : kEndingSignals) {
    struct sigaction previous {};
    if (sigaction(s, nullptr, &previous) == 0 && previous.sa_handler == SIG_IGN) sigdelset(&set, s);
  }
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
  std::thread(wait_for_ending_signal, set).detach();
}

void remove_on_ending_signal(const std::string& folder) {
  const std::lock_guard<std::mutex> lock(folder_mutex);
  folder_to_remove = folder;
}
