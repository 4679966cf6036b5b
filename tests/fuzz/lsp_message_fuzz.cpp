// The language server on any input: a document of any text asked every
// request at positions from the input; the input read as CBOR, which makes
// any JSON value, as the params of every request and notification and as a
// message of its own; then the input as frames to the server's loop. Nothing
// may crash, and every answer must serialise.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "lsp/dispatcher.h"
#include "lsp/server.h"

namespace {

using lsp::Json;

constexpr const char* kNotifications[] = {
    "textDocument/didOpen", "textDocument/didChange", "textDocument/didClose", "exit", "initialized",
};

constexpr const char* kRequests[] = {
    "textDocument/hover",         "textDocument/definition", "textDocument/references",
    "textDocument/documentSymbol", "textDocument/completion", "textDocument/prepareRename",
    "textDocument/rename",        "textDocument/formatting",
};

void send(lsp::Dispatcher& server, const Json& message) {
  for (const Json& answer : server.handle(message)) (void)answer.dump(-1, ' ', false, Json::error_handler_t::replace);
}

void ask_everything(const std::string& text, const uint8_t* data, size_t size) {
  lsp::Dispatcher server;
  send(server, {{"jsonrpc", "2.0"}, {"id", 0}, {"method", "initialize"}, {"params", Json::object()}});
  send(server, {{"jsonrpc", "2.0"}, {"method", "textDocument/didOpen"},
                {"params", {{"textDocument", {{"uri", "f"}, {"version", 1}, {"text", text}}}}}});
  for (size_t i = 0; i + 1 < size && i < 64; i += 2) {
    const Json params = {{"textDocument", {{"uri", "f"}}},
                         {"position", {{"line", data[i] % 16}, {"character", data[i + 1] % 64}}},
                         {"newName", text.substr(0, data[i] % 8)},
                         {"context", {{"includeDeclaration", (data[i] & 1) != 0}}}};
    send(server, {{"jsonrpc", "2.0"}, {"id", 1}, {"method", kRequests[(data[i] ^ data[i + 1]) % 8]}, {"params", params}});
  }
}

// Any JSON value where the server expects params, or a whole message.
void any_json(const std::string& text, const std::string& bytes) {
  Json value;
  try {
    // Even without exceptions the CBOR reader throws for an object size past its limit.
    value = Json::from_cbor(bytes, true, false);
  } catch (const Json::exception&) {
    return;
  }
  if (value.is_discarded()) return;
  lsp::Dispatcher server;
  send(server, value);
  send(server, {{"jsonrpc", "2.0"}, {"id", 0}, {"method", "initialize"}, {"params", value}});
  send(server, {{"jsonrpc", "2.0"}, {"method", "textDocument/didOpen"},
                {"params", {{"textDocument", {{"uri", "f"}, {"version", 1}, {"text", text}}}}}});
  for (const char* method : kRequests) send(server, {{"jsonrpc", "2.0"}, {"id", 1}, {"method", method}, {"params", value}});
  for (const char* method : kNotifications) send(server, {{"jsonrpc", "2.0"}, {"method", method}, {"params", value}});
  send(server, {{"jsonrpc", "2.0"}, {"id", value}, {"method", "shutdown"}});
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  ask_everything(bytes, data, size);
  any_json(bytes, bytes);

  std::stringbuf input(bytes);
  std::ostringstream output;
  std::ostringstream log;
  (void)lsp::run_server(input, output, log);

  lsp::Dispatcher server;
  for (const Json& answer : server.handle_body(bytes)) (void)answer.dump(-1, ' ', false, Json::error_handler_t::replace);
  return 0;
}
