/*
 * Works out the clock setting that a typed change leads to: a moment, a signed shift or the word
 * host. changed_clock() computes it without altering the clock it is given, and
 * apply_clock_change() stores, notes and records the result. The prompt uses the same check to
 * accept or refuse a line, then hands on its text rather than the setting.
 */
#include "sim/window/clock_prompt.h"

#include <cctype>
#include <cstdio>

namespace {

constexpr int64_t kLongestShift = int64_t{200} * 366 * 86400;  // more than the years a clock can tell

struct ShiftUnit {
  char unit;
  int64_t seconds;
};
constexpr ShiftUnit kShiftUnits[] = {{'s', 1}, {'m', 60}, {'h', 3600}, {'d', 86400}};

// "+1h", "-10m", "+1d12h": a sign, then numbers each with its unit.
std::optional<int64_t> parse_shift(const std::string& text) {
  if (text.size() < 3 || (text[0] != '+' && text[0] != '-')) return std::nullopt;
  int64_t total = 0;
  for (size_t i = 1; i < text.size();) {
    int64_t number = 0;
    const size_t first = i;
    // Nine digits at most keep number times 86400 far inside 64 bits; a tenth is then taken for a
    // unit and refused.
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])) && i - first < 9)
      number = number * 10 + (text[i++] - '0');
    // No digits, as in "+1dh", or no unit at the end, as in "+10".
    if (i == first || i == text.size()) return std::nullopt;
    const ShiftUnit* unit = nullptr;
    for (const ShiftUnit& u : kShiftUnits)
      if (text[i] == u.unit) unit = &u;
    if (unit == nullptr) return std::nullopt;
    // "+1d12h" adds 86400 and then 12 * 3600 = 43200, 129600 seconds in all. The limit is checked
    // after each number, so a long row of them cannot overflow the total.
    total += number * unit->seconds;
    if (total > kLongestShift) return std::nullopt;
    ++i;
  }
  // The one sign holds for the whole sum: "-1d12h" is -129600.
  return text[0] == '-' ? -total : total;
}

}  // namespace

std::optional<ClockSetting> changed_clock(const std::string& text, const ClockSetting& clock, std::time_t host_now,
                                          std::string& problem) {
  if (text == "host") return ClockSetting{};
  std::optional<ClockSetting> changed;
  // A shift is tried only when the text does not parse as a moment.
  if (const std::optional<ClockSetting> moment = parse_clock(text))
    changed = clock_set(clock, moment->moment, host_now);
  else if (const std::optional<int64_t> shift = parse_shift(text))
    changed = clock_shifted(clock, *shift, host_now);
  if (!changed) {
    problem = "not a moment, +1h/-10m or host";
    return std::nullopt;
  }
  // Checked on the result, because a shift within its own limit can still carry the clock out of
  // these years.
  if (changed->moment.year < kClockFirstYear || changed->moment.year > kClockLastYear) {
    char text[48];
    std::snprintf(text, sizeof text, "beyond the years %d to %d", kClockFirstYear, kClockLastYear);
    problem = text;
    return std::nullopt;
  }
  return changed;
}

ShownMoment::ShownMoment(const ClockMoment& m) {
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", m.year, m.month, m.day, m.hour, m.minute, m.second);
}

void apply_clock_change(const std::string& change, ClockSetting& clock, std::time_t host_now, StatusNote& note,
                        ScriptRecorder* recorder, std::string& problem) {
  const std::optional<ClockSetting> changed = changed_clock(change, clock, host_now, problem);
  if (!changed) return note.set({problem});
  clock = *changed;
  // Read with the same host_now the change was worked out with, so the note and the recording
  // agree on the moment.
  const ClockMoment now = clock_reading(clock, host_now);
  if (clock.follows_host()) note.set({"clock: the host's"});
  else note.set({"clock set to ", ShownMoment(now).text});
  // Takes the moment reached, not the text typed: "+1h" at 10:00:00 is recorded as 11:00:00.
  if (recorder != nullptr) recorder->clock(now);
}

ClockPrompt::ClockPrompt() : line_("Clock: ", 40, "+1h -10m +1d, a moment, host", false) {}

ClockPrompt::Outcome ClockPrompt::key(const std::string& host_key, const ClockSetting& clock, std::time_t host_now,
                                      std::string& change) {
  switch (line_.key(host_key)) {
    case PromptLine::Key::Editing: return Outcome::Editing;
    case PromptLine::Key::Cancelled: return Outcome::Cancelled;
    case PromptLine::Key::Entered: break;
  }
  // A refused line stays open for correction, with the reason written into the prompt's own
  // problem text; change is left untouched.
  if (!changed_clock(line_.text(), clock, host_now, line_.problem())) return Outcome::Editing;
  change = line_.text();
  line_.close();
  return Outcome::Changed;
}
