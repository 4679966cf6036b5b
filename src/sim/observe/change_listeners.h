#pragma once
// The runtime's change marks (platform/change_marks.h), handed to each
// observer that listens: the debugger's history, the trace. The runtime's
// hook is set only while one listens, and is the listener itself while it
// listens alone.
#include "platform/change_marks.h"

namespace change_listeners {

// At most kMost at once; false when that many listen already.
constexpr int kMost = 4;
bool listen(ChangeObserver listener);
void stop(ChangeObserver listener);

}  // namespace change_listeners
