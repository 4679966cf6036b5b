#pragma once
// The terminal firmware operations the runtime uses. Arguments are those the
// firmware call is passed; results are only what the runtime relies on.
#include <cstddef>
#include <cstdint>

void fw_terminal_mode(uint8_t mode);                              // 1 start-up, 0 shutdown
void fw_define_glyph(uint8_t selector, uint8_t code, const uint8_t bitmap[7]);
void fw_clear_screen();
void fw_display_option(uint8_t value);                            // 0 start-up, 1 shutdown
void fw_set_cursor(uint8_t column, uint8_t row);
void fw_cursor_visible(uint8_t on);
void fw_idle();                                                   // one pass of every wait
void fw_beep();
void fw_serial_init(uint8_t configuration);
uint8_t fw_serial_get();                                          // a received byte, or 0
void fw_serial_put(uint8_t byte);
// The block forms of the two above, for transfers: bytes move in pieces, not
// one call each, and are logged byte by byte as the byte calls log them.
// fw_serial_put_block sends count bytes in order. fw_serial_peek_block lends
// the received bytes that are waiting (valid until the next serial call),
// making a wait pass when there are none (as fw_serial_get does) and
// returning 0; fw_serial_take_block takes the first count of them off the
// line, so that bytes the caller does not want stay there.
void fw_serial_put_block(const uint8_t* bytes, size_t count);
size_t fw_serial_peek_block(const uint8_t** bytes);
void fw_serial_take_block(size_t count);
// The pause after a transfer (passes of the terminal's delay loop): the
// serial line is drained, so its last bytes are gone before it is reconfigured.
void fw_delay(uint16_t passes);
void fw_setting(uint8_t setting, uint8_t value, uint8_t extra);   // extra for setting 5 only
void fw_port_control(uint8_t on);
constexpr size_t kTerminalInfoSize = 160;
void fw_read_info_block(uint8_t block[kTerminalInfoSize]);
// 0 when a barcode text was written into buffer (cut to capacity, terminated)
// and symbology holds its code; non-zero when nothing was read.
uint8_t fw_scanner_read(char* buffer, size_t capacity, uint8_t* symbology);
void fw_scanner_enable(uint8_t on);
