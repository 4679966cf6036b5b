#pragma once
// File transfer over the serial line. On the wire a transfer is the content
// bytes, then STX (0x02), the checksum in decimal and STX again; the checksum
// is the 32-bit sum of the content bytes of 32 and more.
#include <cstdint>

// Sends a file (the empty name stands for DATA); a file that cannot be opened
// sends nothing and leaves the line alone.
void send_file(const char* name);
// Receives into name: 1 when the trailer arrived and its checksum matched,
// else 0. The file is replaced only then; a failed or abandoned reception
// leaves it (or its absence) as it was.
int receive_file(const char* name);
// The pause after a transfer. The terminal counted loop passes; this port
// drains the serial line instead (fw_delay), so that the last bytes are gone
// before the line is reconfigured. Nothing sleeps on a recorded line.
void busy_delay(uint16_t passes);
