// SEND and RECEIVE: a file's bytes to the host with the checksum trailer, and
// a host's bytes into a file. There is no handshake: the trailer is all the
// receiver has to know that it got everything.
#include "serial/transfer.h"

#include <cstring>

#include "core/handlers.h"
#include "core/operands.h"
#include "core/program_area.h"
#include "core/screen.h"
#include "core/state.h"
#include "core/text.h"
#include "decimal/integer_text.h"
#include "platform/dos.h"
#include "platform/firmware.h"
#include "serial/line_config.h"

namespace {

constexpr uint8_t kStx = 0x02;
constexpr uint8_t kFirstCounted = 32;  // control characters are sent but not counted
constexpr int32_t kPieceLimit = 254;   // a line goes out in pieces of at most 254 bytes
constexpr int32_t kIdleBaudRate = 38400;
constexpr uint16_t kTransferPause = 1000;
constexpr int16_t kEscapeProtocol = 2;

// The file is read in blocks and cut into lines here (PieceCutter): one
// system call per block, not per line. What goes on the line is gathered
// in a block of its own and handed over in one call.
uint8_t SendBlock[4096];
uint8_t LineBlock[sizeof SendBlock];
// Received content is written in blocks: a write per byte would cost a system
// call each. A failed block ends the reception as a failed byte would.
uint8_t FileBlock[16384];
constexpr int32_t kFileBlockSize = static_cast<int32_t>(sizeof FileBlock);
// Room for 255 characters; a longer checksum text fails the reception.
char ChecksumText[256];

// Backslash escapes of ProtocolMode 2: up to three decimal digits stand for
// one byte; the state carries on from one line to the next.
struct EscapeDecoder {
  bool active = false;
  uint8_t digits = 0;
  uint16_t value = 0;

  // True when byte is (or has become) a byte to send.
  bool decode(uint8_t& byte) {
    if (!active) {
      if (byte != '\\') return true;
      active = true;
      digits = 0;
      value = 0;
      return false;
    }
    if (byte >= '0' && byte <= '9') {
      value = static_cast<uint16_t>(value * 10 + (byte - '0'));
      if (++digits < 3) return false;
    } else if (byte == '\\') {
      active = false;
      return true;  // two backslashes send one; digits read so far are dropped
    }
    // Three digits, or an early end by a character that is itself not sent.
    active = false;
    byte = static_cast<uint8_t>(value & 0xFF);
    return true;
  }
};

// Cuts the file as a line read with a limit of 255 bytes would: pieces of at
// most 254 bytes, each ending at a line feed. A byte 0x00 ends what is sent
// of its piece.
struct PieceCutter {
  int32_t length = 0;
  bool after_zero = false;

  // A block without a NUL, outside a piece a NUL cut off: every byte is
  // sent, and the piece length moves on as take would move it.
  bool take_whole(const uint8_t* bytes, int32_t count) {
    if (after_zero || std::memchr(bytes, 0, static_cast<size_t>(count)) != nullptr) return false;
    int32_t since = count;
    for (int32_t i = count; i > 0; --i) {
      if (bytes[i - 1] == '\n') {
        since = count - i;
        length = 0;
        break;
      }
    }
    length = (length + since) % kPieceLimit;
    return true;
  }

