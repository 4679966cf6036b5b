#include "lsp/server.h"

#include "lsp/dispatcher.h"
#include "lsp/frame_reader.h"

namespace lsp {

namespace {

void send(std::ostream& output, const Json& message) {
  // Texts from the client may hold bytes that are not UTF-8; they go back replaced.
  const std::string body = message.dump(-1, ' ', false, Json::error_handler_t::replace);
  output << "Content-Length: " << body.size() << "\r\n\r\n" << body;
  output.flush();
}

}  // namespace

int run_server(std::streambuf& input, std::ostream& output, std::ostream& log) {
  FrameReader reader(input);
  Dispatcher dispatcher;
  while (std::optional<Frame> frame = reader.next()) {
    if (!frame->ok) {
      log << "dctool lsp: dropped a frame: " << frame->error << "\n";
      continue;
    }
    for (const Json& message : dispatcher.handle_body(frame->body)) send(output, message);
    if (dispatcher.exited()) return dispatcher.exit_status();
  }
  return 1;
}

}  // namespace lsp
