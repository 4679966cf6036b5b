// The HTTP port on Boost.Beast over Boost.Asio, one thread, one io_context.
#include "collect/status_server.h"

#include <sys/socket.h>

#include <utility>  // before Asio 1.74, which uses std::exchange unincluded

#include <boost/asio.hpp>
#include <boost/beast.hpp>
#include <cstring>
#include <thread>

#include "collect/collect_options.h"
#include "collect/metrics.h"
#include "collect/status_page.h"
#include "collect/status_report.h"
#include "platform/serial_tcp.h"

namespace collect {

namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

constexpr size_t kSessionLimit = 64;            // connections served at once; more are closed
constexpr std::chrono::seconds kIdleLimit{30};  // a connection that sends no request for this long is closed
// Bounds the parser's header and also the session's read buffer.
constexpr unsigned kHeaderLimit = 8192;

struct Page {
  const char* path;
  const char* type;
  std::string_view body;
};

const Page kPages[] = {
    {"/", "text/html; charset=utf-8", status_page_html()},
    {"/status.js", "text/javascript; charset=utf-8", status_page_js()},
    {"/status.css", "text/css; charset=utf-8", status_page_css()},
};

struct Server;

// One connection: read() parses a request, answer() writes the reply, and the write's handler
// calls read() again while the connection is kept alive. Pending handlers hold a shared_ptr to the
// session, so it ends when a handler starts no further operation. It must be owned by a shared_ptr
// before read(), which calls shared_from_this().
class Session : public std::enable_shared_from_this<Session> {
 public:
  Session(tcp::socket socket, Server& server);
  ~Session();
  void read();

 private:
  void answer(const http::request<http::empty_body>& request);
  tcp::socket& socket() { return stream_.socket(); }

  beast::tcp_stream stream_;
  Server& server_;
  beast::flat_buffer buffer_{kHeaderLimit};
  std::optional<http::request_parser<http::empty_body>> parser_;
  // A member because async_write refers to it until its handler runs, after answer() has returned.
  http::response<http::string_body> response_;
};

struct Server : StatusServer {
  size_t sessions = 0;  // first, so that it outlives the sessions the io_context still holds
  asio::io_context io{1};
  tcp::acceptor acceptor{io};
  std::string bound;
  std::thread thread;

  ~Server() override {
    // stop() makes run() return without waiting for open connections; the join must come before
    // the members the thread uses are destroyed. joinable() is false when start_status_server()
    // failed before starting the thread.
    io.stop();
    if (thread.joinable()) thread.join();
  }
  std::string address() const override { return bound; }

