#pragma once
// The web front end's server, on a thread of its own: HTTP for the page's
// built-in files and a WebSocket for each page that watches the terminal.
// One page holds the keys (the first, or the last that took them); the
// others watch. Every page gets the current screen as it joins and each new
// one as it is published; what a page sends is read and checked here, and
// only the key holder's messages go on to the terminal.
//
// Limits: 32 connections at once, 16 of them watching pages; requests of 8 KiB
// of header without a body, read within 10 s; messages of kMaxWebMessage
// bytes; a page that leaves 256 messages unread is cut off.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "sim/web/web_address.h"
#include "sim/web/web_message.h"

namespace web {
class Hub;
}

class WebServer {
 public:
  // A checked message of the key holder, on the server's thread; from: the page.
  using Deliver = std::function<void(const WebMessage& message, uint64_t from)>;

  WebServer();
  ~WebServer();
  WebServer(const WebServer&) = delete;
  WebServer& operator=(const WebServer&) = delete;

  // Binds the address; false, with error set, when it cannot. token: what
  // every address of the page must carry (empty: none, loopback names only).
  bool listen(const WebAddress& address, const std::string& token, std::string& error);
  uint16_t port() const;
  // Starts serving. greeting: the members of the hello message every page
  // gets as it joins, as JSON text (",\"legend\":[...]").
  void start(std::string greeting, Deliver deliver);
  // From any thread: the screen for every page, kept for those that join later.
  void publish_screen(std::string json);
  // From any thread: a message for every page, or for one.
  void broadcast(std::string json);
  void send_to(uint64_t page, std::string json);
  // Sends last to every page, closes them and stops, waiting at most a second.
  void finish(std::string last);

 private:
  std::unique_ptr<web::Hub> hub_;
};
