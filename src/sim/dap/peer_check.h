#pragma once
// Who may drive a run through the debug port: only a client whose socket
// belongs to the user dcterm runs as. A loopback TCP connection carries no
// credentials, but the kernel's socket tables (/proc/net/tcp and tcp6) name
// the owner of every socket, the client's end of the connection included.
#include <sys/types.h>

#include <array>
#include <cstdint>
#include <istream>
#include <optional>
#include <string>
#include <string_view>

// An address and port in IPv6 form; an IPv4 address is held as ::ffff:a.b.c.d,
// so that a client's IPv4 socket and a dual-stack one compare alike.
struct TcpEndpoint {
  std::array<uint8_t, 16> address{};
  uint16_t port = 0;
  bool operator==(const TcpEndpoint&) const = default;
};

// One socket of the tables.
struct TcpTableRow {
  TcpEndpoint local;
  TcpEndpoint remote;
  uint8_t state = 0;
  uint32_t uid = 0;
  uint64_t inode = 0;
};

// A row of /proc/net/tcp or /proc/net/tcp6 as this machine's kernel writes
// it (addresses as the raw words in hex); nothing for the heading or a line
// of another form.
std::optional<TcpTableRow> parse_tcp_table_row(std::string_view line);

// The uid of the socket held by a process whose local end is `local` and
// remote end is `remote`, from a table's text. A connection in TIME_WAIT or
// one nobody holds any longer has no owner to tell.
std::optional<uint32_t> socket_owner(std::istream& table, const TcpEndpoint& local, const TcpEndpoint& remote);

struct PeerVerdict {
  bool accepted = false;
  std::string reason;  // why not, naming the peer's address and uid
};

// Whether the client on the accepted socket fd belongs to the user `allowed`,
// looked up in the given tables; refused when it cannot be told.
PeerVerdict check_peer(int fd, uid_t allowed,
                       const std::array<const char*, 2>& tables = {"/proc/net/tcp", "/proc/net/tcp6"});
