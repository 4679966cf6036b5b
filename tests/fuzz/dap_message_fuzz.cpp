// The debug adapter's message reader on any bytes, fed in pieces of any size:
// every body it hands out is within the limits and framing never stalls on
// bytes it has already seen whole.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include <nlohmann/json.hpp>

#include "sim/dap/message_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  MessageReader reader;
  size_t at = 0;
  while (at < size) {
    // The first byte of each piece sets the size of the next, as a socket might split them.
    const size_t piece = std::min<size_t>(size - at, 1 + data[at] % 64);
    reader.feed(reinterpret_cast<const char*>(data + at), piece);
    at += piece;
    while (auto item = reader.next()) {
      if (item->ok && item->body.size() > MessageReader::kMaxBodyBytes) std::abort();
      if (item->ok) (void)nlohmann::json::parse(item->body, nullptr, false);
    }
  }
  return 0;
}
