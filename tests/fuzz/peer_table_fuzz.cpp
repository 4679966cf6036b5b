// The debug port's peer check reads the kernel's socket tables: on any text
// a row parses or is refused, and looking up an owner never reads past it.
#include <cstdint>
#include <sstream>
#include <string>

#include "sim/dap/peer_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::istringstream lines(text);
  std::string line;
  TcpEndpoint any;
  while (std::getline(lines, line))
    if (const auto row = parse_tcp_table_row(line)) any = row->remote;
  std::istringstream table(text);
  (void)socket_owner(table, any, any);
  return 0;
}
