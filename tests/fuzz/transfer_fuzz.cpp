// The framing of dctool send and receive on arbitrary bytes: the receiver,
// fed in pieces of arbitrary sizes, reads what the terminal's RECEIVE would;
// any content the wire can carry arrives whole through a frame, however the
// frame is cut into pieces.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "host/wire_format.h"

namespace {

// Feeds bytes in pieces whose sizes come from cuts; content and trailer out.
void receive(host::WireReceiver& receiver, const std::string& bytes, const uint8_t* cuts, size_t cut_count,
             std::string& content) {
  size_t at = 0;
  for (size_t i = 0; at < bytes.size() && !receiver.done(); ++i) {
    const size_t piece = cut_count > 0 ? 1 + cuts[i % cut_count] % 64 : bytes.size();
    const size_t n = piece < bytes.size() - at ? piece : bytes.size() - at;
    const size_t used = receiver.feed(reinterpret_cast<const uint8_t*>(bytes.data()) + at, n, content);
    if (used > n || (used < n && !receiver.done())) std::abort();
    at += used;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const size_t cut_count = data[0] % 8;
  const uint8_t* cuts = data + 1;
  if (size < 1 + cut_count) return 0;
  const std::string bytes(reinterpret_cast<const char*>(data + 1 + cut_count), size - 1 - cut_count);

  host::WireReceiver any;
  std::string content;
  receive(any, bytes, cuts, cut_count, content);
  if (content.size() != any.content_length() || content.find('\0') != std::string::npos) std::abort();

  // What the wire carries goes through a frame unchanged.
  if (host::find_uncarried_byte(bytes) != std::string::npos) return 0;
  host::WireReceiver framed;
  std::string arrived;
  receive(framed, host::wire_frame(bytes, true), cuts, cut_count, arrived);
  if (!framed.done() || !framed.checksum_matched() || arrived != bytes) {
    std::fprintf(stderr, "a frame of %zu bytes arrived as %zu\n", bytes.size(), arrived.size());
    std::abort();
  }
  return 0;
}
