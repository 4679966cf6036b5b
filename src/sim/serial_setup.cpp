/*
 * Picks the kind of serial line from the text of the choice, opens it and attaches the record
 * file.
 */
#include "sim/serial_setup.h"

#include "platform/serial_device.h"
#include "platform/serial_pty.h"
#include "platform/serial_rfc2217.h"
#include "platform/serial_tcp.h"

std::unique_ptr<SerialLine> open_serial_line(const std::string& choice, FILE* record, std::string& error) {
  if (choice.empty()) {
    auto line = std::make_unique<RecordedSerialLine>();
    line->record_to(record);
    return line;
  }
  std::unique_ptr<FdSerialLine> line;
  if (choice == "pty") {
    std::unique_ptr<PtyLine> pty = PtyLine::open(error);
    // The host needs the path to connect; it is the last word of the line.
    if (pty) std::fprintf(stderr, "dcterm: serial line %s\n", pty->path().c_str());
    line = std::move(pty);
  } else if (const auto server = rfc2217_line_address(choice)) {
    // Tested before the plain TCP form, so an address that both would accept goes to RFC 2217.
    line = Rfc2217Line::open(*server, error);
  } else if (const auto address = tcp_line_address(choice)) {
    line = TcpLine::open(*address, error);
  } else {
    line = DeviceLine::open(choice, error);
  }
  // A failed open leaves line null, and there is nothing to record.
  if (line) line->record_to(record);
  return line;
}
