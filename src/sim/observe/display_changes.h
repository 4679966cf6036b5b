#pragma once
// What a command changed on the display, in the trace's words: a copy of the
// cells kept from the end of the command before is compared with the cells
// now, row by row (fixed arrays: nothing is allocated unless a row changed).
#include <string>
#include <vector>

#include "platform/display.h"

class DisplayChanges {
 public:
  // Keeps the display as it is now.
  void keep(const Display& display);
  // The rows that changed since the copy kept, then keeps the display now:
  //   row 2 "Qty      5"   row 0 "Menu" highlight 0-15   row 3 ""   display cleared
  void tell_and_keep(const Display& display, std::vector<std::string>& out);

 private:
  using Row = Display::Cell[Display::kColumns];
  Row rows_[Display::kRows] = {};
};
