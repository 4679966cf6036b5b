/*
 * Reads a file of addresses and names into a map and looks up the name of a source or a
 * connection's peer in it. Addresses from the file and those asked for by text pass through
 * canonical_key, so two spellings of one address meet in one entry. A peer's key is built from its
 * socket address in that same form, first with the port and then without. A look-up that finds
 * nothing gives back the text it was asked for.
 */
#include "collect/source_names.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <fstream>
#include <sstream>

namespace collect {

namespace {

// An IP address in the form peer_address gives, so that "::0001" finds "::1".
std::string canonical_key(const std::string& address) {
  std::string host = address;
  std::string port;
  // "[::0001]:80" splits into "::0001" and "80" and comes back as "[::1]:80". A single colon marks
  // HOST:PORT; with more and no brackets the text is taken whole, as a bare IPv6 address.
  const bool bracketed = !host.empty() && host[0] == '[' && host.find("]:") != std::string::npos;
  if (bracketed) {
    // The port is cut out first, since the next line overwrites the text it comes from.
    port = host.substr(host.find("]:") + 2);
    host = host.substr(1, host.find("]:") - 1);
  } else if (std::count(host.begin(), host.end(), ':') == 1) {
    port = host.substr(host.find(':') + 1);
    host = host.substr(0, host.find(':'));
  }
  unsigned char bytes[sizeof(in6_addr)];
  char text[INET6_ADDRSTRLEN];
  if (inet_pton(AF_INET, host.c_str(), bytes) == 1) {
    inet_ntop(AF_INET, bytes, text, sizeof text);
    return port.empty() ? text : std::string(text) + ":" + port;
  }
  if (inet_pton(AF_INET6, host.c_str(), bytes) == 1) {
    inet_ntop(AF_INET6, bytes, text, sizeof text);
    return port.empty() ? text : "[" + std::string(text) + "]:" + port;
  }
  // Neither kind of address: a path or a host name stays exactly as given, with any port.
  return address;
}

bool fit_for_a_name(const std::string& name) {
  // Without the cast, bytes from 0x80 up, as in UTF-8 names, would be negative where char is
  // signed and be refused as control bytes.
  for (const char c : name)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return false;
  return !name.empty();
}

}  // namespace

std::optional<SourceNames> SourceNames::load(const std::string& path, std::string& error) {
  std::ifstream in(path);
  if (!in) return error = path + ": cannot read the source names", std::nullopt;
  SourceNames names;
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) {
    if (const size_t hash = line.find('#'); hash != std::string::npos) line.erase(hash);
    std::istringstream words(line);
    std::string address;
    if (!(words >> address)) continue;
    std::string name;
    std::getline(words >> std::ws, name);
    while (!name.empty() && (name.back() == ' ' || name.back() == '\t' || name.back() == '\r')) name.pop_back();
    const std::string where = path + ":" + std::to_string(number) + ": ";
    if (!fit_for_a_name(name)) return error = where + "'" + address + "' needs a name after it", std::nullopt;
    // emplace leaves an existing entry alone and reports it, so "::1" and "::0001" in one file
    // count as the same address twice.
    if (!names.names_.emplace(canonical_key(address), name).second)
      return error = where + "'" + address + "' is named twice", std::nullopt;
  }
  return names;
}

std::string SourceNames::name_for(const std::string& given) const {
  const auto found = names_.find(canonical_key(given));
  return found == names_.end() ? given : found->second;
}

std::string SourceNames::name_for_peer(const sockaddr_storage& peer) const {
  if (const auto found = names_.find(peer_address_and_port(peer)); found != names_.end()) return found->second;
  return name_for(peer_address(peer));
}

std::string peer_address(const sockaddr_storage& peer) {
  // Stays "?" for a family other than the two below.
  char host[INET6_ADDRSTRLEN] = "?";
  if (peer.ss_family == AF_INET) {
    inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(&peer)->sin_addr, host, sizeof host);
  } else if (peer.ss_family == AF_INET6) {
    const in6_addr& v6 = reinterpret_cast<const sockaddr_in6*>(&peer)->sin6_addr;
    // A v4 peer on a v6 socket is named as on a v4 one.
    if (IN6_IS_ADDR_V4MAPPED(&v6)) inet_ntop(AF_INET, &v6.s6_addr[12], host, sizeof host);
    else inet_ntop(AF_INET6, &v6, host, sizeof host);
  }
  return host;
}

std::string peer_address_and_port(const sockaddr_storage& peer) {
  const std::string host = peer_address(peer);
  uint16_t port = 0;
  if (peer.ss_family == AF_INET) port = ntohs(reinterpret_cast<const sockaddr_in*>(&peer)->sin_port);
  else if (peer.ss_family == AF_INET6) port = ntohs(reinterpret_cast<const sockaddr_in6*>(&peer)->sin6_port);
  const bool v6 = host.find(':') != std::string::npos;
  return (v6 ? "[" + host + "]" : host) + ":" + std::to_string(port);
}

}  // namespace collect
