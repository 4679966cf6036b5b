// The web front end's message reader on any bytes: what it lets through is
// what the terminal can take (a key code a page may press, a host key the
// key map names, a code the scanner holds, a clock change within its length).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/terminal.h"
#include "sim/web/web_message.h"
#include "sim/window/key_map.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string error;
  const std::string text(reinterpret_cast<const char*>(data), size);
  const std::optional<WebMessage> message = read_web_message(text, error);
  if (!message) {
    if (error.empty()) std::abort();
    return 0;
  }
  if (size > kMaxWebMessage) std::abort();
  switch (message->kind) {
    case WebMessage::Kind::HostKey:
      if (!is_host_key_name(message->text)) std::abort();
      break;
    case WebMessage::Kind::Scan:
      if (message->text.empty() || message->text.size() >= Scan::kCapacity ||
          message->text.find('\0') != std::string::npos)
        std::abort();
      break;
    case WebMessage::Kind::Clock:
      if (message->text.empty() || message->text.size() > kMaxClockChange) std::abort();
      break;
    case WebMessage::Kind::Press:
    case WebMessage::Kind::Take:
    case WebMessage::Kind::SwitchOff: break;
  }
  return 0;
}
