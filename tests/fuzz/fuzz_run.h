#pragma once
// What the fuzz targets that run the whole runtime share: a scratch disk
// emptied before each input, files put on it, and one bounded headless run.
#include <dirent.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/program_area.h"
#include "core/interpreter.h"
#include "core/startup.h"
#include "core/state.h"
#include "platform/terminal.h"
#include "sim/headless/headless.h"
#include "sim/observe/run_observer.h"

namespace fuzz {

inline std::string scratch_disk(const char* name) {
  std::string pattern = std::string("/tmp/dcterm-fuzz-") + name + "-XXXXXX";
  const char* made = mkdtemp(pattern.data());
  if (made == nullptr) std::abort();
  return made;
}

// The runtime creates plain files only, so one level of unlinking empties the disk.
inline void empty_disk(const std::string& dir) {
  DIR* d = opendir(dir.c_str());
  if (d == nullptr) std::abort();
  while (dirent* entry = readdir(d)) {
    if (entry->d_name[0] == '.' && (entry->d_name[1] == 0 || (entry->d_name[1] == '.' && entry->d_name[2] == 0))) continue;
    unlink((dir + "/" + entry->d_name).c_str());
  }
  closedir(d);
}

inline void put_file(const std::string& dir, const char* name, const uint8_t* bytes, size_t size) {
  if (FILE* f = std::fopen((dir + "/" + name).c_str(), "wb")) {
    std::fwrite(bytes, 1, size, f);
    std::fclose(f);
  }
}

// Reads a piece of the input: two length bytes (taken modulo limit), then
// that many bytes, as far as the input goes.
struct Reader {
  const uint8_t* data;
  size_t size;
  size_t at = 0;
  std::pair<const uint8_t*, size_t> piece(size_t limit) {
    if (size - at < 2) return {data + at, 0};
    const size_t length = (static_cast<size_t>(data[at]) | (static_cast<size_t>(data[at + 1]) << 8)) % limit;
    at += 2;
    const size_t n = length < size - at ? length : size - at;
    const uint8_t* start = data + at;
    at += n;
    return {start, n};
  }
  uint8_t byte() { return at < size ? data[at++] : 0; }
};

// Events of a timeline: a kind byte and its payload (keys, scans, host bytes).
inline std::vector<ScriptEvent> timeline(const uint8_t* data, size_t size) {
  std::vector<ScriptEvent> events;
  size_t i = 0;
  while (i < size && events.size() < 512) {
    ScriptEvent e;
    const uint8_t kind = data[i++];
    const size_t length = i < size ? data[i++] % 48 : 0;
    const size_t n = length < size - i ? length : size - i;
    switch (kind % 4) {
      case 0:
      case 1:
        e.key = n > 0 ? data[i] : 0x0D;
        i += n > 0 ? 1 : 0;
        break;
      case 2:
        e.kind = ScriptEvent::Kind::Scan;
        e.symbology = kind >> 2;
        e.text.assign(reinterpret_cast<const char*>(data + i), n);
        i += n;
        break;
      default:
        e.kind = ScriptEvent::Kind::Host;
        e.text.assign(reinterpret_cast<const char*>(data + i), n);
        i += n;
    }
    events.push_back(e);
  }
  return events;
}

struct RunSetup {
  std::string disk;
  std::vector<ScriptEvent> events;
  std::unique_ptr<SerialLine> line;  // nothing: the recorded line of headless runs
  unsigned long file_limit = 0;      // a full disk at this many bytes per file (0: none)
  uint32_t command_limit = 20000;
  const RuntimeImage* program_image = nullptr;  // the stored program area, if not the empty one
  RunObserver* observer = nullptr;  // watches the run through the hub, if set
};

// Runs the runtime on the disk until the program ends or the timeline does.
inline void run(RunSetup setup) {
  reset_runtime_state();
  if (setup.program_image != nullptr) std::memcpy(&ProgramImage, setup.program_image, sizeof ProgramImage);
  CommandLimit = setup.command_limit;
  Terminal terminal(TerminalIdentity{ExpectedFirmwareId, ExpectedTerminalType, 0}, Disk(setup.disk));
  ClockSetting clock;
  clock.fixed = true;
  clock.moment = ClockMoment{2024, 3, 7, 14, 5, 9};
  terminal.clock = clock;
  if (setup.line) terminal.set_serial_line(std::move(setup.line));
  HeadlessFrontEnd front_end(std::move(setup.events));
  front_end.throw_on_end(true);
  terminal.set_front_end(&front_end);
  install_terminal(&terminal);
  ObserverHub& hub = ObserverHub::instance();
  hub.clear();
  if (setup.observer != nullptr) {
    hub.add(setup.observer);
    hub.attach(terminal);
  }
  rlimit old{};
  getrlimit(RLIMIT_FSIZE, &old);
  if (setup.file_limit > 0) {
    signal(SIGXFSZ, SIG_IGN);
    rlimit small = old;
    small.rlim_cur = setup.file_limit;
    setrlimit(RLIMIT_FSIZE, &small);
  }
  try {
    runtime_main();
  } catch (const RunEnded&) {
  }
  setrlimit(RLIMIT_FSIZE, &old);
  hub.clear();
  command_observer = nullptr;
  install_terminal(nullptr);
}

}  // namespace fuzz
