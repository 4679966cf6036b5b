// A watching page's WebSocket: text messages of kMaxWebMessage bytes in,
// the screens and answers out in the order they were sent. No pings and no
// idle timer: a page that watches a terminal at rest costs no wake-up.
#include "sim/web/web_hub.h"

namespace web {

PageSocket::PageSocket(beast::tcp_stream stream, Hub& hub, std::unique_ptr<ConnectionSlot> slot, uint64_t id)
    : socket_(std::move(stream)), hub_(hub), slot_(std::move(slot)), id_(id) {}

void PageSocket::start(http::request<http::empty_body> request) {
  beast::get_lowest_layer(socket_).expires_never();
  socket_.set_option(websocket::stream_base::timeout{kRequestTime, websocket::stream_base::none(), false});
  socket_.read_message_max(kMaxWebMessage);
  socket_.text(true);
  socket_.async_accept(request, [self = shared_from_this()](beast::error_code error) {
    if (error) return;
    self->joined_ = true;
    self->hub_.join(self);
    self->read();
  });
}

void PageSocket::read() {
  socket_.async_read(buffer_, [self = shared_from_this()](beast::error_code error, size_t) { self->on_read(error); });
}

void PageSocket::on_read(beast::error_code error) {
  if (error) {
    if (joined_) hub_.leave(*this);
    joined_ = false;
    return;
  }
  if (!socket_.got_text()) {
    send(refusal("text messages only"));
  } else {
    const auto data = buffer_.cdata();
    hub_.message(*this, std::string_view(static_cast<const char*>(data.data()), data.size()));
  }
  buffer_.consume(buffer_.size());
  read();
}

void PageSocket::send(Text text) {
  if (closing_ || !joined_) return;
  if (queue_.size() >= kMaxUnread) return cut();
  queue_.push_back(std::move(text));
  if (queue_.size() == 1) write_next();
}

void PageSocket::write_next() {
  socket_.async_write(net::buffer(*queue_.front()), [self = shared_from_this()](beast::error_code error, size_t) {
    if (error) return self->cut();
    self->queue_.pop_front();
    if (!self->queue_.empty()) return self->write_next();
    if (self->closing_)
      self->socket_.async_close(websocket::close_code::going_away, [self](beast::error_code) { self->cut(); });
  });
}

void PageSocket::close() {
  if (closing_ || !joined_) return;
  closing_ = true;
  if (queue_.empty())
    socket_.async_close(websocket::close_code::going_away, [self = shared_from_this()](beast::error_code) { self->cut(); });
}

// The pending read ends with an error and the page leaves.
void PageSocket::cut() {
  beast::error_code ignored;
  beast::get_lowest_layer(socket_).socket().close(ignored);
  if (joined_) hub_.leave(*this);
  joined_ = false;
}

}  // namespace web
