#pragma once
// The last row of the display, where the menu and the line editor show the
// keys they take.
#include <cstdint>

constexpr uint16_t kHintRow = 7;
constexpr uint16_t kEditorHintColumns = 15;  // the editor blanks them; column 15 is never touched
constexpr uint16_t kMenuKeyHintColumn = 1;   // the menu's PREV, NEXT and ENTER, one cell each from here
constexpr uint16_t kF4HintColumn = 12;       // both show KEY_F4's label here, where it ends them
constexpr uint16_t kEditorEnterHintColumn = 2;
