#pragma once
// What a command changed in the state the program sees: field values, table
// definitions, record lines, ResultCode, InputFlags and BarcodeType. A copy
// kept from before the command is compared with the state after it; only
// the tables the runtime marked as written can differ.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "sim/observe/runtime_view.h"

class StateSnapshot {
 public:
  // Copies the runtime's state as it is now.
  void take();
  // The parts of a table that can be marked as written, a bit each.
  static constexpr int kFieldBit = 0;              // + the field's index
  static constexpr int kHeadBit = kFieldCount;     // field count and record length
  static constexpr int kRecordLineBit = kFieldCount + 1;
  using TableParts = uint32_t;
  // The parts of table number - 1 that the bytes from address on lie in, added to parts.
  static void mark(const void* address, size_t size, TableParts (&parts)[kTableCount]);
  // The changes from this copy to the state now, in the trace's words, of
  // the registers and of the parts of the tables given, appended to a
  // trace line that holds items items already (" -> " before the first,
  // "; " between); then keeps the state now. Returns the items added:
  //   1.2 = "6."   table 1 = 3 fields, 21 bytes   record 1 = "..."   ResultCode = 13
  size_t tell_and_keep(const TableParts (&parts)[kTableCount], std::string& line, size_t items);

 private:
  runtime_view::Registers registers_;
  RecordTable tables_[kTableCount] = {};
};
