#pragma once
// What a command changed in the state the program sees: field values, table
// definitions, record lines, ResultCode, InputFlags and BarcodeType. A copy
// taken before the command is compared with the state after it.
#include <string>
#include <vector>

#include "sim/observe/runtime_view.h"

class StateSnapshot {
 public:
  // Copies the runtime's state as it is now.
  void take();
  // The changes from this copy to the state now, in the trace's words:
  //   1.2 = "6."   table 1 = 3 fields, 21 bytes   record 1 = "..."   ResultCode = 13
  void changes_since(std::vector<std::string>& out) const;

 private:
  runtime_view::Registers registers_;
  RecordTable tables_[kTableCount] = {};
};
