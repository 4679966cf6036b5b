// Console, clock, disk space, version and termination over the simulated terminal.
#include <sys/statvfs.h>

#include <ctime>

#include "platform/dos.h"
#include "platform/terminal.h"

bool dos_key_available() { return !terminal().keys.empty(); }

uint8_t dos_read_key() {
  Terminal& t = terminal();
  while (t.keys.empty()) t.wait_pass();
  const uint8_t key = t.keys.front();
  t.keys.pop_front();
  if (t.events != nullptr) t.events->key_taken(key);
  return key;
}

void dos_write_console(const char* bytes, size_t count) {
  Terminal& t = terminal();
  const int bells = t.display.write(bytes, count);
  for (int i = 0; i < bells; ++i) t.beep();
}

namespace {
std::tm now() {
  const ClockSetting& c = terminal().clock;
  std::tm tm{};
  if (c.fixed) {
    tm.tm_year = c.year - 1900;
    tm.tm_mon = c.month - 1;
    tm.tm_mday = c.day;
    tm.tm_hour = c.hour;
    tm.tm_min = c.minute;
    tm.tm_sec = c.second;
    return tm;
  }
  const std::time_t seconds = std::time(nullptr);
  localtime_r(&seconds, &tm);
  return tm;
}
}  // namespace

DosDate dos_get_date() {
  const std::tm tm = now();
  return DosDate{static_cast<uint16_t>(tm.tm_year + 1900), static_cast<uint8_t>(tm.tm_mon + 1),
                 static_cast<uint8_t>(tm.tm_mday)};
}

DosTime dos_get_time() {
  const std::tm tm = now();
  return DosTime{static_cast<uint8_t>(tm.tm_hour), static_cast<uint8_t>(tm.tm_min),
                 static_cast<uint8_t>(tm.tm_sec)};
}

DosDiskFree dos_disk_free() {
  struct statvfs st {};
  if (statvfs(terminal().disk.directory().c_str(), &st) != 0) return DosDiskFree{0, 512, 1};
  constexpr uint64_t kSector = 512;
  uint64_t sectors_per_cluster = st.f_frsize / kSector;
  if (sectors_per_cluster == 0) sectors_per_cluster = 1;
  uint64_t clusters = st.f_bavail;
  if (clusters > 0xFFFFFFFFu) clusters = 0xFFFFFFFFu;
  return DosDiskFree{static_cast<uint32_t>(clusters), static_cast<uint32_t>(kSector),
                     static_cast<uint32_t>(sectors_per_cluster > 0xFFFF ? 0xFFFF : sectors_per_cluster)};
}

uint16_t dos_version_bx() { return terminal().identity.firmware_id; }

void dos_terminate(uint8_t code) { terminal().terminate(code); }

void dos_register_program_counter(const uint32_t* pc) { terminal().register_program_counter(pc); }
