#pragma once
// Sets up the web front end from the options: the address (and its token),
// the key map and the recording, as the window takes them; the page's
// address is announced on stderr.
#include <string>

#include "platform/terminal.h"
#include "sim/options.h"

// Nothing, with error set, when an option cannot be used or the address
// cannot be listened on.
FrontEnd* start_web(const Options& options, Terminal& terminal, std::string& error);
