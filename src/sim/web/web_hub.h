#pragma once
// Inside the web server (on its thread alone): the connections, the pages
// that watch and which of them holds the keys.
// Boost 1.74 uses std::exchange without including <utility> in C++20.
#include <utility>

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>

#include <deque>
#include <future>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "sim/web/web_server.h"

namespace web {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using tcp = net::ip::tcp;

constexpr size_t kMaxConnections = 32;
constexpr size_t kMaxWatchers = 16;
constexpr size_t kMaxUnread = 256;
constexpr unsigned kMaxRequestHeader = 8192;
constexpr auto kRequestTime = std::chrono::seconds(10);

using Text = std::shared_ptr<const std::string>;

class Hub;

// One of the connections counted against kMaxConnections, for its life.
class ConnectionSlot {
 public:
  explicit ConnectionSlot(Hub& hub);
  ~ConnectionSlot();
  ConnectionSlot(const ConnectionSlot&) = delete;
  ConnectionSlot& operator=(const ConnectionSlot&) = delete;

 private:
  Hub& hub_;
};

// A watching page's WebSocket.
class PageSocket : public std::enable_shared_from_this<PageSocket> {
 public:
  PageSocket(beast::tcp_stream stream, Hub& hub, std::unique_ptr<ConnectionSlot> slot, uint64_t id);
  void start(http::request<http::empty_body> request);
  void send(Text text);
  // Closes once what is queued was sent.
  void close();
  uint64_t id() const { return id_; }

 private:
  void read();
  void on_read(beast::error_code error);
  void write_next();
  void cut();

  websocket::stream<beast::tcp_stream> socket_;
  Hub& hub_;
  std::unique_ptr<ConnectionSlot> slot_;
  uint64_t id_;
  beast::flat_buffer buffer_;
  std::deque<Text> queue_;
  bool joined_ = false;
  bool closing_ = false;
};

// An HTTP request: a file of the page, or the start of a page's WebSocket.
void serve_http(tcp::socket socket, Hub& hub, std::unique_ptr<ConnectionSlot> slot);

class Hub {
 public:
  net::io_context io;
  tcp::acceptor acceptor{io};
  std::string token;
  uint16_t port = 0;
  size_t connections = 0;
  bool ending = false;

  void accept();
  void join(const std::shared_ptr<PageSocket>& page);
  void leave(const PageSocket& page);
  void message(PageSocket& page, std::string_view text);
  size_t watchers() const { return pages_.size(); }
  uint64_t next_id() { return ++last_id_; }

  void publish(Text screen);
  void broadcast(const Text& text);
  void send_to(uint64_t page, const Text& text);
  void finish(const Text& last);

  std::string greeting;
  WebServer::Deliver deliver;
  std::promise<void> finished;
  std::thread thread;
  std::unique_ptr<net::executor_work_guard<net::io_context::executor_type>> work;

 private:
  void send_roles();
  void settle_end();

  std::vector<std::shared_ptr<PageSocket>> pages_;  // in the order they joined
  uint64_t holder_ = 0;
  uint64_t last_id_ = 0;
  Text screen_;
  bool finish_told_ = false;
  net::steady_timer retry_{io};
};

// {"v":1,"t":"refused","text":...}
Text refusal(std::string_view why);

}  // namespace web
