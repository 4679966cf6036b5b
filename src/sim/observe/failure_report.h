#pragma once
// Failed disk and line operations of a command, told to the person at the PC:
// one line on stderr and on the front end's status line, such as
//   dcterm: 179 STOREDATA (stock.dcm:42): cannot write DATA: Read-only file system
// The program sees only what the runtime tells it; this is for its writer.
// Asking for a file that is not there (IF FILE, a FIND, a DELETE) is part of
// many programs and is left to the trace.
//
// A message is told when the command is over (the next command, a wait or
// the end of the run), never from inside the failed operation: a write that
// fell short is cut back by its command right after, and nothing should
// stand between the two.
#include <functional>
#include <string>
#include <vector>

#include "sim/observe/run_observer.h"
#include "sim/observe/source_map.h"

class FailureReport : public RunObserver {
 public:
  using Sink = std::function<void(const std::string& line)>;
  FailureReport(const SourceMap& map, Sink sink) : map_(map), sink_(std::move(sink)) {}

  void file(const FileEvent& event) override;
  void line_failed(const char* what, int error) override;
  void before_command(uint32_t) override { tell_held(); }
  bool wants_commands() const override { return !held_.empty(); }
  void waiting() override { tell_held(); }
  void run_ending(uint8_t) override { tell_held(); }

  // The message for a file event, or "" when it is no failure worth telling.
  static std::string failure_text(const FileEvent& event);

 private:
  void hold(const std::string& what);
  void tell_held();
  const SourceMap& map_;
  Sink sink_;
  std::vector<std::string> held_;
};
