#pragma once
// One client connection of the debug protocol: a reader thread that frames
// and parses what the client sends and queues its requests, and a writer that
// numbers and frames what the adapter sends (responses and events), safe to
// call from either thread.
#include <mutex>
#include <string>
#include <thread>

#include <nlohmann/json.hpp>

#include "sim/dap/request_queue.h"

class ProtocolChannel {
 public:
  // Reads from in_fd and writes to out_fd (which may be the same socket);
  // closes them at the end when it owns them.
  ProtocolChannel(int in_fd, int out_fd, RequestQueue& queue, bool owns_fds);
  ~ProtocolChannel();
  ProtocolChannel(const ProtocolChannel&) = delete;
  ProtocolChannel& operator=(const ProtocolChannel&) = delete;

  void start();
  // Waits for the reader to finish (the client's stream ended).
  void join();

  void respond(const nlohmann::json& request, nlohmann::json body = nlohmann::json::object());
  void fail(const nlohmann::json& request, const std::string& message);
  void event(const std::string& name, nlohmann::json body = nlohmann::json::object());
  // A line for the debug console: "console", "stdout", "stderr" or "important".
  void output(const std::string& text, const std::string& category = "console");

 private:
  void read_loop();
  void send(nlohmann::json message);
  // A message that is not a request, or not JSON: an error response with what can be known of it.
  void reject(const nlohmann::json& message, const std::string& why);

  int in_fd_;
  int out_fd_;
  RequestQueue& queue_;
  std::thread reader_;
  std::mutex write_mutex_;
  int seq_ = 1;
  bool broken_ = false;  // the client is gone; sending is a no-op
  bool owns_fds_;
};

// A client: what it sent, waiting for the runtime's thread, and the way back.
struct Connection {
  Connection(int in_fd, int out_fd, bool owns_fds) : channel(in_fd, out_fd, queue, owns_fds) {}
  RequestQueue queue;
  ProtocolChannel channel;
};
