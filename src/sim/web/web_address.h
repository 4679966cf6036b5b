#pragma once
// Where `dcterm --web [HOST:]PORT` listens, and the token that a page's
// address must carry when it listens on a host given by the user.
#include <cstdint>
#include <optional>
#include <string>

struct WebAddress {
  std::string host = "127.0.0.1";  // an IP address ("::1", not "[::1]")
  uint16_t port = 0;               // 0: a free port, chosen at start
  bool host_given = false;         // then every address of the page carries a token
};

// "8080", "0.0.0.0:8080", "[::1]:8080"; nothing, with error set, for anything
// else (host names are not looked up: an address is given).
std::optional<WebAddress> parse_web_address(const std::string& text, std::string& error);
// 32 hex digits from the system's random source; empty when it fails.
std::string random_token();
// The address a browser opens: http://HOST:PORT/ or http://HOST:PORT/TOKEN/.
std::string page_address(const WebAddress& address, uint16_t port, const std::string& token);
