#pragma once
// The terminal as a page shows it, in one message of the protocol:
//   {"v":1,"t":"screen","rows":[[16 glyphs] x 8],"marks":["0011..." x 8],
//    "cursor":{"row":R,"column":C,"shown":B},"status":TEXT,"indicators":[...],
//    "clock":{"kind":"host"|"still"|"running","moment":"YYYY-MM-DDTHH:MM:SS","since":S},
//    "ended":null|CODE}
// Glyphs are the window's (UTF-8 of the terminal's character table); marks
// tell highlighted cells. A running clock is sent as the moment it held at
// host time since (seconds of the epoch): the page runs it on, so the server
// sends nothing while the terminal waits.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/terminal.h"

struct PageStatus {
  std::string_view note;                // the status line's message
  std::vector<std::string> indicators;  // right of it, the first most wanted
  std::optional<int> ended;             // the exit status, once the run ended
};

std::string screen_message(const Display& display, const ClockSetting& clock, const PageStatus& status);
