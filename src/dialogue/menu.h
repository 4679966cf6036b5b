#pragma once
// The menu behind MENU: items drawn one a row, an inverted highlight moved
// by the arrow keys and the digits, the choice confirmed with KEY_ENTER.
#include <cstdint>

constexpr int kMenuCapacity = 8;         // items the menu's item table holds
constexpr uint8_t MENU_ALLOW_F4 = 1;     // first byte of an options text that lets KEY_F4 leave
constexpr uint8_t MENU_LEFT_WITH_F4 = 1;  // the result when it did

// items: texts one after another, ended by an empty text; only the first
// kMenuCapacity of them are shown and can be chosen, and each is shown as
// far as ScratchText holds it. default_item counts from 1; a default outside
// the items highlights none but makes item 1 current. Returns '1' to '8' for
// the chosen item, or MENU_LEFT_WITH_F4.
uint8_t menu_select(uint16_t column, uint16_t row, uint8_t default_item, const char* items,
                    const char* options);
