// Key map files on arbitrary text: bindings over the defaults, with the
// legend built from what was bound.
#include <cstdint>
#include <string>
#include <vector>

#include "sim/window/window.h"
#include "sim/window/key_map.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  KeyMap keys;
  std::string error;
  std::vector<std::string> warnings;
  keys.load(std::string(reinterpret_cast<const char*>(data), size), error, &warnings);
  key_legend(keys);
  for (const char* host_key : {"Enter", "F5", "a", "M-x", "C-q", "Esc"}) keys.action_of(host_key);
  return 0;
}
