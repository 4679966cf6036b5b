// Placeholder until the date and time routines are built.
#include "records/date_time.h"

void get_date(uint16_t& year, uint16_t& month, uint16_t& day) { year = month = day = 0; }
void get_time(uint16_t& hour, uint16_t& minute, uint16_t& second) { hour = minute = second = 0; }
void format_date(TextBuffer out, uint8_t) { text_copy(out, ""); }
void format_time(TextBuffer out, uint8_t) { text_copy(out, ""); }
