/*
 * Turns a page's text into a WebMessage through a row of checks: length, JSON object, protocol
 * version, type, then the fields of that type. The first check that fails sets error and ends the
 * reading, so the caller gets a complete message or nothing. Members that no check asks for are
 * ignored.
 */
#include "sim/web/web_message.h"

#include <nlohmann/json.hpp>

#include "platform/terminal.h"
#include "sim/key_names.h"
#include "sim/script/script.h"
#include "sim/window/key_map.h"

namespace {

using Json = nlohmann::json;

struct KindName {
  const char* name;
  WebMessage::Kind kind;
};
constexpr KindName kKinds[] = {
    {"press", WebMessage::Kind::Press}, {"host", WebMessage::Kind::HostKey}, {"scan", WebMessage::Kind::Scan},
    {"clock", WebMessage::Kind::Clock}, {"take", WebMessage::Kind::Take},    {"off", WebMessage::Kind::SwitchOff},
};

// A missing, non-string, empty or overlong member all come out as nothing, so callers have one
// error for these cases. The length is in bytes, not characters.
std::optional<std::string> text_field(const Json& message, const char* name, size_t longest) {
  const auto it = message.find(name);
  if (it == message.end() || !it->is_string()) return std::nullopt;
  const std::string& text = it->get_ref<const std::string&>();
  if (text.empty() || text.size() > longest) return std::nullopt;
  return text;
}

bool fail(std::string& error, std::string text) {
  error = std::move(text);
  return false;
}

bool read_press(const Json& message, WebMessage& out, std::string& error) {
  const std::optional<std::string> key = text_field(message, "key", 8);
  if (!key) return fail(error, "press needs a key");
  if (const std::optional<uint8_t> code = key_code_named(*key)) {
    out.code = *code;
    return true;
  }
  // Not a key name, so only one byte of printable ASCII will do: "A" gives 65, while "AB" and a
  // two-byte UTF-8 letter are refused. text_field() returns no empty text, so the first byte
  // exists.
  const unsigned char c = static_cast<unsigned char>((*key)[0]);
  if (key->size() != 1 || c < 0x20 || c >= 0x7F) return fail(error, "no terminal key '" + *key + "'");
  out.code = c;
  return true;
}

bool read_scan(const Json& message, WebMessage& out, std::string& error) {
  // \xHH spends four characters on one byte, so a code of full length fits even with every byte
  // escaped. Plain characters can decode to more bytes than that, hence the second length check
  // below.
  const std::optional<std::string> code = text_field(message, "code", 4 * (Scan::kCapacity - 1));
  if (!code || !decode_escapes(*code, out.text) || out.text.empty())
    return fail(error, "scan needs a code (\\xHH for any byte)");
  if (out.text.size() > Scan::kCapacity - 1 || out.text.find('\0') != std::string::npos)
    return fail(error, "a scanned code has 1 to " + std::to_string(Scan::kCapacity - 1) + " bytes, none of them 0");
  const auto symbology = message.find("symbology");
  // Without the member, symbology keeps its default of 0.
  if (symbology == message.end()) return true;
  if (!symbology->is_number_unsigned() || symbology->get<uint64_t>() > 255)
    return fail(error, "symbology must be a number from 0 to 255");
  // The range was checked on the 64-bit value; after the cast 256 would have passed as 0.
  out.symbology = static_cast<uint8_t>(symbology->get<uint64_t>());
  return true;
}

bool read_body(const Json& message, WebMessage& out, std::string& error) {
  switch (out.kind) {
    case WebMessage::Kind::Press: return read_press(message, out, error);
    case WebMessage::Kind::HostKey: {
      const std::optional<std::string> key = text_field(message, "key", 16);
      if (!key || !is_host_key_name(*key)) return fail(error, "host needs a key by its key map name");
      out.text = *key;
      return true;
    }
    case WebMessage::Kind::Scan: return read_scan(message, out, error);
    case WebMessage::Kind::Clock: {
      // Only presence and length are checked here. Whether the change is valid depends on the
      // terminal's clock, so the front end decides that on its own thread.
      const std::optional<std::string> change = text_field(message, "change", kMaxClockChange);
      if (!change) return fail(error, "clock needs a change of at most 40 characters");
      out.text = *change;
      return true;
    }
    case WebMessage::Kind::Take:
    case WebMessage::Kind::SwitchOff: return true;
  }
  return false;
}

}  // namespace

std::optional<WebMessage> read_web_message(std::string_view text, std::string& error) {
  if (text.size() > kMaxWebMessage) return error = "message longer than 1024 bytes", std::nullopt;
  // With exceptions turned off, broken JSON gives a discarded value, which is_object() refuses
  // just like an array or a bare number.
  const Json message = Json::parse(text.begin(), text.end(), nullptr, false);
  if (!message.is_object()) return error = "a message is a JSON object", std::nullopt;
  const auto version = message.find("v");
  if (version == message.end() || !version->is_number_unsigned() || version->get<uint64_t>() != kWebProtocolVersion)
    return error = "protocol version 1 expected", std::nullopt;
  const auto kind = message.find("t");
  WebMessage out;
  bool known = false;
  if (kind != message.end() && kind->is_string()) {
    for (const KindName& k : kKinds)
      if (kind->get_ref<const std::string&>() == k.name) out.kind = k.kind, known = true;
  }
  if (!known) return error = "unknown message type", std::nullopt;
  if (!read_body(message, out, error)) return std::nullopt;
  return out;
}
