// The firmware operations over the simulated terminal, each logged with the
// bytes it is passed.
#include "platform/firmware.h"

#include <cstring>

#include "platform/terminal.h"

void fw_terminal_mode(uint8_t mode) { terminal().log("fw_terminal_mode", {mode}); }

// selector goes to the log and nowhere else; the display stores the glyph by code. b must point to
// at least seven readable bytes, since the log entry reads them one by one.
void fw_define_glyph(uint8_t selector, uint8_t code, const uint8_t b[7]) {
  Terminal& t = terminal();
  t.log("fw_define_glyph", {selector, code, b[0], b[1], b[2], b[3], b[4], b[5], b[6]});
  t.display.define_glyph(code, b);
}

void fw_clear_screen() {
  Terminal& t = terminal();
  t.log("fw_clear_screen", {});
  t.display.clear();
}

void fw_display_option(uint8_t value) { terminal().log("fw_display_option", {value}); }

void fw_set_cursor(uint8_t column, uint8_t row) {
  Terminal& t = terminal();
  t.log("fw_set_cursor", {column, row});
  t.display.set_cursor(column, row);
}

void fw_cursor_visible(uint8_t on) {
  Terminal& t = terminal();
  t.log("fw_cursor_visible", {on});
  t.display.set_cursor_visible(on != 0);
}

// Not logged, because waits call it over and over and would flood the log.
void fw_idle() { terminal().wait_pass(); }

void fw_beep() {
  Terminal& t = terminal();
  t.log("fw_beep", {});
  t.beep();
}

void fw_serial_init(uint8_t configuration) {
  Terminal& t = terminal();
  t.log("fw_serial_init", {configuration});
  t.serial_configuration = configuration;
  t.serial_configured = true;
  t.serial().configure(configuration);
}

// Only polls that deliver a byte are logged: the receive loop polls without end.
uint8_t fw_serial_get() {
  Terminal& t = terminal();
  uint8_t byte = 0;
  // An empty line costs one wait pass and yields 0. A received zero byte also returns 0, so the
  // caller can't tell them apart, but that byte is logged and counted.
  if (!t.serial().get_buffered(byte)) {
    t.serial_wait_pass();
    return 0;
  }
  t.log("fw_serial_get", {byte});
  ++t.line_bytes_received;
  return byte;
}

void fw_serial_put(uint8_t byte) {
  Terminal& t = terminal();
  t.log("fw_serial_put", {byte});
  ++t.line_bytes_sent;
  t.serial().put_buffered(byte);
}

void fw_serial_put_block(const uint8_t* bytes, size_t count) {
  Terminal& t = terminal();
  // Logged under the single-byte name, so a block of three bytes reads like three fw_serial_put
  // calls. The check spares the loop over the block when no log is kept.
  if (t.logging())
    for (size_t i = 0; i < count; ++i) t.log("fw_serial_put", {bytes[i]});
  t.line_bytes_sent += count;
  t.serial().put_block(bytes, count);
}

size_t fw_serial_peek_block(const uint8_t** bytes) {
  Terminal& t = terminal();
  // When this yields 0, *bytes is left as it was, so the caller must test the count first. Nothing
  // is logged or counted until fw_serial_take_block.
  const size_t count = t.serial().peek_block(bytes);
  if (count == 0) t.serial_wait_pass();
  return count;
}

// count must not exceed what fw_serial_peek_block returned: the counter adds it as given, while
// the line takes no more than it has lent.
void fw_serial_take_block(size_t count) {
  Terminal& t = terminal();
  if (t.logging()) {
    const uint8_t* bytes = nullptr;
    // Peeking again lends the same untaken bytes. They must be logged before take_block, which
    // moves past them.
    const size_t lent = t.serial().peek_block(&bytes);
    for (size_t i = 0; i < count && i < lent; ++i) t.log("fw_serial_get", {bytes[i]});
  }
  t.line_bytes_received += count;
  t.serial().take_block(count);
}

// Logged with the passes high byte first; the terminal's counting loop
// becomes a drain of the line, so a recorded line never sleeps.
void fw_delay(uint16_t passes) {
  Terminal& t = terminal();
  t.log("fw_delay", {static_cast<uint8_t>(passes >> 8), static_cast<uint8_t>(passes & 0xFF)});
  t.serial().flush();
}

void fw_setting(uint8_t setting, uint8_t value, uint8_t extra) {
  if (setting == 5)
    terminal().log("fw_setting", {setting, value, extra});
  else
    terminal().log("fw_setting", {setting, value});
}

void fw_port_control(uint8_t on) {
  Terminal& t = terminal();
  t.log("fw_port_control", {on});
  t.port_on = on != 0;
}

void fw_read_info_block(uint8_t block[kTerminalInfoSize]) {
  Terminal& t = terminal();
  t.log("fw_read_info_block", {});
  std::memset(block, 0, kTerminalInfoSize);
  static const char model[] = "DCTERM SIM";
  // The ten characters fill bytes 8 to 17 without their terminator; the bytes around them keep the
  // zeros from memset.
  std::memcpy(block + 8, model, sizeof model - 1);
  block[4] = t.identity.terminal_type;
  block[27] = t.identity.keyboard_variant;
}

// Only reads that deliver a code are logged: every pass of a scan wait polls.
uint8_t fw_scanner_read(char* buffer, size_t capacity, uint8_t* symbology) {
  Terminal& t = terminal();
  // Capacity 0 is refused here because capacity - 1 below would wrap to a huge size. With the
  // scanner off, queued scans stay queued.
  if (!t.scanner_on || t.scans.empty() || capacity == 0) return 1;
  const Scan& scan = t.scans.front();
  const size_t length = std::strlen(scan.code);
  // One byte is kept for the terminator: a 10-character code with capacity 4 gives n = 3 and the
  // zero at index 3. The rest of the code is lost, as the whole scan is popped.
  const size_t n = length < capacity - 1 ? length : capacity - 1;
  std::memcpy(buffer, scan.code, n);
  buffer[n] = 0;
  *symbology = scan.symbology;
  const uint8_t code = scan.symbology;
  t.log("fw_scanner_read", {code});
  if (t.events != nullptr) t.events->scan_taken(scan.code, code);
  // Popped last, because scan refers to the queue's front entry and the observer is handed its
  // text.
  t.scans.pop_front();
  return 0;
}

void fw_scanner_enable(uint8_t on) {
  Terminal& t = terminal();
  t.log("fw_scanner_enable", {on});
  t.scanner_on = on != 0;
}
