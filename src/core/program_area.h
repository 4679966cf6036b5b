#pragma once
// The fixed blocks of the runtime's data: the program area, which holds the
// macro program and is marked in the stored executable by its signature, and
// the settings block that follows it. Both are one initialised object, so the
// executable holds them byte for byte and a tool can write a program into it.
#include <cstddef>
#include <cstdint>

#include "core/opcodes.h"
#include "platform/change_marks.h"

constexpr size_t kProgramCapacity = 4096;
using command_layout::kEndOpcode;

// Runtime settings, little-endian, in stored order; CONFIG changes them.
struct __attribute__((packed)) SettingsBlock {
  int32_t BaudRate;        // baud rate of SEND and RECEIVE
  uint16_t BaudRateSet;    // 1 once CONFIG set a rate: kept after transfers and at shutdown
  uint16_t UseChecksum;    // SEND appends the checksum trailer
  int16_t ProtocolMode;    // 2: SEND decodes backslash escapes
  int16_t Option3Value;    // value of CONFIG sub-code 3
  uint16_t Option3Set;     // 1 once CONFIG sub-code 3 ran
  uint16_t AlphaKeyboard;  // INPUT switches the keypad's alphanumeric mode on
  int16_t FirmwareSwitch;  // last value given for firmware setting 0
  char StatusText[9];      // status text, 8 characters and a NUL
};
static_assert(sizeof(SettingsBlock) == 27);

struct __attribute__((packed)) RuntimeImage {
  uint8_t signature[8];
  uint8_t capacity[2];
  uint8_t program[kProgramCapacity];  // the macro program, program offset 0 first
  uint8_t reserved[2];
  SettingsBlock settings;
};
static_assert(offsetof(RuntimeImage, program) == 10);
static_assert(offsetof(RuntimeImage, settings) == 4108);

extern RuntimeImage ProgramImage;
// The settings of this run; whoever changes them marks them first.
inline SettingsBlock& Settings = ProgramImage.settings;
inline void mark_settings_change() { mark_change(&ProgramImage.settings, sizeof(SettingsBlock)); }

// Puts the block back as the executable stores it: the empty program and the
// default settings (for tests; a run starts from the stored block).
void reset_program_image();
