#pragma once
// The one place where a front end sleeps: a single poll on every source a
// wait listens to (the window's keys, a scanner feed, the serial line), with
// no timeout unless the wait needs the time. A window resize interrupts it.
#include <initializer_list>

// No limit on the wait.
constexpr int kWaitForever = -1;

// Blocks until one of the descriptors (those below 0 are left out) is
// readable, the window changed its size, or timeout_ms passed. A descriptor
// that reports only a hang-up or an error (an unplugged adapter) would end
// every wait at once; such a wait naps a few milliseconds instead.
void wait_for_input(std::initializer_list<int> descriptors, int timeout_ms);

// A descriptor that ends every wait too when readable (a debugger's
// requests); -1 for none. Whoever sets it drains it.
void wake_waits_with(int descriptor);

class SerialLine;
// Waits until bytes arrive on a live line that has not settled, or until it
// settles; a line without a descriptor is looked at again after a short nap.
void wait_on_unsettled_line(const SerialLine& line);
