#pragma once
// What a page sends over its WebSocket, read and checked before any of it
// reaches the terminal. Each message is one JSON object of protocol version
// 1, at most kMaxWebMessage bytes:
//   {"v":1,"t":"press","key":"ENTER"}   a key of the keypad: a terminal key name or one printable character
//   {"v":1,"t":"host","key":"F5"}       a key of the computer's keyboard, by the key map's name
//   {"v":1,"t":"scan","code":"4006381333931","symbology":18}   \xHH escapes as a scan line takes them
//   {"v":1,"t":"clock","change":"+1h"}  as the clock prompt takes it
//   {"v":1,"t":"take"}                  this page takes the keys
//   {"v":1,"t":"off"}                   switches the terminal off
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

constexpr int kWebProtocolVersion = 1;
constexpr size_t kMaxWebMessage = 1024;
constexpr size_t kMaxClockChange = 40;

struct WebMessage {
  enum class Kind : uint8_t { Press, HostKey, Scan, Clock, Take, SwitchOff };
  Kind kind = Kind::Press;
  uint8_t code = 0;       // Press: the terminal's key code
  uint8_t symbology = 0;  // Scan
  std::string text;       // HostKey: its name; Scan: the code's bytes; Clock: the change
  // Whether only the page that holds the keys may send it.
  bool needs_keys() const { return kind != Kind::Take; }
};

// The message, or nothing with error set to a line for the page.
std::optional<WebMessage> read_web_message(std::string_view text, std::string& error);
