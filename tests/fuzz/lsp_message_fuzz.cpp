// The language server on any input: a document of any text asked every
// request at positions from the input, then the input as frames to the
// server's loop, then as one JSON message. Nothing may crash, and every
// answer must serialise.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "lsp/dispatcher.h"
#include "lsp/server.h"

namespace {

using lsp::Json;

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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  ask_everything(bytes, data, size);

  std::stringbuf input(bytes);
  std::ostringstream output;
  std::ostringstream log;
  (void)lsp::run_server(input, output, log);

  lsp::Dispatcher server;
  for (const Json& answer : server.handle_body(bytes)) (void)answer.dump(-1, ' ', false, Json::error_handler_t::replace);
  return 0;
}
