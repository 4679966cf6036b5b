#pragma once
// The JSON shapes of the protocol that every request handler uses:
// positions, ranges, locations and the errors a request may end with.
#include <stdexcept>
#include <string>

#include <nlohmann/json.hpp>

#include "lsp/source_index.h"

namespace lsp {

using Json = nlohmann::json;

namespace error_code {
constexpr int kParseError = -32700;
constexpr int kInvalidRequest = -32600;
constexpr int kMethodNotFound = -32601;
constexpr int kInvalidParams = -32602;
constexpr int kInternalError = -32603;
constexpr int kServerNotInitialized = -32002;
constexpr int kRequestFailed = -32803;
}  // namespace error_code

// Ends a request with an error response.
struct RequestError : std::runtime_error {
  RequestError(int code, const std::string& message) : std::runtime_error(message), code(code) {}
  int code;
};

// A point of the source: line and byte column from 1.
struct SourcePoint {
  int line = 0;
  int column = 0;
};

SourcePoint source_point(const SourceIndex& index, const Json& position);
Json position_json(const SourceIndex& index, int line, int column);
Json range_json(const SourceIndex& index, const Place& place);
Json location_json(const std::string& uri, const SourceIndex& index, const Place& place);
// A member of an object, or nothing when the value is no object or lacks it.
const Json* member(const Json& value, const char* name);
// A string member, or RequestError.
const std::string& string_member(const Json& value, const char* name);

}  // namespace lsp
