/*
 * Carries debug protocol messages over a pair of descriptors. One thread reads bytes, lets
 * MessageReader cut them into bodies and pushes valid requests to the queue, while respond(),
 * fail(), event() and output() all funnel into send(), which frames and writes. The queue is
 * closed when reading ends, be it by end of input, a read error or an oversized body.
 */
#include "sim/dap/protocol_channel.h"

#include <unistd.h>

#include <cerrno>

#include "sim/dap/message_reader.h"

using nlohmann::json;

ProtocolChannel::ProtocolChannel(int in_fd, int out_fd, RequestQueue& queue, bool owns_fds)
    : in_fd_(in_fd), out_fd_(out_fd), queue_(queue), owns_fds_(owns_fds) {}

ProtocolChannel::~ProtocolChannel() {
  if (reader_.joinable()) reader_.detach();
  if (!owns_fds_) return;
  close(in_fd_);
  // Both may be the same descriptor; closing it twice could hit an unrelated file that had since
  // been given the number.
  if (out_fd_ != in_fd_) close(out_fd_);
}

void ProtocolChannel::start() { reader_ = std::thread([this] { read_loop(); }); }

void ProtocolChannel::join() {
  if (reader_.joinable()) reader_.join();
}

void ProtocolChannel::read_loop() {
  MessageReader reader;
  char buffer[4096];
  for (;;) {
    const ssize_t n = read(in_fd_, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    reader.feed(buffer, static_cast<size_t>(n));
    // One read can hold several messages or part of one, so the reader is drained before the next
    // read.
    while (auto item = reader.next()) {
      if (!item->ok) {
        reject(json(), (item->ends_stream ? "refused the connection: " : "dropped a malformed frame: ") + item->error);
        if (item->ends_stream) return queue_.close();
        continue;
      }
      // With exceptions off, bad JSON yields a discarded value, so the loop can reject it and
      // carry on.
      json message = json::parse(item->body, nullptr, false);
      if (message.is_discarded()) {
        reject(json(), "the message is not valid JSON");
      } else if (!message.is_object() || message.value("type", json()) != "request" ||
                 !message.contains("command") || !message["command"].is_string()) {
        reject(message, "the message is not a request");
      } else {
        queue_.push(std::move(message));
      }
    }
  }
  queue_.close();
}

void ProtocolChannel::reject(const json& message, const std::string& why) {
  // These values stand for whatever the message lacks or holds in the wrong type.
  json request = {{"seq", 0}, {"command", ""}};
  if (message.is_object()) {
    if (message.contains("seq") && message["seq"].is_number_integer()) request["seq"] = message["seq"];
    if (message.contains("command") && message["command"].is_string()) request["command"] = message["command"];
  }
  fail(request, why);
}

void ProtocolChannel::send(json message) {
  // The lock spans numbering and the whole write, so frames from different threads do not
  // interleave and seq follows the order sent.
  std::lock_guard<std::mutex> lock(write_mutex_);
  if (broken_) return;
  message["seq"] = seq_++;
  // Invalid UTF-8 in a string is replaced; the default handler would throw.
  const std::string body = message.dump(-1, ' ', false, json::error_handler_t::replace);
  const std::string frame = "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
  for (size_t done = 0; done < frame.size();) {
    const ssize_t n = write(out_fd_, frame.data() + done, frame.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // A failed write may leave half a frame behind, which would garble any later one, so further
      // sends are dropped.
      broken_ = true;
      return;
    }
    done += static_cast<size_t>(n);
  }
}

namespace {
json request_seq(const json& request) {
  return request.contains("seq") && request["seq"].is_number_integer() ? request["seq"] : json(0);
}
std::string command_of(const json& request) {
  return request.contains("command") && request["command"].is_string() ? request["command"].get<std::string>() : "";
}
}  // namespace

void ProtocolChannel::respond(const json& request, json body) {
  send({{"type", "response"}, {"request_seq", request_seq(request)}, {"success", true},
        {"command", command_of(request)}, {"body", std::move(body)}});
}

void ProtocolChannel::fail(const json& request, const std::string& message) {
  send({{"type", "response"}, {"request_seq", request_seq(request)}, {"success", false},
        {"command", command_of(request)}, {"message", message}});
}

void ProtocolChannel::event(const std::string& name, json body) {
  send({{"type", "event"}, {"event", name}, {"body", std::move(body)}});
}

void ProtocolChannel::output(const std::string& text, const std::string& category) {
  event("output", {{"category", category}, {"output", text + "\n"}});
}
