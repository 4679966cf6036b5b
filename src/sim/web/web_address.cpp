/*
 * Reads the address given to --web, makes the random token for its path and writes the URL to
 * announce.
 */
#include "sim/web/web_address.h"

#include <arpa/inet.h>
#include <sys/random.h>

#include <cerrno>
#include <cstdio>

namespace {

// At most five digits, so std::stol cannot overflow; 65536 to 99999 are then refused by value.
std::optional<uint16_t> port_number(const std::string& text) {
  if (text.empty() || text.size() > 5 || text.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
  const long value = std::stol(text);
  if (value > 0xFFFF) return std::nullopt;
  return static_cast<uint16_t>(value);
}

bool ip_address(const std::string& host) {
  unsigned char bytes[16];
  return inet_pton(AF_INET, host.c_str(), bytes) == 1 || inet_pton(AF_INET6, host.c_str(), bytes) == 1;
}

}  // namespace

std::optional<WebAddress> parse_web_address(const std::string& text, std::string& error) {
  WebAddress address;
  // The last colon splits host from port: "[::]:8080" gives "::" and 8080. "::1:8080" could be
  // read two ways, so its host is cleared and fails the check below. "8080" has no host.
  const size_t colon = text.rfind(':');
  std::string host;
  if (colon != std::string::npos) {
    host = text.substr(0, colon);
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
    else if (host.find(':') != std::string::npos) host.clear();  // a bare IPv6 address needs its brackets
  }
  const std::optional<uint16_t> port = port_number(colon == std::string::npos ? text : text.substr(colon + 1));
  if (!port || (colon != std::string::npos && !ip_address(host))) {
    error = "--web needs [HOST:]PORT, HOST an IP address (0.0.0.0, 192.168.1.5, [::]) and PORT 0 to 65535, not '" +
            text + "'";
    return std::nullopt;
  }
  address.port = *port;
  if (colon != std::string::npos) {
    address.host = host;
    address.host_given = true;
  }
  return address;
}

// 16 random bytes as 32 hex digits, or an empty string when the system gives none; the caller must
// check for that.
std::string random_token() {
  unsigned char bytes[16];
  size_t got = 0;
  while (got < sizeof bytes) {
    // May return fewer bytes than asked for or be interrupted by a signal, hence the loop.
    const ssize_t n = getrandom(bytes + got, sizeof bytes - got, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return "";
    got += static_cast<size_t>(n);
  }
  std::string token;
  char hex[3];
  for (unsigned char b : bytes) {
    // Two digits even for small bytes, so 10 becomes "0a" and the length stays fixed.
    std::snprintf(hex, sizeof hex, "%02x", b);
    token += hex;
  }
  return token;
}

std::string page_address(const WebAddress& address, uint16_t port, const std::string& token) {
  // Only an IPv6 address holds a colon, and in a URL it needs brackets to set it apart from the
  // port.
  const bool v6 = address.host.find(':') != std::string::npos;
  std::string text = "http://" + (v6 ? "[" + address.host + "]" : address.host) + ":" + std::to_string(port) + "/";
  if (!token.empty()) text += token + "/";
  return text;
}
