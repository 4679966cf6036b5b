/*
 * Turns the position in a request's params into the indexed name there, giving null where no name
 * stands and an error where the position is missing or malformed.
 */
#include "lsp/requests.h"

namespace lsp {

const Occurrence* occurrence_at(const Document& document, const Json& params) {
  const Json* position = member(params, "position");
  if (!position) throw RequestError(error_code::kInvalidParams, "no position");
  const SourcePoint point = source_point(document.index, *position);
  return document.index.at(point.line, point.column);
}

}  // namespace lsp
