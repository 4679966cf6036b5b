// One HTTP request a connection: the page's files from the built-in table,
// or the upgrade to a page's WebSocket; anything else is refused.
#include <string>

#include "sim/web/request_check.h"
#include "sim/web/web_hub.h"

namespace web {

namespace {

// default-src 'none' refuses whatever the other directives do not name. 'self' does not cover
// inline script or style, so the page must keep both in files of their own.
constexpr const char* kContentSecurity =
    "default-src 'none'; script-src 'self'; style-src 'self'; connect-src 'self'; img-src 'self'; "
    "frame-ancestors 'none'";

// Lives through the shared_ptr its pending handler holds: when the last handler returns, the
// session ends, and the socket and the slot go with it unless upgrade has passed them on.
class HttpSession : public std::enable_shared_from_this<HttpSession> {
 public:
  HttpSession(tcp::socket socket, Hub& hub, std::unique_ptr<ConnectionSlot> slot)
      : stream_(std::move(socket)), hub_(hub), slot_(std::move(slot)) {}

  void run() {
    // Limits must be set before the read starts. A body limit of 0 makes a request with a body
    // fail to parse, and a failed read closes the connection without an answer. The time limit is
    // not renewed, so it covers the response as well.
    parser_.header_limit(kMaxRequestHeader);
    parser_.body_limit(0);
    stream_.expires_after(kRequestTime);
    http::async_read(stream_, buffer_, parser_,
                     [self = shared_from_this()](beast::error_code error, size_t) {
                       if (!error) self->answer();
                     });
  }

 private:
  // The host is checked first, so a request under a foreign name learns nothing about methods,
  // paths or the token.
  void answer() {
    const http::request<http::empty_body>& request = parser_.get();
    const std::string_view host = request[http::field::host];
    if (!host_allowed(host, hub_.port, !hub_.token.empty())) return respond(http::status::forbidden, "forbidden\n");
    if (request.method() != http::verb::get) return respond(http::status::method_not_allowed, "GET only\n");
    const RequestRoute route = route_request(request.target(), hub_.token);
    switch (route.kind) {
      case RequestRoute::Kind::NotFound: return respond(http::status::not_found, "not found\n");
      case RequestRoute::Kind::Redirect: return respond(http::status::found, "", "/" + hub_.token + "/");
      case RequestRoute::Kind::File:
        return respond(http::status::ok,
                       std::string(reinterpret_cast<const char*>(route.file->bytes), route.file->size), "",
                       route.file->content_type);
      case RequestRoute::Kind::Socket: return upgrade(host);
    }
  }

  // host is a view into the request that parser_ holds, so it must not be used after
  // parser_.release().
  void upgrade(std::string_view host) {
    const http::request<http::empty_body>& request = parser_.get();
    if (!websocket::is_upgrade(request)) return respond(http::status::bad_request, "a WebSocket is expected here\n");
    if (!origin_allowed(request[http::field::origin], host))
      return respond(http::status::forbidden, "the page's own origin only\n");
    if (hub_.watchers() >= kMaxWatchers || hub_.ending)
      return respond(http::status::service_unavailable, "too many pages watch this terminal\n");
    // From here the session has neither stream nor slot, so every refusal has to be sent above
    // this line.
    const auto page = std::make_shared<PageSocket>(std::move(stream_), hub_, std::move(slot_), hub_.next_id());
    page->start(parser_.release());
  }

  void respond(http::status status, std::string body, const std::string& location = "",
               const char* type = "text/plain; charset=utf-8") {
    auto response = std::make_shared<http::response<http::string_body>>(status, 11);
    response->set(http::field::content_type, type);
    response->set(http::field::cache_control, "no-store");
    response->set("X-Content-Type-Options", "nosniff");
    response->set("Content-Security-Policy", kContentSecurity);
    response->set("Referrer-Policy", "no-referrer");
    if (!location.empty()) response->set(http::field::location, location);
    // One request a connection: the client is told not to send another.
    response->keep_alive(false);
    response->body() = std::move(body);
    response->prepare_payload();
    // The handler holds response because async_write only refers to it. Shutting down the sending
    // side afterwards marks the end for the client.
    http::async_write(stream_, *response, [self = shared_from_this(), response](beast::error_code, size_t) {
      beast::error_code ignored;
      self->stream_.socket().shutdown(tcp::socket::shutdown_send, ignored);
    });
  }

  beast::tcp_stream stream_;
  Hub& hub_;
  std::unique_ptr<ConnectionSlot> slot_;
  beast::flat_buffer buffer_{kMaxRequestHeader};
  http::request_parser<http::empty_body> parser_;
};

}  // namespace

void serve_http(tcp::socket socket, Hub& hub, std::unique_ptr<ConnectionSlot> slot) {
  std::make_shared<HttpSession>(std::move(socket), hub, std::move(slot))->run();
}

}  // namespace web
