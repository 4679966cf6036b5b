// A dctool configured without nlohmann-json has no language server; the
// command stays in the list and says why it cannot run.
#include <iostream>

#include "dctool/subcommands.h"

namespace dctool {

int lsp_command(const Arguments&) {
  std::cerr << "dctool lsp: this dctool was built without the language server"
               " (install nlohmann-json3-dev and build it again)\n";
  return 2;
}

}  // namespace dctool
