// Built without Boost.Beast: --http says so.
#include "collect/status_server.h"

namespace collect {

std::unique_ptr<StatusServer> start_status_server(const std::string& given, std::string& error) {
  error = "--http " + given + ": this dctool was built without HTTP (Boost.Beast was not found)";
  return nullptr;
}

}  // namespace collect
