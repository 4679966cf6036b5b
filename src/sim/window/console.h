#pragma once
// The window the interactive terminal runs in: host keys in, a laid-out
// canvas out. The curses console is the real one; tests put a scripted one
// in its place.
#include <memory>
#include <string>

#include "sim/window/layout.h"

class Console {
 public:
  virtual ~Console() = default;
  // The next host key by its key map name (see key_map.h), "Resize" after
  // the window changed its size, or "" when none came within timeout_ms.
  virtual std::string read_key(int timeout_ms) = 0;
  // The descriptor that turns readable when a host key comes, for waiting on
  // it with the other sources; -1 for a console without one (read_key then
  // waits a short while itself).
  virtual int input_descriptor() const { return -1; }
  virtual int width() const = 0;
  virtual int height() const = 0;
  // Whether the window shows only ASCII (no UTF-8 locale).
  virtual bool ascii() const { return false; }
  virtual void draw(const Canvas& canvas) = 0;
  virtual void bell() = 0;
  // The next draw repaints the whole window (after other output spoilt it).
  virtual void invalidate() {}
  // Gives the user's terminal back as it was; safe to call more than once.
  virtual void restore() = 0;
};

// The console on the process's terminal through curses; nothing, with error
// set, when standard input or output is not a terminal curses can drive.
// mono: attributes only, no colours.
std::unique_ptr<Console> open_curses_console(bool mono, std::string& error);
