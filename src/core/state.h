#pragma once
// The registers shared by the commands. Each lives for the whole run.
#include <cstdint>

constexpr uint32_t kScratchSize = 40;

extern uint32_t pc;              // program offset of the next program byte to read
extern uint8_t ResultCode;       // outcome of INPUT, INKEY, MENU, LOOKUPV, FIND, RECEIVE
extern uint8_t InputFlags;       // 1 after an entry that is a valid EAN-13
extern uint8_t BarcodeType;      // symbology of the last scan, 0 after a poll without one
extern uint16_t DebugMode;       // 1 while the trace is on
extern uint16_t EscKeyboard;     // 1 when the terminal's F4 key is labelled ESC
extern char ScratchText[kScratchSize];  // shared composing buffer, at most 39 characters

// Puts every global of the runtime back to its start value (tests).
void reset_runtime_state();
