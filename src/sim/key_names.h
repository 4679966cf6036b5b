#pragma once
// The names of the terminal's special keys, as scripts, traces and recordings
// write them.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The name of a key code ("ENTER", "F4", ...), or nothing.
std::optional<std::string> script_key_name(uint8_t code);
// Every key name, in the order of the keypad's table.
std::vector<std::string> script_key_names();
// The code of a key name, or nothing.
std::optional<uint8_t> key_code_named(std::string_view name);
