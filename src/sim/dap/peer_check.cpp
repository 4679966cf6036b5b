/*
 * Decides whether the client at the other end of an accepted TCP socket belongs to an allowed uid.
 * check_peer() asks the socket for both of its addresses, brings them into the same 16-byte form
 * that parsed table rows use, and searches the tables for the client's own socket. Byte order has
 * to agree on both paths: addresses are kept as network-order bytes, ports as host-order numbers.
 * Whatever cannot be established, from the address to the owner, ends in a refusal with a reason.
 */
#include "sim/dap/peer_check.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <fstream>
#include <vector>

namespace {

constexpr uint8_t kTimeWait = 0x06;
// Rows are about 150 characters; anything far longer is not a row.
constexpr size_t kLongestRow = 512;

// The views point into line's text and are valid only as long as it is. Runs of blanks count as
// one separator, so column numbers do not shift with padding.
std::vector<std::string_view> split_on_spaces(std::string_view line) {
  std::vector<std::string_view> fields;
  size_t at = 0;
  while (at < line.size()) {
    const size_t start = line.find_first_not_of(" \t", at);
    if (start == std::string_view::npos) break;
    const size_t end = std::min(line.find_first_of(" \t", start), line.size());
    fields.push_back(line.substr(start, end - start));
    at = end;
  }
  return fields;
}

// The whole of text as a number of the base, or false.
template <typename Number>
bool parse_number(std::string_view text, Number& value, int base) {
  // from_chars takes no leading blanks or "0x" and stops at the first foreign character, so end
  // must reach the end of text: "1F90" in base 16 gives 8080, "12x" is refused. A number too big
  // for the type comes back as an error.
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  return error == std::errc() && end == text.data() + text.size() && !text.empty();
}

// Expects the address bytes in network order and leaves the port 0 for the caller to fill in.
TcpEndpoint mapped_ipv4(const void* four_bytes) {
  TcpEndpoint endpoint;
  endpoint.address[10] = 0xff;
  endpoint.address[11] = 0xff;
  std::memcpy(endpoint.address.data() + 12, four_bytes, 4);
  return endpoint;
}

// "0100007F:1F90" or 32 hex digits and a port: the kernel prints each 32-bit
// word of the address as it lies in memory, so the word's bytes in this
// machine's order are the address bytes.
std::optional<TcpEndpoint> parse_endpoint(std::string_view text) {
  const size_t colon = text.find(':');
  if (colon == std::string_view::npos || text.size() - colon - 1 != 4) return std::nullopt;
  const std::string_view hex = text.substr(0, colon);
  if (hex.size() != 8 && hex.size() != 32) return std::nullopt;
  uint8_t bytes[16];
  for (size_t word = 0; word < hex.size() / 8; ++word) {
    uint32_t value = 0;
    if (!parse_number(hex.substr(word * 8, 8), value, 16)) return std::nullopt;
    // On a little-endian machine "0100007F" parses to 0x0100007F, which lies in memory as 7F 00 00
    // 01, that is 127.0.0.1.
    std::memcpy(bytes + word * 4, &value, 4);
  }
  TcpEndpoint endpoint;
  if (hex.size() == 8)
    endpoint = mapped_ipv4(bytes);
  else
    std::memcpy(endpoint.address.data(), bytes, 16);
  // Unlike the address, the port is printed as a plain number: "1F90" is 8080 without any byte
  // swap.
  if (!parse_number(text.substr(colon + 1), endpoint.port, 16)) return std::nullopt;
  return endpoint;
}

std::optional<TcpEndpoint> endpoint_of(const sockaddr_storage& address) {
  if (address.ss_family == AF_INET) {
    const auto& in = reinterpret_cast<const sockaddr_in&>(address);
    TcpEndpoint endpoint = mapped_ipv4(&in.sin_addr);
    // Host order is what parse_endpoint() yields for a port, so without ntohs no row would match
    // on a little-endian machine.
    endpoint.port = ntohs(in.sin_port);
    return endpoint;
  }
  if (address.ss_family == AF_INET6) {
    const auto& in6 = reinterpret_cast<const sockaddr_in6&>(address);
    TcpEndpoint endpoint;
    std::memcpy(endpoint.address.data(), &in6.sin6_addr, 16);
    endpoint.port = ntohs(in6.sin6_port);
    return endpoint;
  }
  return std::nullopt;
}

// 127.0.0.1:40312, or [::1]:40312.
std::string describe(const TcpEndpoint& endpoint) {
  static constexpr uint8_t kMapped[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff};
  // The "?" stays in the message if inet_ntop fails.
  char text[INET6_ADDRSTRLEN] = "?";
  const bool v4 = std::memcmp(endpoint.address.data(), kMapped, sizeof kMapped) == 0;
  inet_ntop(v4 ? AF_INET : AF_INET6, endpoint.address.data() + (v4 ? 12 : 0), text, sizeof text);
  const std::string address = v4 ? text : "[" + std::string(text) + "]";
  return address + ":" + std::to_string(endpoint.port);
}

}  // namespace

