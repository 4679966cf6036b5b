/*
 * Keeps the listeners packed at the front of a fixed array and picks the runtime's hook anew
 * whenever one is added or removed.
 */
#include "sim/observe/change_listeners.h"

namespace change_listeners {

namespace {

ChangeObserver listeners[kMost];
int count = 0;

void tell_all(const void* address, size_t size) {
  for (int i = 0; i < count; ++i) listeners[i](address, size);
}

void install() { change_observer = count == 0 ? nullptr : count == 1 ? listeners[0] : tell_all; }

}  // namespace

bool listen(ChangeObserver listener) {
  if (count == kMost) return false;
  listeners[count++] = listener;
  install();
  return true;
}

// Drops every entry equal to listener; the others keep their order.
void stop(ChangeObserver listener) {
  int kept = 0;
  for (int i = 0; i < count; ++i)
    if (listeners[i] != listener) listeners[kept++] = listeners[i];
  count = kept;
  install();
}

}  // namespace change_listeners
