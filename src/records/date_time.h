#pragma once
// The terminal's date and time, as numbers and as the texts of date and time fields.
#include <cstdint>

#include "core/text.h"

void get_date(uint16_t& year, uint16_t& month, uint16_t& day);
void get_time(uint16_t& hour, uint16_t& minute, uint16_t& second);
// The current date in the layout chosen by a date field's format flags.
void format_date(TextBuffer out, uint8_t flags);
// The current time in the layout chosen by a time field's format flags.
void format_time(TextBuffer out, uint8_t flags);
