/*
 * Passes events of the terminal and the interpreter on to the observers, in list order. attach
 * hooks the hub into both: it becomes the terminal's event receiver, and a free function forwards
 * commands to the single instance. before_command also records where the program stands, for
 * observers to ask about while they handle an event.
 */
#include "sim/observe/run_observer.h"

#include <algorithm>

#include "core/interpreter.h"
#include "platform/terminal.h"

namespace {
void hub_before_command(uint32_t offset) { ObserverHub::instance().before_command(offset); }
}  // namespace

ObserverHub& ObserverHub::instance() {
  static ObserverHub hub;
  return hub;
}

void ObserverHub::attach(Terminal& terminal) {
  terminal.events = this;
  command_observer = hub_before_command;
}

// Must not be called from within a notification: the loops below iterate over observers_, and
// erasing would invalidate their iterators. An observer that is not on the list changes nothing.
void ObserverHub::remove(RunObserver* observer) {
  observers_.erase(std::remove(observers_.begin(), observers_.end(), observer), observers_.end());
}

void ObserverHub::before_command(uint32_t offset) {
  // Set before the loop, so an observer that asks the hub meanwhile learns of this command, not
  // the previous one.
  current_ = offset;
  started_ = true;
  ++count_;
  for (RunObserver* o : observers_) o->before_command(offset);
}

void ObserverHub::file(const FileEvent& event) {
  for (RunObserver* o : observers_) o->file(event);
}

void ObserverHub::key_taken(uint8_t key) {
  for (RunObserver* o : observers_) o->key_taken(key);
}

void ObserverHub::scan_taken(const char* code, uint8_t symbology) {
  for (RunObserver* o : observers_) o->scan_taken(code, symbology);
}

void ObserverHub::line_failed(const char* what, int error) {
  for (RunObserver* o : observers_) o->line_failed(what, error);
}

void ObserverHub::waiting() {
  for (RunObserver* o : observers_) o->waiting();
}

void ObserverHub::run_ending(uint8_t code) {
  for (RunObserver* o : observers_) o->run_ending(code);
}
