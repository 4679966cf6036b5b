#pragma once
// The framing of the debug protocol: each message is a header block of
// "Name: value" lines ended by an empty line, of which Content-Length gives
// the size of the JSON body that follows. The reader takes bytes as they come
// and hands out whole bodies, or a framing error after which it drops bytes
// up to the next "Content-Length:", so that one bad frame costs that frame
// and nothing else. A body over the limit ends the stream: no frame within it
// or after it is read, since a peer that sends one cannot be trusted to frame
// the rest. What it hands out does not depend on how the bytes were split into
// pieces.
#include <cstddef>
#include <optional>
#include <string>

class MessageReader {
 public:
  static constexpr size_t kMaxHeaderBytes = 1024;
  static constexpr size_t kMaxBodyBytes = 1 << 20;

  struct Item {
    bool ok = false;
    std::string body;   // the JSON text, when ok
    std::string error;  // why the frame was dropped, when not ok
    bool ends_stream = false;  // nothing more is read: the connection is to be refused
  };

  void feed(const char* bytes, size_t count) {
    if (!ended_) buffer_.append(bytes, count);
  }
  // The next whole message or framing error; nothing until more bytes come.
  std::optional<Item> next();

 private:
  std::optional<Item> next_header();
  // Drops bytes up to the next header; false while none has come yet.
  bool resynchronise();

  std::string buffer_;
  size_t body_length_ = 0;
  bool in_body_ = false;
  bool resynchronising_ = false;
  bool ended_ = false;
};
