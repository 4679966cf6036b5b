/*
 * Keeps one analysed document for each URI and analyses the text anew on every put.
 */
#include "lsp/document_store.h"

namespace lsp {

bool DocumentStore::put(const std::string& uri, long long version, std::string_view text) {
  // The limit counts only new URIs; an open document can still be updated when the store is full.
  if (!documents_.count(uri) && documents_.size() >= kMaxDocuments) return false;
  Document& document = documents_[uri];
  document.uri = uri;
  document.version = version;
  document.too_large = text.size() > kMaxTextBytes;
  document.index = index_source(document.too_large ? std::string_view() : text);
  return true;
}

const Document* DocumentStore::find(const std::string& uri) const {
  auto it = documents_.find(uri);
  return it == documents_.end() ? nullptr : &it->second;
}

}  // namespace lsp
