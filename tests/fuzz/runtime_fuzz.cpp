// The whole runtime on arbitrary input: the first two bytes give the length
// of the MACRO file, which follows; the rest is a timeline of events, each a
// kind byte and its payload (keys, scans, host bytes). Every run is bounded by
// a number of commands and runs on a scratch disk directory.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/interpreter.h"
#include "core/startup.h"
#include "core/state.h"
#include "platform/terminal.h"
#include "sim/headless.h"

namespace {

std::string scratch_disk() {
  static std::string dir = [] {
    char pattern[] = "/tmp/dcterm-fuzz-XXXXXX";
    const char* made = mkdtemp(pattern);
    if (made == nullptr) std::abort();
    return std::string(made);
  }();
  return dir;
}

// The runtime creates plain files only, so one level of unlinking empties the disk.
void empty_disk(const std::string& dir) {
  DIR* d = opendir(dir.c_str());
  if (d == nullptr) std::abort();
  while (dirent* entry = readdir(d)) {
    if (entry->d_name[0] == '.' && (entry->d_name[1] == 0 || (entry->d_name[1] == '.' && entry->d_name[2] == 0))) continue;
    unlink((dir + "/" + entry->d_name).c_str());
  }
  closedir(d);
}

std::vector<ScriptEvent> timeline(const uint8_t* data, size_t size) {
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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const size_t macro_size = (static_cast<size_t>(data[0]) | (static_cast<size_t>(data[1]) << 8)) % 4200;
  const size_t n = macro_size < size - 2 ? macro_size : size - 2;
  const std::string disk = scratch_disk();
  empty_disk(disk);
  if (FILE* f = std::fopen((disk + "/MACRO").c_str(), "wb")) {
    std::fwrite(data + 2, 1, n, f);
    std::fclose(f);
  }
  reset_runtime_state();
  CommandLimit = 20000;
  Terminal terminal(TerminalIdentity{ExpectedFirmwareId, ExpectedTerminalType, 0}, Disk(disk));
  ClockSetting clock;
  clock.fixed = true;
  clock.year = 2024, clock.month = 3, clock.day = 7, clock.hour = 14, clock.minute = 5, clock.second = 9;
  terminal.clock = clock;
  HeadlessFrontEnd front_end(timeline(data + 2 + n, size - 2 - n));
  front_end.throw_on_end(true);
  terminal.set_front_end(&front_end);
  install_terminal(&terminal);
  try {
    runtime_main();
  } catch (const RunEnded&) {
  }
  install_terminal(nullptr);
  return 0;
}
