// A dctool configured without SQLite, libpq or OpenSSL has no collector; the
// command stays in the list and says why it cannot run.
#include <iostream>

#include "dctool/subcommands.h"

namespace dctool {

int collect_command(const Arguments&) {
  std::cerr << "dctool collect: this dctool was built without the collector"
               " (install libsqlite3-dev libpq-dev libssl-dev and build it again)\n";
  return 2;
}

}  // namespace dctool
