// The debug adapter's message reader on any bytes: what it hands out is the
// same whether the bytes come at once or in pieces of any size (as a socket
// may split them), and every body is within the limit.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "sim/dap/message_reader.h"

namespace {

std::vector<std::string> drain(MessageReader& reader) {
  std::vector<std::string> items;
  while (auto item = reader.next()) {
    if (item->ok && item->body.size() > MessageReader::kMaxBodyBytes) std::abort();
    if (item->ok) (void)nlohmann::json::parse(item->body, nullptr, false);
    items.push_back((item->ok ? "body " : "error ") + (item->ok ? item->body : item->error));
  }
  return items;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  // The first byte sets the size of the pieces.
  const size_t piece = 1 + data[0] % 64;
  const char* bytes = reinterpret_cast<const char*>(data + 1);
  const size_t count = size - 1;

  MessageReader whole;
  whole.feed(bytes, count);
  const std::vector<std::string> at_once = drain(whole);

  MessageReader split;
  std::vector<std::string> in_pieces;
  for (size_t at = 0; at < count; at += piece) {
    split.feed(bytes + at, std::min(piece, count - at));
    for (std::string& item : drain(split)) in_pieces.push_back(std::move(item));
  }
  if (at_once != in_pieces) std::abort();
  return 0;
}
