#include "host/address_lookup.h"

#include <netdb.h>
#include <sys/socket.h>

#include <cstring>

#include "platform/serial_tcp.h"

namespace host {

bool look_up_tcp_address(const std::string& address, sockaddr_storage& out, unsigned& length, std::string& error) {
  if (parse_tcp_address(address, out, length, error)) return true;
  const size_t colon = address.rfind(':');
  if (colon == std::string::npos || colon == 0) return error = address + ": not HOST:PORT", false;
  std::string name = address.substr(0, colon);
  if (name.size() >= 2 && name.front() == '[' && name.back() == ']') name = name.substr(1, name.size() - 2);
  const std::string port = address.substr(colon + 1);
  if (port.empty() || port.find_first_not_of("0123456789") != std::string::npos || port.size() > 5 ||
      std::stol(port) > 65535)
    return error = address + ": bad port", false;
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_NUMERICSERV;
  addrinfo* found = nullptr;
  const int failure = getaddrinfo(name.c_str(), port.c_str(), &hints, &found);
  if (failure != 0 || found == nullptr) return error = address + ": " + gai_strerror(failure), false;
  std::memcpy(&out, found->ai_addr, found->ai_addrlen);
  length = static_cast<unsigned>(found->ai_addrlen);
  freeaddrinfo(found);
  return true;
}

}  // namespace host