  void accept() {
    acceptor.async_accept([this](beast::error_code error, tcp::socket socket) {
      if (error == asio::error::operation_aborted) return;
      // At the limit the socket is destroyed unused, so a 65th connection closes without an
      // answer.
      if (!error && sessions < kSessionLimit) std::make_shared<Session>(std::move(socket), *this)->read();
      accept();
    });
  }
};

Session::Session(tcp::socket socket, Server& server) : stream_(std::move(socket)), server_(server) {
  ++server_.sessions;
}

Session::~Session() { --server_.sessions; }

void Session::read() {
  // A parser serves one message, so each request gets a new one; buffer_ stays, as it may already
  // hold the start of the next request.
  parser_.emplace();
  parser_->header_limit(kHeaderLimit);
  // Set anew for each request; answer() sets no limit of its own, so writing the reply shares
  // these 30 s.
  stream_.expires_after(kIdleLimit);
  http::async_read(stream_, buffer_, *parser_, [self = shared_from_this()](beast::error_code error, size_t) {
    if (error) {
      // A request that breaks the limits or the grammar gets no answer but the closing.
      beast::error_code ignored;
      self->socket().shutdown(tcp::socket::shutdown_both, ignored);
      return;
    }
    self->answer(self->parser_->get());
  });
}

void Session::answer(const http::request<http::empty_body>& request) {
  // Clears the previous reply on this connection, whose Allow or Content-Security-Policy would
  // otherwise carry over.
  response_ = {};
  response_.version(request.version());
  response_.keep_alive(request.keep_alive());
  response_.set(http::field::server, "dctool-collect");
  response_.set("X-Content-Type-Options", "nosniff");
  response_.set(http::field::cache_control, "no-store");
  const std::string_view target(request.target().data(), request.target().size());
  const std::string_view path = target.substr(0, target.find('?'));
  const auto reply = [&](http::status status, const char* type, std::string body) {
    response_.result(status);
    response_.set(http::field::content_type, type);
    response_.body() = std::move(body);
  };
  if (request.method() != http::verb::get && request.method() != http::verb::head) {
    reply(http::status::method_not_allowed, "text/plain; charset=utf-8", "GET or HEAD only\n");
    response_.set(http::field::allow, "GET, HEAD");
  } else if (path == "/metrics") {
    reply(http::status::ok, "text/plain; version=0.0.4; charset=utf-8",
          prometheus_text(metrics().snapshot(), DCTERM_VERSION));
  } else if (path == "/status.json") {
    reply(http::status::ok, "application/json", status_json(metrics().snapshot(), DCTERM_VERSION));
  } else {
    // The answer unless a page matches below, whose reply() then replaces status, type and body.
    reply(http::status::not_found, "text/plain; charset=utf-8", "not found\n");
    for (const Page& page : kPages) {
      if (path != page.path) continue;
      reply(http::status::ok, page.type, std::string(page.body));
      response_.set("Content-Security-Policy",
                    "default-src 'none'; script-src 'self'; style-src 'self'; connect-src 'self'; img-src 'self'; "
                    "base-uri 'none'; form-action 'none'; frame-ancestors 'none'");
    }
  }
  // Content-Length is set before the body is dropped, so HEAD reports the length GET would send:
  // 10 for "not found\n".
  response_.prepare_payload();
  if (request.method() == http::verb::head) response_.body().clear();
  http::async_write(stream_, response_, [self = shared_from_this()](beast::error_code error, size_t) {
    if (!error && self->response_.keep_alive()) return self->read();
    beast::error_code ignored;
    self->socket().shutdown(tcp::socket::shutdown_send, ignored);
  });
}

}  // namespace

std::unique_ptr<StatusServer> start_status_server(const std::string& given, std::string& error) {
  const std::string text = listen_address(given);
  sockaddr_storage storage{};
  unsigned length = 0;
  if (!parse_tcp_address(text, storage, length, error)) return error = "--http " + error, nullptr;
  auto server = std::make_unique<Server>();
  tcp::endpoint endpoint;
  // The copied address brings its family along, from which endpoint.protocol() opens an IPv4 or
  // IPv6 socket.
  std::memcpy(endpoint.data(), &storage, length);
  beast::error_code failed;
  server->acceptor.open(endpoint.protocol(), failed);
  // Takes effect only if set before bind(). The first step to fail skips the rest, so failed keeps
  // its reason.
  if (!failed) server->acceptor.set_option(asio::socket_base::reuse_address(true), failed);
  if (!failed) server->acceptor.bind(endpoint, failed);
  if (!failed) server->acceptor.listen(asio::socket_base::max_listen_connections, failed);
  if (failed) return error = "--http " + text + ": cannot listen (" + failed.message() + ")", nullptr;
  // Read back from the socket, so that port 0 shows the port the system chose; IPv6 gets brackets,
  // as in [::1]:9100.
  const tcp::endpoint local = server->acceptor.local_endpoint();
  server->bound = (local.address().is_v6() ? "[" + local.address().to_string() + "]" : local.address().to_string()) +
                  ":" + std::to_string(local.port());
  // Must precede the thread: run() returns at once when no work is pending.
  server->accept();
  server->thread = std::thread([s = server.get()] { s->io.run(); });
  return server;
}

}  // namespace collect
