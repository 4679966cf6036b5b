/*
 * Compares key codes in list order; key 0 is refused even where a number's code is 0.
 */
#include "dialogue/key_list.h"

#include "core/screen.h"

uint8_t listed_key_number(const char* keys, uint8_t key) {
  for (const char* k = keys; *k != 0; ++k) {
    const uint8_t number = static_cast<uint8_t>(*k);
    if (key != 0 && key_code_of(number) == key) return number;
  }
  return 0;
}
