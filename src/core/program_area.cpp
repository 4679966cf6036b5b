#include "core/program_area.h"

#include <cstring>

namespace {
// BaudRate, BaudRateSet, UseChecksum, ProtocolMode, Option3Value, Option3Set,
// AlphaKeyboard, FirmwareSwitch, StatusText
constexpr SettingsBlock kDefaultSettings = {9600, 0, 1, 1, 0, 0, 1, 2, "11220002"};
}  // namespace

// The signature 12 34 56 78 87 65 43 21 marks the block in the stored
// executable; it appears nowhere else in the runtime, so a tool finds exactly
// one. "used" keeps the block whole even where nothing refers to a member.
__attribute__((used)) RuntimeImage ProgramImage = {
    {0x12, 0x34, 0x56, 0x78, 0x87, 0x65, 0x43, 0x21},
    {0x00, 0x10},  // capacity 4096, little-endian
    {kEndOpcode},  // the empty program: a lone END
    {0, 0},
    kDefaultSettings,
};

namespace {
uint8_t saved_head[10];  // signature and capacity as found at the first reset
bool head_saved = false;
}  // namespace

void reset_program_image() {
  mark_settings_change();
  if (!head_saved) {
    std::memcpy(saved_head, &ProgramImage, sizeof saved_head);
    head_saved = true;
  }
  std::memcpy(&ProgramImage, saved_head, sizeof saved_head);
  std::memset(ProgramImage.program, 0, sizeof ProgramImage.program);
  ProgramImage.program[0] = kEndOpcode;
  ProgramImage.reserved[0] = ProgramImage.reserved[1] = 0;
  ProgramImage.settings = kDefaultSettings;
}
