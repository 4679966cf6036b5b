#pragma once
// The open documents, by URI, each with its text analysed. Bounded: so many
// documents, so large a text.
#include <map>
#include <string>

#include "lsp/source_index.h"

namespace lsp {

struct Document {
  std::string uri;
  long long version = 0;
  bool too_large = false;  // the text was not analysed
  SourceIndex index;
};

class DocumentStore {
 public:
  static constexpr size_t kMaxDocuments = 512;
  static constexpr size_t kMaxTextBytes = 1 << 20;

  // False when the store is full.
  bool put(const std::string& uri, long long version, std::string_view text);
  void close(const std::string& uri) { documents_.erase(uri); }
  const Document* find(const std::string& uri) const;

 private:
  std::map<std::string, Document> documents_;
};

}  // namespace lsp
