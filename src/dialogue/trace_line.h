#pragma once
// The trace displays of the dialogue commands: a command word with numbers
// behind it, composed in ScratchText.
#include <cstdint>

#include "core/text.h"

void append_number(TextBuffer out, int32_t value);
// Clears the screen and shows the word, a blank and the result at the top
// left; the caller adds what else it shows and waits.
void show_result_line(const char* word, uint8_t result);
