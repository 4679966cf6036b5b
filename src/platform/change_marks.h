#pragma once
// The writers of the big parts of the run's state, the record tables and the
// display, mark the bytes they may change, so that an observer outside the
// runtime (stepping back, the trace) looks at those alone instead of
// comparing the whole state at every command. The small parts (the codes,
// ScratchText, the settings) are not marked: such an observer compares them
// whole. Marking more than is written is harmless; nullptr for no observer.
#include <cstddef>

using ChangeObserver = void (*)(const void* address, size_t size);
extern ChangeObserver change_observer;

inline void mark_change(const void* address, size_t size) {
  if (change_observer != nullptr) change_observer(address, size);
}
