/*
 * Translates between key codes and names by scanning one small table in both directions, so an
 * entry added there reaches both lookups and the name list.
 */
#include "sim/key_names.h"

namespace {

struct KeyName {
  const char* name;
  uint8_t code;
};
constexpr KeyName kKeyNames[] = {
    {"ENTER", 0x0D}, {"CLR", 0x08}, {"F1", 0x86},   {"F2", 0x87},   {"F3", 0x88},  {"F4", 0x89},
    {"DEBUG", 0x8D}, {"DOWN", 0x10}, {"UP", 0x11}, {"NEXT", 0x12}, {"PREV", 0x13},
};

}  // namespace

std::optional<std::string> script_key_name(uint8_t code) {
  for (const KeyName& k : kKeyNames) {
    if (k.code == code) return std::string(k.name);
  }
  return std::nullopt;
}

std::vector<std::string> script_key_names() {
  std::vector<std::string> names;
  for (const KeyName& k : kKeyNames) names.emplace_back(k.name);
  return names;
}

// The match is exact and case-sensitive: "F4" gives 0x89, "f4" gives nothing.
std::optional<uint8_t> key_code_named(std::string_view name) {
  for (const KeyName& k : kKeyNames) {
    if (name == k.name) return k.code;
  }
  return std::nullopt;
}
