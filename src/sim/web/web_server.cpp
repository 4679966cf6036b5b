/*
 * Joins two sides: WebServer's methods, called from other threads, and the Hub, whose state has no
 * lock because once started it is used on the thread that runs io. Screens and messages cross over
 * as posted lambdas that share one immutable string among all pages. listen() must succeed before
 * start(), which opens the flow of messages to deliver; finish() or the destructor stops io and
 * joins the thread.
 */
#include "sim/web/web_server.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "sim/web/web_hub.h"

namespace web {

// The count is a plain number, so while the server runs, slots must be made and destroyed on its
// thread.
ConnectionSlot::ConnectionSlot(Hub& hub) : hub_(hub) { ++hub_.connections; }
ConnectionSlot::~ConnectionSlot() { --hub_.connections; }

Text refusal(std::string_view why) {
  nlohmann::json message{{"v", kWebProtocolVersion}, {"t", "refused"}, {"text", why}};
  return std::make_shared<const std::string>(message.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

// A connection beyond the limit is closed at once. When accepting itself
// fails (no descriptors left), the next try waits a moment instead of spinning.
void Hub::accept() {
  acceptor.async_accept([this](beast::error_code error, tcp::socket socket) {
    // finish() closes the acceptor, which completes the pending accept with operation_aborted;
    // returning without another accept() ends the chain.
    if (ending || error == net::error::operation_aborted) return;
    if (error) {
      retry_.expires_after(std::chrono::milliseconds(100));
      retry_.async_wait([this](beast::error_code e) {
        if (!e) accept();
      });
      return;
    }
    // Tested before the new slot counts itself: with 31 open the next is served, with 32 the
    // socket is not moved on and closes as the handler returns.
    if (connections < kMaxConnections) serve_http(std::move(socket), *this, std::make_unique<ConnectionSlot>(*this));
    accept();
  });
}

void Hub::join(const std::shared_ptr<PageSocket>& page) {
  pages_.push_back(page);
  // 0 stands for no holder; it matches no page because next_id() starts at 1.
  if (holder_ == 0) holder_ = page->id();
  page->send(std::make_shared<const std::string>("{\"v\":1,\"t\":\"hello\"" + greeting + "}"));
  // Screens are published only when they change, so a page joining later would stay blank without
  // the kept one.
  if (screen_) page->send(screen_);
  send_roles();
}

// The keys go on to the page that has watched longest.
void Hub::leave(const PageSocket& page) {
  const auto it = std::find_if(pages_.begin(), pages_.end(), [&](const auto& p) { return p.get() == &page; });
  if (it == pages_.end()) return;
  pages_.erase(it);
  // With pages 1, 2 and 3 and the keys at 1, its leaving passes them to 2; if 3 had taken them and
  // leaves, they go back to 1.
  if (holder_ == page.id()) holder_ = pages_.empty() ? 0 : pages_.front()->id();
  if (!ending) send_roles();
  settle_end();
}

void Hub::message(PageSocket& page, std::string_view text) {
  std::string error;
  const std::optional<WebMessage> message = read_web_message(text, error);
  if (!message) return page.send(refusal(error));
  // Settled here and not delivered, since it is the one message that a page without the keys may
  // send.
  if (message->kind == WebMessage::Kind::Take) {
    holder_ = page.id();
    return send_roles();
  }
  if (holder_ != page.id()) return page.send(refusal("view only: take over to use the keys"));
  if (!ending) deliver(*message, page.id());
}

void Hub::send_roles() {
  const std::vector<std::shared_ptr<PageSocket>> pages = pages_;  // a page cut off while sent to leaves the list
  for (const auto& page : pages) {
    const std::string role = "{\"v\":1,\"t\":\"role\",\"keys\":" + std::string(holder_ == page->id() ? "true" : "false") +
                             ",\"watchers\":" + std::to_string(pages_.size()) + "}";
    page->send(std::make_shared<const std::string>(role));
  }
}

void Hub::publish(Text screen) {
  screen_ = std::move(screen);
  broadcast(screen_);
}

void Hub::broadcast(const Text& text) {
  const std::vector<std::shared_ptr<PageSocket>> pages = pages_;
  for (const auto& page : pages) page->send(text);
}

void Hub::send_to(uint64_t id, const Text& text) {
  const std::vector<std::shared_ptr<PageSocket>> pages = pages_;
  for (const auto& page : pages)
    if (page->id() == id) page->send(text);
}

void Hub::finish(const Text& last) {
  ending = true;
  beast::error_code ignored;
  acceptor.close(ignored);
  retry_.cancel();
  screen_ = last;
  const std::vector<std::shared_ptr<PageSocket>> pages = pages_;
  for (const auto& page : pages) {
    page->send(last);
    page->close();
  }
  // Covers the case of no pages; otherwise the leave() of the last page gets here.
  settle_end();
}

void Hub::settle_end() {
  // A promise takes its value only once, and a second set_value() would throw.
  if (!ending || !pages_.empty() || finish_told_) return;
  finish_told_ = true;
  finished.set_value();
}

}  // namespace web

WebServer::WebServer() : hub_(std::make_unique<web::Hub>()) {}

WebServer::~WebServer() {
  // Not joinable when the server was never started or finish() has joined already. Otherwise the
  // join is needed, because destroying a joinable std::thread ends the process.
  if (!hub_->thread.joinable()) return;
  hub_->io.stop();
  hub_->thread.join();
}

bool WebServer::listen(const WebAddress& address, const std::string& token, std::string& error) {
  using namespace web;
  beast::error_code failure;
  const net::ip::address ip = net::ip::make_address(address.host, failure);
  const tcp::endpoint endpoint(ip, address.port);
  tcp::acceptor& acceptor = hub_->acceptor;
  // Each step runs only while failure is clear, so the message tells of the first one that failed.
  if (!failure) acceptor.open(endpoint.protocol(), failure);
  // Lets a restarted program bind the port while old connections on it are still in TIME_WAIT.
  if (!failure) acceptor.set_option(net::socket_base::reuse_address(true), failure);
  if (!failure) acceptor.bind(endpoint, failure);
  if (!failure) acceptor.listen(net::socket_base::max_listen_connections, failure);
  if (failure) {
    error = "cannot listen on " + page_address(address, address.port, "") + ": " + failure.message();
    return false;
  }
  // Read back from the socket, since a requested port of 0 makes the system choose one.
  hub_->port = acceptor.local_endpoint().port();
  hub_->token = token;
  return true;
}

uint16_t WebServer::port() const { return hub_->port; }

void WebServer::start(std::string greeting, Deliver deliver) {
  // Both are set before the thread exists, so the hub can read them without a lock.
  hub_->greeting = std::move(greeting);
  hub_->deliver = std::move(deliver);
  // Keeps run() from returning when no handler is pending, so that later posts still find it
  // running.
  hub_->work = std::make_unique<web::net::executor_work_guard<web::net::io_context::executor_type>>(
      hub_->io.get_executor());
  hub_->accept();
  hub_->thread = std::thread([hub = hub_.get()] { hub->io.run(); });
}

void WebServer::publish_screen(std::string json) {
  auto text = std::make_shared<const std::string>(std::move(json));
  web::net::post(hub_->io, [hub = hub_.get(), text] { hub->publish(text); });
}

void WebServer::broadcast(std::string json) {
  auto text = std::make_shared<const std::string>(std::move(json));
  web::net::post(hub_->io, [hub = hub_.get(), text] { hub->broadcast(text); });
}

void WebServer::send_to(uint64_t page, std::string json) {
  auto text = std::make_shared<const std::string>(std::move(json));
  web::net::post(hub_->io, [hub = hub_.get(), text, page] { hub->send_to(page, text); });
}

void WebServer::finish(std::string last) {
  // Also stops a second call, for which get_future() would throw.
  if (!hub_->thread.joinable()) return;
  auto text = std::make_shared<const std::string>(std::move(last));
  std::future<void> finished = hub_->finished.get_future();
  web::net::post(hub_->io, [hub = hub_.get(), text] { hub->finish(text); });
  // Ends early once all pages have left. After a timeout, stop() makes run() return without
  // waiting for sockets that are still closing.
  finished.wait_for(std::chrono::seconds(1));
  hub_->io.stop();
  hub_->thread.join();
}
