/*
 * Turns failed file and line operations into messages and holds them until tell_held passes them
 * to the sink. file and line_failed both add to held_ through hold. failure_text decides which
 * file events count, an empty text meaning there is nothing to tell.
 */
#include "sim/observe/failure_report.h"

#include <cerrno>
#include <cstring>

#include "sim/observe/command_place.h"

std::string FailureReport::failure_text(const FileEvent& e) {
  const std::string head = std::string("cannot ") + file_action_verb(e.action) + " " + e.name + ": ";
  if (e.refused) return head + "not a file name of the disk";
  // A write can fall short with no error number, for example 3 of 10 bytes, so this is tested
  // before an error of 0 ends in the empty text.
  const bool short_write = e.action == FileAction::Write && e.error == 0 && e.count < e.requested;
  if (short_write)
    return head + "only " + std::to_string(e.count) + " of " + std::to_string(e.requested) + " bytes written";
  if (e.error == 0) return "";
  const bool asked_for_missing = e.error == ENOENT && (e.action == FileAction::Open || e.action == FileAction::Delete);
  if (asked_for_missing) return "";
  return head + std::strerror(e.error);
}

void FailureReport::file(const FileEvent& event) {
  const std::string text = failure_text(event);
  if (!text.empty()) hold(text);
}

void FailureReport::line_failed(const char* what, int error) {
  hold(std::string("cannot ") + what + " the serial line: " + std::strerror(error));
}

void FailureReport::hold(const std::string& what) {
  const ObserverHub& hub = ObserverHub::instance();
  // The place is taken now, not at telling time: by the next before_command the hub already points
  // at the following command.
  const std::string where = hub.running_command() ? describe_command(hub.current_offset(), map_) + ": " : "";
  // A command failing without end (a loop of failed writes) holds a bounded number.
  constexpr size_t kMostHeld = 16;
  if (held_.size() < kMostHeld) held_.push_back(where + what);
}

void FailureReport::tell_held() {
  for (const std::string& line : held_) sink_(line);
  held_.clear();
}
