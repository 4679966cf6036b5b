/*
 * Converts between the protocol's JSON and the index's places, and reads members out of request
 * params. The protocol counts lines and characters from 0, the index lines and byte columns from
 * 1; source_point goes one way and position_json the other, and ranges and locations build on the
 * latter. Required members that are missing or of the wrong type end the request with
 * kInvalidParams.
 */
#include "lsp/protocol.h"

#include "lsp/text_positions.h"

namespace lsp {

namespace {

// A line outside the source reads as empty, so a stale position from the client does not index
// past the end.
std::string_view line_text(const SourceIndex& index, int line) {
  return line >= 1 && static_cast<size_t>(line) <= index.lines.size() ? std::string_view(index.lines[line - 1]) : "";
}

int integer_member(const Json& value, const char* name) {
  const Json* found = member(value, name);
  if (!found || !found->is_number_integer()) throw RequestError(error_code::kInvalidParams, std::string("no ") + name);
  const long long number = found->get<long long>();
  // The upper bound leaves room for the + 1 in source_point without overflowing an int.
  if (number < 0 || number > 1 << 30) throw RequestError(error_code::kInvalidParams, std::string("bad ") + name);
  return static_cast<int>(number);
}

}  // namespace

// The pointer leads into value and is good only as long as value lives; the same holds for the
// reference from string_member.
const Json* member(const Json& value, const char* name) {
  if (!value.is_object()) return nullptr;
  auto it = value.find(name);
  return it == value.end() ? nullptr : &*it;
}

const std::string& string_member(const Json& value, const char* name) {
  const Json* found = member(value, name);
  if (!found || !found->is_string()) throw RequestError(error_code::kInvalidParams, std::string("no ") + name);
  return found->get_ref<const std::string&>();
}

SourcePoint source_point(const SourceIndex& index, const Json& position) {
  const int line = integer_member(position, "line") + 1;
  const int character = integer_member(position, "character");
  // The character can be turned into a byte column only with the line's text at hand: after a
  // non-ASCII letter the two counts differ.
  return {line, column_of(line_text(index, line), character)};
}

Json position_json(const SourceIndex& index, int line, int column) {
  return {{"line", line > 0 ? line - 1 : 0}, {"character", character_of(line_text(index, line), column)}};
}

// A Place lies on one line, so both ends share place.line.
Json range_json(const SourceIndex& index, const Place& place) {
  return {{"start", position_json(index, place.line, place.begin)}, {"end", position_json(index, place.line, place.end)}};
}

Json location_json(const std::string& uri, const SourceIndex& index, const Place& place) {
  return {{"uri", uri}, {"range", range_json(index, place)}};
}

}  // namespace lsp
