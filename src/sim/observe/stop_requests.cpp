/*
 * Turns three stop signals and a one-shot real-time timer into flags that other code polls. A
 * handler sets its flag before it calls on ObserverHub. catch_stop_signals() fills previous, which
 * on_stop_signal() needs when a second signal comes.
 */
#include "sim/observe/stop_requests.h"

#include <signal.h>
#include <sys/time.h>

#include <cmath>

#include "sim/observe/run_observer.h"

namespace stop_flags {
volatile std::sig_atomic_t requested_signal = 0;
volatile std::sig_atomic_t time_is_up = 0;
}  // namespace stop_flags

namespace {

using stop_flags::requested_signal;
using stop_flags::time_is_up;

constexpr int kStopSignals[] = {SIGTERM, SIGINT, SIGHUP};
constexpr int kStopSignalCount = sizeof kStopSignals / sizeof kStopSignals[0];
struct sigaction previous[kStopSignalCount];

// A number outside the list gives the last index, so the result is within previous.
int index_of(int signal_number) {
  int i = 0;
  while (i + 1 < kStopSignalCount && kStopSignals[i] != signal_number) ++i;
  return i;
}

void on_stop_signal(int signal_number) {
  // The flag is tested, not the number: SIGINT after SIGTERM counts as the second request.
  if (requested_signal == 0) {
    requested_signal = signal_number;
    ObserverHub::take_hook_for_signal();
    return;
  }
  // Asked again while the run has not ended yet: the old way out, taken as
  // soon as this handler returns.
  sigaction(signal_number, &previous[index_of(signal_number)], nullptr);
  // The signal is blocked while its own handler runs, so this one stays pending until the return.
  raise(signal_number);
}

void on_alarm(int) {
  time_is_up = 1;
  ObserverHub::take_hook_for_signal();
}

}  // namespace

void catch_stop_signals() {
  struct sigaction action {};
  action.sa_handler = on_stop_signal;
  action.sa_flags = SA_RESTART;
  sigemptyset(&action.sa_mask);
  for (int i = 0; i < kStopSignalCount; ++i) {
    sigaction(kStopSignals[i], &action, &previous[i]);
    // A signal ignored when the process began (a background job) stays ignored.
    if (previous[i].sa_handler == SIG_IGN) sigaction(kStopSignals[i], &previous[i], nullptr);
  }
}

bool start_wall_clock_limit(double seconds) {
  struct sigaction action {};
  action.sa_handler = on_alarm;
  action.sa_flags = SA_RESTART;
  sigemptyset(&action.sa_mask);
  if (sigaction(SIGALRM, &action, nullptr) != 0) return false;
  itimerval timer {};
  const double whole = std::floor(seconds);
  timer.it_value.tv_sec = static_cast<time_t>(whole);
  // 2.5 seconds become 2 s and 500000 µs; it_interval stays zero, so the timer fires once.
  timer.it_value.tv_usec = static_cast<suseconds_t>((seconds - whole) * 1e6);
  // An all-zero it_value would disarm the timer, so a tinier limit becomes 1 µs.
  if (timer.it_value.tv_sec == 0 && timer.it_value.tv_usec == 0) timer.it_value.tv_usec = 1;
  return setitimer(ITIMER_REAL, &timer, nullptr) == 0;
}
