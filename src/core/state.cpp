#include "core/state.h"

#include <cstring>

#include "core/interpreter.h"
#include "core/program_area.h"
#include "records/tables.h"

uint32_t pc = 0;
uint8_t ResultCode = 0;
uint8_t InputFlags = 0;
uint8_t BarcodeType = 0;
uint16_t DebugMode = 0;
uint16_t EscKeyboard = 0;
char ScratchText[kScratchSize] = {};

void reset_runtime_state() {
  pc = 0;
  ResultCode = InputFlags = BarcodeType = 0;
  DebugMode = EscKeyboard = 0;
  std::memset(ScratchText, 0, sizeof ScratchText);
  CommandLimit = 0;
  command_observer = nullptr;
  CommandOffset = kNoCommand;
  reset_program_image();
  reset_record_tables();
}
