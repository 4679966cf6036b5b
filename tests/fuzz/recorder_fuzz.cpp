// --record on any session: what the recorder writes parses back as a script
// with the same keys, scans, host bytes and clock moments, in order.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "sim/script/script.h"
#include "sim/window/recorder.h"

namespace {

// One event of the session, as the replay sees it.
std::string told(const ScriptEvent& e) {
  switch (e.kind) {
    case ScriptEvent::Kind::Key: return "key " + std::to_string(e.key);
    case ScriptEvent::Kind::Scan: return "scan " + e.text + " " + std::to_string(e.symbology);
    case ScriptEvent::Kind::Host: return "host " + e.text;
    case ScriptEvent::Kind::Clock: return "clock " + e.text;
    case ScriptEvent::Kind::Expect: return "expect";
  }
  return "";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  char* text = nullptr;
  size_t length = 0;
  FILE* file = open_memstream(&text, &length);
  std::vector<std::string> expected;
  {
    ScriptRecorder recorder(file, std::string(reinterpret_cast<const char*>(data), size < 8 ? size : 8));
    std::string host;
    // Host bytes in a row reach the line as one run, however the recorder cuts it into lines.
    const auto end_host = [&] {
      if (!host.empty()) expected.push_back("host " + host);
      host.clear();
    };
    for (size_t at = 0; at + 1 < size;) {
      const uint8_t what = data[at++] % 4;
      const uint8_t n = data[at++];
      if (what == 0) {
        ScriptEvent key;
        key.key = n;
        recorder.event(key);
        end_host();
        expected.push_back(told(key));
      } else if (what == 1) {
        ScriptEvent scan;
        scan.kind = ScriptEvent::Kind::Scan;
        const size_t taken = std::min<size_t>(n % 24, size - at);
        scan.text.assign(reinterpret_cast<const char*>(data) + at, taken);
        at += taken;
        scan.symbology = at < size ? data[at++] : 0;
        // A scanner delivers a code of at least one byte, ended by no line break.
        if (scan.text.empty() || scan.text.find_first_of("\r\n") != std::string::npos) continue;
        recorder.event(scan);
        end_host();
        expected.push_back(told(scan));
      } else if (what == 2) {
        const size_t taken = std::min<size_t>(n, size - at);
        recorder.host_bytes(data + at, taken);
        host.append(reinterpret_cast<const char*>(data) + at, taken);
        at += taken;
      } else {
        const ClockMoment moment = moment_at(static_cast<int64_t>(n) * 86400 * 97 + n * 3607);
        recorder.clock(moment);
        end_host();
        expected.push_back("clock " + format_clock(moment));
      }
    }
    end_host();
    recorder.finish();
  }
  std::fclose(file);
  const std::string script(text, length);
  std::free(text);
  ScriptError error;
  const auto events = parse_script(script, error);
  if (!events) {
    std::fprintf(stderr, "line %d: %s\n%s", error.line, error.message.c_str(), script.c_str());
    std::abort();
  }
  std::vector<std::string> replayed;
  for (const ScriptEvent& e : *events) {
    if (e.kind == ScriptEvent::Kind::Host && !replayed.empty() && replayed.back().rfind("host ", 0) == 0)
      replayed.back() += e.text;
    else
      replayed.push_back(told(e));
  }
  if (replayed != expected) {
    std::fprintf(stderr, "replayed differently:\n%s", script.c_str());
    std::abort();
  }
  return 0;
}
