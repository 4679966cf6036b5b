// The live serial line behind SEND and RECEIVE: a line that delivers the
// input's host bytes in bursts of arbitrary sizes with gaps between them,
// and hangs up at some point (from then on it delivers nothing); what is sent
// goes nowhere. Or (first byte 0x80 and more) the runtime's own line over a
// socket whose peer wrote the bytes and hung up. One of a few programs of
// transfers runs over it, on a disk with DATA and ART, with a few keys (F4
// abandons a reception).
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "language/assembler.h"
#include "fuzz/fuzz_run.h"
#include "platform/serial_fd_line.h"

namespace {

constexpr const char* kPrograms[] = {
    "        RECEIVE \"ART\"\n        END\n",
    "        SEND    \"\"\n        END\n",
    "        CONFIG  CONFIG_BAUD_RATE, \"19200\"\n        SEND    \"ART\"\n        RECEIVE \"ART\"\n        SEND    \"ART\"\n        END\n",
    "loop:   RECEIVE \"DATA\"\n        IF      RESULT == RESULT_OK GOTO loop\n        SEND    \"DATA\"\n        END\n",
};

class FuzzLine : public SerialLine {
 public:
  FuzzLine(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  void configure(uint8_t) override {}
  bool get(uint8_t& byte) override {
    if (hung_up_ || at_ >= size_) return false;
    if (gap_ > 0) {
      --gap_;
      return false;
    }
    if (burst_ == 0) {
      // A control byte: 0xFF hangs up, else a burst length and a gap after it.
      const uint8_t control = data_[at_++];
      if (control == 0xFF) {
        hung_up_ = true;
        return false;
      }
      burst_ = 1 + control % 32;
      gap_after_ = control / 32;
      return false;
    }
    if (at_ >= size_) return false;
    byte = data_[at_++];
    if (--burst_ == 0) gap_ = gap_after_;
    return true;
  }
  void put(uint8_t) override {}
  void flush() override {}

 private:
  const uint8_t* data_;
  size_t size_;
  size_t at_ = 0;
  size_t burst_ = 0;
  int gap_ = 0;
  int gap_after_ = 0;
  bool hung_up_ = false;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string disk = fuzz::scratch_disk("serial");
  static std::vector<std::string> programs = [] {
    std::vector<std::string> files;
    for (const char* source : kPrograms) {
      const language::Assembly a = language::assemble(source);
      if (!a.errors.empty()) std::abort();
      files.emplace_back(a.file.begin(), a.file.end());
    }
    return files;
  }();
  if (size < 1) return 0;
  fuzz::empty_disk(disk);
  const std::string& program = programs[data[0] % programs.size()];
  fuzz::put_file(disk, "MACRO", reinterpret_cast<const uint8_t*>(program.data()), program.size());
  fuzz::Reader in{data + 1, size - 1};
  for (const char* name : {"DATA", "ART"}) {
    const auto [bytes, n] = in.piece(4096);
    fuzz::put_file(disk, name, bytes, n);
  }
  // A few keys (F4 abandons a reception) close the timeline.
  const auto [keys, key_count] = in.piece(8);
  fuzz::RunSetup setup;
  setup.disk = disk;
  for (size_t i = 0; i < key_count; ++i) {
    ScriptEvent key;
    key.key = keys[i];
    setup.events.push_back(key);
  }
  const uint8_t* line_bytes = data + 1 + in.at;
  const size_t line_size = size - 1 - in.at;
  if (data[0] < 0x80) {
    setup.line = std::make_unique<FuzzLine>(line_bytes, line_size);
    fuzz::run(std::move(setup));
    return 0;
  }
  int pair[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, pair) != 0) std::abort();
  const int peer_buffer = 1 << 20;
  setsockopt(pair[0], SOL_SOCKET, SO_RCVBUF, &peer_buffer, sizeof peer_buffer);
  setsockopt(pair[1], SOL_SOCKET, SO_SNDBUF, &peer_buffer, sizeof peer_buffer);
  for (size_t at = 0; at < line_size;) {
    const ssize_t n = write(pair[1], line_bytes + at, line_size - at);
    if (n <= 0) break;  // the socket is full: the rest is lost, as on a line
    at += static_cast<size_t>(n);
  }
  shutdown(pair[1], SHUT_WR);
  auto line = std::make_unique<FdSerialLine>(pair[0]);
  line->set_limits(std::chrono::milliseconds(20), std::chrono::milliseconds(0));
  setup.line = std::move(line);
  fuzz::run(std::move(setup));
  close(pair[1]);
  return 0;
}
