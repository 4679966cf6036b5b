// Find references: every use of a label, EQU name, table or field; a
// table's uses are its number in commands and its fields.
#include "lsp/requests.h"

namespace lsp {

Json references(const Document& document, const Json& params) {
  const Occurrence* occurrence = occurrence_at(document, params);
  Json locations = Json::array();
  if (!occurrence || occurrence->kind == NameKind::Command || occurrence->kind == NameKind::Keyword) return locations;
  const Json* context = member(params, "context");
  const Json* declaration = context ? member(*context, "includeDeclaration") : nullptr;
  const bool with_definition = declaration && declaration->is_boolean() && declaration->get<bool>();
  for (const Occurrence* use : document.index.uses_of(occurrence->kind, occurrence->key)) {
    const bool own_definition = use->definition && use->kind == occurrence->kind;
    if (own_definition && !with_definition) continue;
    locations.push_back(location_json(document.uri, document.index, use->place));
  }
  return locations;
}

}  // namespace lsp
