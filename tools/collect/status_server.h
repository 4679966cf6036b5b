#pragma once
// The HTTP port of --http: /metrics in the Prometheus text format, / the
// status page (with /status.js, /status.css and the /status.json it
// fetches). It runs on a thread of its own with an event loop of its own and
// reads the counts as snapshots, so that a slow reader never holds up a
// source or the store.
#include <memory>
#include <string>

namespace collect {

class StatusServer {
 public:
  virtual ~StatusServer() = default;  // stops serving; connections are closed
  virtual std::string address() const = 0;  // bound, HOST:PORT
};

// Binds [HOST:]PORT (HOST 127.0.0.1 unless given) and serves; nothing, with
// the reason, when it cannot, or when dctool was built without HTTP.
std::unique_ptr<StatusServer> start_status_server(const std::string& given, std::string& error);

}  // namespace collect
