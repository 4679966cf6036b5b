#pragma once
// HOST:PORT for dctool, which is linked dynamically and so may use the C
// library's resolver: HOST a host name (the first address it has), an IPv4
// address or an [IPv6] address.
#include <string>

struct sockaddr_storage;

namespace host {

bool look_up_tcp_address(const std::string& address, sockaddr_storage& out, unsigned& length, std::string& error);

}  // namespace host
