#pragma once
// The site's names for its terminals, from the file that --sources names:
// one "ADDRESS NAME" a line, '#' starting a comment. ADDRESS is a peer's IP
// address (any port), IP:PORT ([IPv6]:PORT), a --connect target or a line's
// path, as written on the command line. A source without an entry keeps its
// own name: the path, the target, or the peer's IP address without the port,
// which changes with every connection.
#include <map>
#include <optional>
#include <string>

struct sockaddr_storage;

namespace collect {

class SourceNames {
 public:
  // Nothing, with "FILE:LINE: reason" in error, when the file cannot be read
  // or an entry is wrong (no name, a name with control bytes, an address twice).
  static std::optional<SourceNames> load(const std::string& path, std::string& error);

  // The name of a line or a --connect target.
  std::string name_for(const std::string& given) const;
  // The name of a connection's peer: IP:PORT, then IP, then the IP itself.
  std::string name_for_peer(const sockaddr_storage& peer) const;

 private:
  std::map<std::string, std::string> names_;
};

// "127.0.0.1" or "::1", and "127.0.0.1:52818" or "[::1]:52818".
std::string peer_address(const sockaddr_storage& peer);
std::string peer_address_and_port(const sockaddr_storage& peer);

}  // namespace collect
