#pragma once
// The clock prompt of the status line: the operator sets the terminal's
// clock to a moment (2024-12-31T23:59:00), moves it (+1h, -10m, +1d12h; the
// units s, m, h, d), or gives it back to the host ("host").
#include <ctime>
#include <optional>
#include <string>

#include "platform/clock.h"
#include "sim/window/layout.h"
#include "sim/window/prompt_line.h"
#include "sim/window/recorder.h"
#include "sim/window/status_note.h"

// A moment as the status line shows it: "2024-03-07 23:59:00".
struct ShownMoment {
  explicit ShownMoment(const ClockMoment& m);
  char text[40];
};

// The clock after a change written as the prompt takes it; nothing, with
// problem set, for a text it does not take.
std::optional<ClockSetting> changed_clock(const std::string& text, const ClockSetting& clock, std::time_t host_now,
                                          std::string& problem);

// A change (as changed_clock takes it) applied to clock, when its turn in the
// feed comes: note says what came of it, and recorder (if any) gets the new
// moment. problem is room for the reason a change is turned away.
void apply_clock_change(const std::string& change, ClockSetting& clock, std::time_t host_now, StatusNote& note,
                        ScriptRecorder* recorder, std::string& problem);

class ClockPrompt {
 public:
  enum class Outcome { Editing, Changed, Cancelled };

  ClockPrompt();
  void open() { line_.open(); }
  bool is_open() const { return line_.is_open(); }
  // Takes one host key; Changed puts the change, as changed_clock takes it,
  // into change (checked against the clock as it stands now).
  Outcome key(const std::string& host_key, const ClockSetting& clock, std::time_t host_now, std::string& change);
  void status(StatusLine& status) const { line_.status(status); }
  StatusLine status() const { return line_.status(); }

 private:
  PromptLine line_;
};
