/*
 * Takes one message from the client and returns the messages to send back, in order. handle sorts
 * it into a request, which gets one response, or a notification, which may lead to diagnostics or
 * a log message. The flags initialized_, shut_down_ and exited_ decide what is accepted, and the
 * document store carries the texts from one message to the next. Handlers report failure by
 * throwing; handle turns that into a reply.
 */
#include "lsp/dispatcher.h"

#include <string>

#include "lsp/requests.h"

namespace lsp {

namespace {

using DocumentRequest = Json (*)(const Document&, const Json&);

struct RequestRow {
  std::string_view method;
  DocumentRequest run;
};

// Each of these needs an open document, which request looks up before it calls the function. A new
// request of this kind needs only a row here.
constexpr RequestRow kDocumentRequests[] = {
    {"textDocument/hover", hover},
    {"textDocument/definition", definition},
    {"textDocument/references", references},
    {"textDocument/documentSymbol", document_symbols},
    {"textDocument/completion", completion},
    {"textDocument/prepareRename", prepare_rename},
    {"textDocument/rename", rename},
    {"textDocument/formatting", formatting},
};

Json notification_message(const std::string& method, Json params) {
  return {{"jsonrpc", "2.0"}, {"method", method}, {"params", std::move(params)}};
}

Json log_message(const std::string& text) {
  constexpr int kWarningType = 2;
  return notification_message("window/logMessage", {{"type", kWarningType}, {"message", text}});
}

// Returns a reference, not a copy, so params must outlive the result.
const std::string& document_uri(const Json& params) {
  const Json* document = member(params, "textDocument");
  if (!document) throw RequestError(error_code::kInvalidParams, "no textDocument");
  return string_member(*document, "uri");
}

}  // namespace

Json error_response(const Json& id, int code, const std::string& message) {
  return {{"jsonrpc", "2.0"}, {"id", id}, {"error", {{"code", code}, {"message", message}}}};
}

std::vector<Json> Dispatcher::handle_body(std::string_view body) {
  // With false as the last argument the parser does not throw on bad input but returns a discarded
  // value. No id can be read from such a body, so the answer carries null.
  Json message = Json::parse(body, nullptr, false);
  if (message.is_discarded()) return {error_response(nullptr, error_code::kParseError, "the body is not JSON")};
  return handle(message);
}

std::vector<Json> Dispatcher::handle(const Json& message) {
  const Json* method = member(message, "method");
  const Json* id = member(message, "id");
  // A fraction, null or an object is no valid id and is not sent back; the error then has a null
  // id.
  const bool valid_id = id && (id->is_number_integer() || id->is_string());
  if (!method || !method->is_string()) {
    // Answers to requests of ours: the server sends none, so there is nothing to match.
    if (message.is_object() && id && (member(message, "result") || member(message, "error"))) return {};
    return {error_response(valid_id ? *id : Json(nullptr), error_code::kInvalidRequest, "not a request")};
  }
  const std::string& name = method->get_ref<const std::string&>();
  const Json* params_member = member(message, "params");
  // Missing params become an empty object, so handlers report the member they lack and need no
  // case for this.
  const Json params = params_member ? *params_member : Json::object();
  try {
    // Without an id the message is a notification, and JSON-RPC allows no response to it.
    if (!id) return notification(name, params);
    if (!valid_id) return {error_response(nullptr, error_code::kInvalidRequest, "an id is a number or a string")};
    return {{{"jsonrpc", "2.0"}, {"id", *id}, {"result", request(name, params)}}};
  } catch (const RequestError& error) {
    // A failed notification can only be logged, since there is no id to answer to.
    if (!id) return {log_message(name + ": " + error.what())};
    // A RequestError brings its own code; other exceptions, such as those of the JSON library, are
    // answered below as invalid parameters.
    return {error_response(*id, error.code, error.what())};
  } catch (const std::exception& error) {
    if (!id) return {log_message(name + ": " + error.what())};
    return {error_response(*id, error_code::kInvalidParams, error.what())};
  }
}

Json Dispatcher::request(const std::string& method, const Json& params) {
  if (method == "initialize") {
    // The order of these checks is the lifecycle: a second initialize is refused even after
    // shutdown, and until the first one came, shutdown is refused as well.
    if (initialized_) throw RequestError(error_code::kInvalidRequest, "initialize came twice");
    initialized_ = true;
    return initialize_result();
  }
  if (!initialized_) throw RequestError(error_code::kServerNotInitialized, "initialize comes first");
  if (shut_down_) throw RequestError(error_code::kInvalidRequest, "the server is shut down");
  if (method == "shutdown") {
    shut_down_ = true;
    // The protocol wants a null result for shutdown. The process goes on until exit comes.
    return nullptr;
  }
  for (const RequestRow& row : kDocumentRequests) {
    // The method is matched before the document is looked up, so an unknown method is reported as
    // such even when its params name no document.
    if (row.method != method) continue;
    const Document* document = documents_.find(document_uri(params));
    if (!document) throw RequestError(error_code::kInvalidParams, "the document is not open");
    return row.run(*document, params);
  }
  throw RequestError(error_code::kMethodNotFound, "unknown method " + method);
}

std::vector<Json> Dispatcher::notification(const std::string& method, const Json& params) {
  // Tested before the lifecycle flags, because exit must work at any time, even without
  // initialize.
  if (method == "exit") {
    exited_ = true;
    return {};
  }
  if (!initialized_ || shut_down_) return {};
  if (method == "textDocument/didOpen") return open_or_change(params, true);
  if (method == "textDocument/didChange") return open_or_change(params, false);
  if (method == "textDocument/didClose") {
    const std::string& uri = document_uri(params);
    documents_.close(uri);
    // An empty list makes the client remove the problems it still shows for the closed document.
    return {notification_message("textDocument/publishDiagnostics", {{"uri", uri}, {"diagnostics", Json::array()}})};
  }
  // Other notifications are ignored without a reply.
  return {};
}

// The whole text comes with each change: the server asks for full synchronisation.
std::vector<Json> Dispatcher::open_or_change(const Json& params, bool open) {
  const std::string& uri = document_uri(params);
  // document_uri has already thrown if textDocument is missing, so the pointer is not null here.
  const Json& document = *member(params, "textDocument");
  const Json* version = member(document, "version");
  // A missing version, or one that is no integer, counts as 0.
  const long long number = version && version->is_number_integer() ? version->get<long long>() : 0;
  const std::string* text = nullptr;
  if (open) {
    text = &string_member(document, "text");
  } else {
    const Json* changes = member(params, "contentChanges");
    if (!changes || !changes->is_array() || changes->empty())
      throw RequestError(error_code::kInvalidParams, "no contentChanges");
    // Every change holds the whole text, so the last one replaces those before it.
    text = &string_member(changes->back(), "text");
  }
  // Must come before put, which would otherwise open a document on a mere change.
  if (!open && !documents_.find(uri)) throw RequestError(error_code::kInvalidParams, "the document is not open");
  // put refuses only a new URI in a full store, so this happens on open and not on change.
  if (!documents_.put(uri, number, *text))
    return {log_message("too many open documents: " + uri + " is not checked")};
  // put has just stored this URI, so find returns a document.
  return {notification_message("textDocument/publishDiagnostics", diagnostics(*documents_.find(uri)))};
}

}  // namespace lsp
