/*
 * Brings up the web front end step by step, giving up with error set at the first step that fails.
 * The recording is opened last, so a bad address or key map does not empty an existing file.
 */
#include "sim/web/start_web.h"

#include <cstdio>
#include <memory>

#include "sim/web/web_front_end.h"
#include "sim/window/start_window.h"

FrontEnd* start_web(const Options& options, Terminal& terminal, std::string& error) {
  const std::optional<WebAddress> address = parse_web_address(options.web, error);
  if (!address) return nullptr;
  KeyMap keys;
  if (!load_key_map_file(options.keymap, keys, error)) return nullptr;
  const std::string token = address->host_given ? random_token() : "";
  if (address->host_given && token.empty()) return error = "no random token for the page's address", nullptr;
  auto server = std::make_unique<WebServer>();
  if (!server->listen(*address, token, error)) return nullptr;
  // Asked of the server, as the option may say 0, and before the server is moved away below.
  const uint16_t port = server->port();
  FILE* record = nullptr;
  if (!options.record.empty() && (record = std::fopen(options.record.c_str(), "wb")) == nullptr)
    return error = "cannot write " + options.record, nullptr;
  // Static so that the returned pointer stays valid after the return. It is built only once, so
  // this function is meant for a single call.
  static WebFrontEnd front_end(std::move(server), std::move(keys));
  front_end.record_to(record, terminal, recording_head(options, terminal.clock));
  front_end.start();
  std::fprintf(stderr, "dcterm: the terminal is at %s\n", page_address(*address, port, token).c_str());
  return &front_end;
}
