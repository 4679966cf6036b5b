#pragma once
// The serial line that --serial chooses: none given, the recorded line of
// headless runs; "pty", a new pseudo-terminal whose host end is printed on
// stderr; "tcp:HOST:PORT", a TCP connection to HOST:PORT; anything else, the
// path of a serial device.
#include <cstdio>
#include <memory>
#include <string>

#include "platform/serial_line.h"

// record (not owned, may be null) gets every byte sent. Nothing, with a
// one-line reason in error, when the line cannot be opened.
std::unique_ptr<SerialLine> open_serial_line(const std::string& choice, FILE* record, std::string& error);
