#pragma once
// The handlers of the requests on one document, one file each. Each takes
// the request's params and returns its result, or throws RequestError.
#include <string>
#include <utility>

#include "lsp/document_store.h"
#include "lsp/protocol.h"

namespace lsp {

Json hover(const Document& document, const Json& params);
Json definition(const Document& document, const Json& params);
Json references(const Document& document, const Json& params);
Json document_symbols(const Document& document, const Json& params);
Json completion(const Document& document, const Json& params);
Json prepare_rename(const Document& document, const Json& params);
Json rename(const Document& document, const Json& params);
Json formatting(const Document& document, const Json& params);

// The params of textDocument/publishDiagnostics for the document.
Json diagnostics(const Document& document);
// A message and the warning name it ends with, "... [-Wunused-label]", if any.
std::pair<std::string, std::string> split_warning_name(std::string text);
// The result of initialize: what the server can do.
Json initialize_result();

// The name under the request's position, if any.
const Occurrence* occurrence_at(const Document& document, const Json& params);

}  // namespace lsp
