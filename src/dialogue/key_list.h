#pragma once
// The key lists of INPUT and INKEY: KeyNumbers one a byte, ended by 0.
#include <cstdint>

// The first KeyNumber of the list whose key code is key, or 0 when none is.
// Numbers above 11 name no key and never match.
uint8_t listed_key_number(const char* keys, uint8_t key);
