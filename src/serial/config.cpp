// CONFIG: the macro program's changes to the runtime settings. Each sub-code
// takes the argument text its own way; the text is skipped for every code.
#include <cstring>

#include "core/handlers.h"
#include "core/operands.h"
#include "core/program_area.h"
#include "core/startup.h"
#include "decimal/integer_text.h"
#include "serial/line_config.h"

namespace {

int16_t low_16_bits(const char* text) { return static_cast<int16_t>(text_to_long(text) & 0xFFFF); }

// A yes is a first character of "1yYjJtTwW" (1, yes, ja, true, wahr), or "On"
// in any case of its two letters; every other text, the empty one included, is a no.
bool is_yes(const char* text) {
  if (text[0] != 0 && std::strchr("1yYjJtTwW", text[0]) != nullptr) return true;
  return text[0] != 0 && std::strchr("oO", text[0]) != nullptr && text[1] != 0 &&
         std::strchr("nN", text[1]) != nullptr && text[2] == 0;
}

void set_baud_rate(const char* text) {
  Settings.BaudRate = text_to_long(text);
  Settings.BaudRateSet = 1;
  serial_configure(8, 1, 'N', Settings.BaudRate);
}

void set_protocol(const char* text) {
  const int16_t mode = low_16_bits(text);
  Settings.UseChecksum = mode == 1 ? 1 : 0;
  Settings.ProtocolMode = mode;
}

void set_option3(const char* text) {
  Settings.Option3Value = low_16_bits(text);
  Settings.Option3Set = 1;
}

void set_alpha_keyboard(const char* text) { Settings.AlphaKeyboard = is_yes(text) ? 1 : 0; }

void set_switch(const char* text) { set_firmware_switch(low_16_bits(text)); }

// The first 8 characters, NULs behind a shorter text; the ninth byte stays NUL.
void set_status_text(const char* text) {
  constexpr size_t kStatusLength = sizeof Settings.StatusText - 1;
  size_t n = 0;
  while (n < kStatusLength && text[n] != 0) ++n;
  std::memset(Settings.StatusText, 0, sizeof Settings.StatusText);
  std::memcpy(Settings.StatusText, text, n);
}

struct ConfigAction {
  uint8_t code;
  void (*apply)(const char* text);
};
constexpr ConfigAction kConfigActions[] = {
    {1, set_baud_rate},       // BaudRate, BaudRateSet, and the line at once
    {2, set_protocol},        // UseChecksum and ProtocolMode together
    {3, set_option3},         // Option3Value, Option3Set
    {4, set_alpha_keyboard},  // AlphaKeyboard from a yes or a no
    {5, set_switch},          // firmware setting 0
    {6, set_status_text},     // StatusText
};

}  // namespace

void handle_config() {
  mark_settings_change();
  const uint8_t code = read_byte();
  const char* text = read_literal();
  for (const ConfigAction& action : kConfigActions) {
    if (action.code == code) action.apply(text);
  }
}
