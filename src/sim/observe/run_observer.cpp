#include "sim/observe/run_observer.h"

#include <algorithm>

#include "core/interpreter.h"
#include "platform/terminal.h"
#include "sim/observe/stop_requests.h"

// Taken from signal handlers.
static_assert(std::atomic<CommandObserver>::is_always_lock_free);

namespace {
// Constant-initialised: the hook reaches it without a guard.
constinit ObserverHub the_hub;

void hub_before_command(uint32_t offset) { the_hub.before_command(offset); }
// Put in place by a stop request: the hub asks its observers again, since
// the run limits want commands from now on.
void hub_after_stop_request(uint32_t offset) {
  the_hub.refresh();
  the_hub.before_command(offset);
}
}  // namespace

ObserverHub& ObserverHub::instance() { return the_hub; }

void ObserverHub::attach(Terminal& terminal) {
  terminal.events = this;
  refresh();
}

void ObserverHub::add(RunObserver* observer) {
  observers_.push_back(observer);
  refresh();
}

void ObserverHub::remove(RunObserver* observer) {
  observers_.erase(std::remove(observers_.begin(), observers_.end(), observer), observers_.end());
  refresh();
}

void ObserverHub::clear() {
  observers_.clear();
  refresh();
}

void ObserverHub::refresh() {
  if (telling_) {
    stale_ = true;
    return;
  }
  stale_ = false;
  const bool stop_seen = stop_asked();
  commanded_.clear();
  for (RunObserver* o : observers_)
    if (o->wants_commands()) commanded_.push_back(o);
  command_observer = commanded_.empty() ? nullptr : hub_before_command;
  // A stop request that came while the list was made, and whose hook this
  // overwrote: the handler notes the request before it takes the hook, this
  // reads it after.
  if (!stop_seen && stop_asked()) command_observer = hub_after_stop_request;
}

void ObserverHub::take_hook_for_signal() {
  // A debugger's own stand-in stays: it hands over to the hub itself.
  CommandObserver expected = nullptr;
  if (command_observer.compare_exchange_strong(expected, hub_after_stop_request)) return;
  expected = hub_before_command;
  command_observer.compare_exchange_strong(expected, hub_after_stop_request);
}

void ObserverHub::before_command(uint32_t offset) {
  // An observer may stop wanting commands while told (refresh): the list
  // changes once all are told, also when one leaves by an exception.
  struct Telling {
    ObserverHub& hub;
    explicit Telling(ObserverHub& h) : hub(h) { hub.telling_ = true; }
    ~Telling() {
      hub.telling_ = false;
      if (hub.stale_) hub.refresh();
    }
  } telling(*this);
  for (RunObserver* o : commanded_) o->before_command(offset);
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
