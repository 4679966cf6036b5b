#pragma once
// Answers the client's messages: the lifecycle (initialize, shutdown, exit),
// the document notifications and the requests on documents. Takes any JSON
// and answers with the messages to send; never throws.
#include <string_view>
#include <vector>

#include "lsp/document_store.h"
#include "lsp/protocol.h"

namespace lsp {

class Dispatcher {
 public:
  std::vector<Json> handle(const Json& message);
  // A frame's body: JSON, or a parse error answered as the protocol says.
  std::vector<Json> handle_body(std::string_view body);

  bool exited() const { return exited_; }
  // 0 after shutdown, 1 when exit came without it.
  int exit_status() const { return shut_down_ ? 0 : 1; }

 private:
  Json request(const std::string& method, const Json& params);
  std::vector<Json> notification(const std::string& method, const Json& params);
  std::vector<Json> open_or_change(const Json& params, bool open);

  DocumentStore documents_;
  bool initialized_ = false;
  bool shut_down_ = false;
  bool exited_ = false;
};

Json error_response(const Json& id, int code, const std::string& message);

}  // namespace lsp
