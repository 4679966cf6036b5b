#include "sim/observe/failure_report.h"

#include <cerrno>
#include <cstring>

#include "sim/observe/command_place.h"

namespace {

bool short_write(const FileEvent& e) { return e.action == FileAction::Write && e.error == 0 && e.count < e.requested; }

// Every file event of a run comes here: deciding costs no text.
bool worth_telling(const FileEvent& e) {
  if (e.refused || short_write(e)) return true;
  const bool asked_for_missing = e.error == ENOENT && (e.action == FileAction::Open || e.action == FileAction::Delete);
  return e.error != 0 && !asked_for_missing;
}

}  // namespace

std::string FailureReport::failure_text(const FileEvent& e) {
  if (!worth_telling(e)) return "";
  const std::string head = std::string("cannot ") + file_action_verb(e.action) + " " + e.name + ": ";
  if (e.refused) return head + "not a file name of the disk";
  if (short_write(e))
    return head + "only " + std::to_string(e.count) + " of " + std::to_string(e.requested) + " bytes written";
  return head + std::strerror(e.error);
}

void FailureReport::file(const FileEvent& event) {
  if (worth_telling(event)) hold(failure_text(event));
}

void FailureReport::line_failed(const char* what, int error) {
  hold(std::string("cannot ") + what + " the serial line: " + std::strerror(error));
}

void FailureReport::hold(const std::string& what) {
  const bool running = ObserverHub::running_command();
  const std::string where = running ? describe_command(ObserverHub::current_offset(), map_) + ": " : "";
  // A command failing without end (a loop of failed writes) holds a bounded number.
  constexpr size_t kMostHeld = 16;
  if (held_.size() < kMostHeld) held_.push_back(where + what);
  // Told at the next command: the hub's hook is taken until then.
  if (held_.size() == 1) ObserverHub::instance().refresh();
}

void FailureReport::tell_held() {
  if (held_.empty()) return;
  for (const std::string& line : held_) sink_(line);
  held_.clear();
  ObserverHub::instance().refresh();
}