  // True when byte is sent.
  bool take(uint8_t byte) {
    after_zero = after_zero || byte == 0;
    const bool sent = !after_zero;
    if (byte == '\n' || ++length == kPieceLimit) {
      length = 0;
      after_zero = false;
    }
    return sent;
  }
};

// What a byte adds to the checksum: control bytes count for nothing.
uint32_t counted_value(uint8_t byte) { return byte >= kFirstCounted ? byte : 0u; }

uint32_t counted_sum(const uint8_t* bytes, int32_t count) {
  uint32_t sum = 0;
  for (int32_t i = 0; i < count; ++i) sum += counted_value(bytes[i]);
  return sum;
}

void configure_for_transfer() { serial_configure(8, 1, 'N', Settings.BaudRate); }

void finish_transfer() {
  busy_delay(kTransferPause);
  if (Settings.BaudRateSet == 0) serial_configure(8, 1, 'N', kIdleBaudRate);
}

void send_text(const char* text) {
  for (const char* p = text; *p != 0; ++p) fw_serial_put(static_cast<uint8_t>(*p));
}

void send_trailer(uint32_t sum) {
  IntegerText digits;
  long_to_text(static_cast<int32_t>(sum), digits);
  fw_serial_put(kStx);
  send_text(digits);
  fw_serial_put(kStx);
}

// The file's bytes onto the line; returns the sum of those counted. A read
// error ends the file as its end would.
uint32_t send_content(int32_t file, bool escapes, bool counted) {
  uint32_t sum = 0;
  PieceCutter pieces;
  EscapeDecoder escape;
  for (int32_t n; (n = dos_read(file, SendBlock, sizeof SendBlock)) > 0;) {
    if (!escapes && pieces.take_whole(SendBlock, n)) {
      if (counted) sum += counted_sum(SendBlock, n);
      fw_serial_put_block(SendBlock, static_cast<size_t>(n));
      continue;
    }
    size_t out = 0;
    for (int32_t i = 0; i < n; ++i) {
      uint8_t byte = SendBlock[i];
      if (!pieces.take(byte) || (escapes && !escape.decode(byte))) continue;
      LineBlock[out++] = byte;
      if (counted) sum += counted_value(byte);
    }
    fw_serial_put_block(LineBlock, out);
  }
  return sum;
}

bool write_file_block(int32_t file, int32_t length) {
  return length == 0 || dos_write(file, FileBlock, length) == length;
}

// F4 ends a reception, and so does the raw 0x84 of a keyboard whose F4 is
// labelled ESC: the key is read directly, without wait_key's mapping.
bool operator_abandons() {
  if (!dos_key_available()) return false;
  const uint8_t key = dos_read_key();
  return key == KEY_F4 || key == KEY_F4_RAW;
}

bool checksum_matches(uint32_t sum) {
  IntegerText expected;
  long_to_text(static_cast<int32_t>(sum), expected);
  return text_equal(ChecksumText, expected);
}

// The state of a reception between the pieces it arrives in.
struct Reception {
  uint32_t sum = 0;
  int32_t block_length = 0;
  bool in_trailer = false;
  bool overlong = false;
  size_t length = 0;
};

enum class Step : uint8_t { More, Matched, Failed };

// A received byte outside a run of content: the line's NUL, an STX, or a
// byte of the checksum text between the two STXs.
Step take_byte(Reception& r, int32_t file, uint8_t byte) {
  if (byte == 0) return Step::More;  // the line's "nothing"
  if (byte == kStx) {
    if (!r.in_trailer) {
      r.in_trailer = true;
      return Step::More;
    }
    ChecksumText[r.length] = 0;
    const bool ok = !r.overlong && checksum_matches(r.sum) && write_file_block(file, r.block_length);
    return ok ? Step::Matched : Step::Failed;
  }
  if (r.length + 1 < sizeof ChecksumText) ChecksumText[r.length++] = static_cast<char>(byte);
  else r.overlong = true;
  return Step::More;
}

// Content bytes before the next NUL or STX, from at most count bytes.
size_t content_run(const uint8_t* bytes, size_t count) {
  const void* nul = std::memchr(bytes, 0, count);
  if (nul != nullptr) count = static_cast<size_t>(static_cast<const uint8_t*>(nul) - bytes);
  const void* stx = std::memchr(bytes, kStx, count);
  return stx != nullptr ? static_cast<size_t>(static_cast<const uint8_t*>(stx) - bytes) : count;
}

// A run of content bytes into the file block, copied and summed a stretch at
// a time; returns how many were taken, all of them unless a block write
// failed (the byte that filled the block counts, as it did byte by byte).
size_t take_run(Reception& r, int32_t file, const uint8_t* bytes, size_t count, Step& step) {
  size_t taken = 0;
  while (taken < count) {
    const size_t room = static_cast<size_t>(kFileBlockSize - r.block_length);
    const size_t n = count - taken < room ? count - taken : room;
    std::memcpy(FileBlock + r.block_length, bytes + taken, n);
    r.sum += counted_sum(bytes + taken, static_cast<int32_t>(n));
    r.block_length += static_cast<int32_t>(n);
    taken += n;
    if (r.block_length < kFileBlockSize) continue;
    if (!write_file_block(file, r.block_length)) {
      step = Step::Failed;
      return taken;
    }
    r.block_length = 0;
  }
  return taken;
}

// The receive loop: content into the file, then the trailer into the checksum
// text. The bytes come in the pieces the line has waiting, and the keyboard
// is looked at once a piece (or once a wait, when none came); bytes after the
// trailer stay on the line. Content between the line's NULs and STXs goes in
// runs; those bytes and the trailer go byte by byte. 1 when the checksum matched.
int receive_content(int32_t file) {
  Reception reception;
  for (;;) {
    if (operator_abandons()) return 0;
    const uint8_t* bytes = nullptr;
    const size_t count = fw_serial_peek_block(&bytes);
    for (size_t i = 0; i < count;) {
      Step step = Step::More;
      if (const size_t run = reception.in_trailer ? 0 : content_run(bytes + i, count - i); run > 0) {
        i += take_run(reception, file, bytes + i, run, step);
      } else {
        step = take_byte(reception, file, bytes[i++]);
      }
      if (step == Step::More) continue;
      fw_serial_take_block(i);
      return step == Step::Matched ? 1 : 0;
    }
    fw_serial_take_block(count);
  }
}

}  // namespace

void busy_delay(uint16_t passes) { fw_delay(passes); }

void send_file(const char* name) {
  const int32_t file = dos_open(name[0] != 0 ? name : "DATA", DosOpen::Read);
  if (file == kDosNoFile) return;
  const bool counted = Settings.UseChecksum == 1;
  configure_for_transfer();
  const uint32_t sum = send_content(file, Settings.ProtocolMode == kEscapeProtocol, counted);
  dos_close(file);
  if (counted) send_trailer(sum);
  finish_transfer();
}

// The content goes into a new file beside the target, which replaces the
// target in one rename only when the checksum matched; otherwise the new file
// is discarded by its handle, never by name.
int receive_file(const char* name) {
  int result = 0;
  fw_port_control(1);
  const int32_t file = dos_create_beside(name);
  if (file != kDosNoFile) {
    configure_for_transfer();
    result = receive_content(file);
    if (result == 1) result = dos_replace(file, name);
    else dos_discard_new(file);
  }
  fw_port_control(0);
  finish_transfer();
  return result;
}

void handle_send() { send_file(read_literal()); }

void handle_receive() { ResultCode = receive_file(read_literal()) == 1 ? 0 : 255; }
