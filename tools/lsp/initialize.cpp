// What the server offers, as the answer to initialize.
#include "lsp/requests.h"

namespace lsp {

namespace {
// Full sync: the client sends the whole text with a change, not the edited ranges.
constexpr int kFullSync = 1;
}

// Clients send requests according to these entries, so they must agree with the handlers: utf-16
// with the position conversions, prepareProvider with prepare_rename.
Json initialize_result() {
  return {
      {"capabilities",
       {{"positionEncoding", "utf-16"},
        {"textDocumentSync", {{"openClose", true}, {"change", kFullSync}}},
        {"hoverProvider", true},
        {"definitionProvider", true},
        {"referencesProvider", true},
        {"documentSymbolProvider", true},
        {"completionProvider", {{"triggerCharacters", Json::array()}}},
        {"renameProvider", {{"prepareProvider", true}}},
        {"documentFormattingProvider", true}}},
      {"serverInfo", {{"name", "dctool lsp"}}},
  };
}

}  // namespace lsp
