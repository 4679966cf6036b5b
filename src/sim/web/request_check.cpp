/*
 * Decides from plain strings what a web request may reach, without touching a socket. The HTTP
 * session asks host_allowed first, then route_request, and origin_allowed only for a WebSocket.
 */
#include "sim/web/request_check.h"

#include <string>

namespace {

constexpr std::string_view kLoopbackNames[] = {"127.0.0.1", "localhost", "[::1]"};

}  // namespace

RequestRoute route_request(std::string_view target, std::string_view token) {
  const std::string_view path = target.substr(0, target.find('?'));
  const std::string prefix = token.empty() ? std::string("/") : "/" + std::string(token) + "/";
  // With the token "ab", "/ab" redirects to "/ab/" so that the page's relative links resolve, and
  // "/ab/ws?x=1" is the socket.
  if (!token.empty() && path == prefix.substr(0, prefix.size() - 1)) return {RequestRoute::Kind::Redirect};
  if (path.substr(0, prefix.size()) != prefix) return {};
  const std::string_view rest = path.substr(prefix.size());
  if (rest == "ws") return {RequestRoute::Kind::Socket};
  const PageFile* file = page_file(rest.empty() ? "index.html" : rest);
  if (file == nullptr) return {};
  return {RequestRoute::Kind::File, file};
}

bool host_allowed(std::string_view host, uint16_t port, bool token_required) {
  const std::string suffix = ":" + std::to_string(port);
  // Also refuses a host that is nothing but ":PORT".
  if (host.size() <= suffix.size() || host.substr(host.size() - suffix.size()) != suffix) return false;
  if (token_required) return true;
  const std::string_view name = host.substr(0, host.size() - suffix.size());
  for (std::string_view loopback : kLoopbackNames)
    if (name == loopback) return true;
  return false;
}

bool origin_allowed(std::string_view origin, std::string_view host) {
  return origin.size() == 7 + host.size() && origin.substr(0, 7) == "http://" && origin.substr(7) == host;
}
