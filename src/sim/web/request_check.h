#pragma once
// What a request to the web front end may reach. The page lives under / (or
// under /TOKEN/ when a host was given): its files from the built-in table and
// the WebSocket at ws. Without a token only loopback host names are taken,
// so that a name that a foreign page rebinds to 127.0.0.1 reaches nothing;
// the WebSocket takes only the page's own origin.
#include <cstdint>
#include <string_view>

#include "sim/web/page_files.h"

struct RequestRoute {
  enum class Kind { File, Socket, Redirect, NotFound };
  Kind kind = Kind::NotFound;
  const PageFile* file = nullptr;  // Kind::File
};

// target: the request's target with its query; token: empty when none is needed.
RequestRoute route_request(std::string_view target, std::string_view token);
// The Host header: with a token anything that names this port, else a
// loopback name with it.
bool host_allowed(std::string_view host, uint16_t port, bool token_required);
// The Origin header of a WebSocket request: the page's own, http://HOST.
bool origin_allowed(std::string_view origin, std::string_view host);
