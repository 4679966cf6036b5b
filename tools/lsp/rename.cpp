// Rename of a label or an EQU name, at its definition and every use; the new
// name must be a name, free, and no name of the language.
#include "language/source_parser.h"
#include "lsp/requests.h"

namespace lsp {

namespace {

// Accepts the same kinds as prepare_rename but throws where that returns null, since a client may
// send the rename without asking first. The reference points into the document's index.
const Occurrence& renamed(const Document& document, const Json& params) {
  const Occurrence* occurrence = occurrence_at(document, params);
  if (!occurrence || (occurrence->kind != NameKind::Label && occurrence->kind != NameKind::Constant))
    throw RequestError(error_code::kRequestFailed, "only a label or a name defined with EQU can be renamed");
  return *occurrence;
}

void check_new_name(const SourceIndex& index, const Occurrence& old, const std::string& name) {
  if (!is_name(name))
    throw RequestError(error_code::kInvalidParams,
                       "'" + name + "' is no name: letters, digits and _, not starting with a digit");
  // An operand spelled like a reserved name would be read as that name and no longer as the label.
  if (language::is_reserved_name(name))
    throw RequestError(error_code::kInvalidParams, "'" + name + "' is a name of the language");
  // Renaming to the same name must pass here, or the search below would report the name's own
  // definition as a clash.
  if (name == old.key) return;
  // Labels and EQU names are checked together because an operand is just a bare name: if both
  // kinds had it, the uses of one would be taken for the other.
  for (const Occurrence& occurrence : index.occurrences)
    if (occurrence.definition && occurrence.key == name &&
        (occurrence.kind == NameKind::Label || occurrence.kind == NameKind::Constant))
      throw RequestError(error_code::kInvalidParams,
                         "'" + name + "' is already defined on line " + std::to_string(occurrence.place.line));
}

}  // namespace

// Returns null where nothing can be renamed, which the client takes as a refusal; otherwise the
// range and the current name to start editing from.
Json prepare_rename(const Document& document, const Json& params) {
  const Occurrence* occurrence = occurrence_at(document, params);
  if (!occurrence || (occurrence->kind != NameKind::Label && occurrence->kind != NameKind::Constant)) return nullptr;
  return {{"range", range_json(document.index, occurrence->place)}, {"placeholder", occurrence->key}};
}

Json rename(const Document& document, const Json& params) {
  const Occurrence& old = renamed(document, params);
  const std::string& name = string_member(params, "newName");
  check_new_name(document.index, old, name);
  Json edits = Json::array();
  // uses_of includes the definition, so this one pass changes it together with the uses.
  for (const Occurrence* use : document.index.uses_of(old.kind, old.key))
    edits.push_back({{"range", range_json(document.index, use->place)}, {"newText", name}});
  // The edits go under the document's own uri, as labels and constants are looked up in this one
  // source.
  return {{"changes", {{document.uri, std::move(edits)}}}};
}

}  // namespace lsp
