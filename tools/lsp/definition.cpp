// Go to definition: a label's line, an EQU line, a table's DATADEF, a field's
// FIELD line; an EQU name for a field leads to the EQU line.
#include "lsp/requests.h"

namespace lsp {

Json definition(const Document& document, const Json& params) {
  const Occurrence* occurrence = occurrence_at(document, params);
  if (!occurrence) return nullptr;
  const Occurrence* defined = document.index.definition_of(occurrence->kind, occurrence->key);
  if (!defined) return nullptr;
  return location_json(document.uri, document.index, defined->place);
}

}  // namespace lsp