std::optional<TcpTableRow> parse_tcp_table_row(std::string_view line) {
  if (line.size() > kLongestRow) return std::nullopt;
  // The colon test below drops the heading, whose first word is "sl" where a row has a number such
  // as "0:".
  const std::vector<std::string_view> fields = split_on_spaces(line);
  // sl local remote st tx:rx tr:when retrnsmt uid timeout inode ...
  if (fields.size() < 10 || fields[0].empty() || fields[0].back() != ':') return std::nullopt;
  TcpTableRow row;
  const std::optional<TcpEndpoint> local = parse_endpoint(fields[1]);
  const std::optional<TcpEndpoint> remote = parse_endpoint(fields[2]);
  if (!local || !remote || fields[3].size() != 2 || !parse_number(fields[3], row.state, 16) ||
      !parse_number(fields[7], row.uid, 10) || !parse_number(fields[9], row.inode, 10))
    return std::nullopt;
  row.local = *local;
  row.remote = *remote;
  return row;
}

std::optional<uint32_t> socket_owner(std::istream& table, const TcpEndpoint& local, const TcpEndpoint& remote) {
  std::string line;
  while (std::getline(table, line)) {
    const std::optional<TcpTableRow> row = parse_tcp_table_row(line);
    // A TIME_WAIT row shows uid 0 for a socket that has no owner; inode 0 is
    // a socket no process holds.
    if (row && row->local == local && row->remote == remote && row->state != kTimeWait && row->inode != 0)
      return row->uid;
  }
  return std::nullopt;
}

PeerVerdict check_peer(int fd, uid_t allowed, const std::array<const char*, 2>& tables) {
  sockaddr_storage ours{}, theirs{};
  socklen_t our_length = sizeof ours, their_length = sizeof theirs;
  if (getsockname(fd, reinterpret_cast<sockaddr*>(&ours), &our_length) != 0 ||
      getpeername(fd, reinterpret_cast<sockaddr*>(&theirs), &their_length) != 0)
    return {false, std::string("debugger client refused: cannot tell its address: ") + std::strerror(errno)};
  const std::optional<TcpEndpoint> local = endpoint_of(ours);
  const std::optional<TcpEndpoint> peer = endpoint_of(theirs);
  if (!local || !peer) return {false, "debugger client refused: not a TCP connection"};
  const std::string who = "debugger client " + describe(*peer) + " refused: ";
  std::string unreadable;
  bool read_one = false;
  for (const char* path : tables) {
    std::ifstream table(path);
    if (!table) {
      // Only the first open error is kept, and it is reported only if no table could be opened;
      // one readable table is enough to go on.
      if (unreadable.empty()) unreadable = std::string(path) + ": " + std::strerror(errno);
      continue;
    }
    read_one = true;
    // The client's socket is the row whose local end is the client and whose remote end is us.
    if (const std::optional<uint32_t> uid = socket_owner(table, *peer, *local)) {
      // The first row found settles the matter: a different uid refuses at once, without a look in
      // the next table.
      if (*uid == allowed) return {true, ""};
      return {false, who + "uid " + std::to_string(*uid) + ", not dcterm's uid " + std::to_string(allowed)};
    }
  }
  if (!read_one) return {false, who + "cannot tell its uid (" + unreadable + ")"};
  return {false, who + "cannot tell its uid (no socket of it in " + tables[0] + " or " + tables[1] + ")"};
}
