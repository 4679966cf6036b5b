#pragma once
// The whole life of the process: prepare the terminal, check the firmware,
// load MACRO, run it, restore the terminal and end.
#include <cstdint>

[[noreturn]] void runtime_main();
bool check_firmware();
void load_macro();
void set_firmware_switch(int16_t value);

// Build settings: the firmware and terminal the runtime is made for.
extern const uint16_t ExpectedFirmwareId;
extern const uint8_t ExpectedTerminalType;
extern const char* const SupportContact[2];
