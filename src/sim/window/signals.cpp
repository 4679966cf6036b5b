#include "sim/window/signals.h"

#include <csignal>
#include <cstdlib>

namespace {

void (*restore_terminal)() = nullptr;

constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

void restore_and_reraise(int signal_number) {
  if (restore_terminal != nullptr) restore_terminal();
  // The handler was reset on entry, so the signal now ends the process as it would have.
  std::raise(signal_number);
}

void restore_at_exit() {
  if (restore_terminal != nullptr) restore_terminal();
}

}  // namespace

void restore_terminal_on_exit(void (*restore)()) {
  restore_terminal = restore;
  struct sigaction action {};
  action.sa_handler = restore_and_reraise;
  action.sa_flags = SA_RESETHAND | SA_NODEFER;
  sigemptyset(&action.sa_mask);
  for (int s : kEndingSignals) sigaction(s, &action, nullptr);
  static bool registered = false;
  if (!registered) registered = std::atexit(restore_at_exit) == 0;
}
