// Console, clock, disk space, version and termination over the simulated terminal.
#include <sys/statvfs.h>

#include <algorithm>
#include <ctime>

#include "platform/dos.h"
#include "platform/terminal.h"

bool dos_key_available() { return !terminal().keys.empty(); }

// Blocks until a key is queued, running wait_pass on each round. The key leaves the queue before
// the observer hears of it.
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
  // The bells sound after the whole text is on the display, one beep for each BEL.
  for (int i = 0; i < bells; ++i) t.beep();
}

namespace {
// Reads the host's time afresh on each call and lets the terminal's clock setting turn it into the
// moment shown.
ClockMoment now() { return clock_reading(terminal().clock, std::time(nullptr)); }
}  // namespace

DosDate dos_get_date() {
  const ClockMoment m = now();
  return DosDate{static_cast<uint16_t>(m.year), static_cast<uint8_t>(m.month), static_cast<uint8_t>(m.day)};
}

DosTime dos_get_time() {
  const ClockMoment m = now();
  return DosTime{static_cast<uint8_t>(m.hour), static_cast<uint8_t>(m.minute), static_cast<uint8_t>(m.second)};
}

DosDiskFree dos_disk_free() {
  struct statvfs st {};
  if (statvfs(terminal().disk.directory().c_str(), &st) != 0) return DosDiskFree{0, 512, 1};
  constexpr uint64_t kSector = 512;
  uint64_t sectors_per_cluster = st.f_frsize / kSector;
  if (sectors_per_cluster == 0) sectors_per_cluster = 1;
  uint64_t clusters = st.f_bavail;
  // A disk full after so many bytes has at most those free, in clusters of one sector.
  const int64_t left = terminal().disk.faults.space_left;
  if (left >= 0 && static_cast<uint64_t>(left) < clusters * sectors_per_cluster * kSector)
    return DosDiskFree{static_cast<uint32_t>(std::min<uint64_t>(static_cast<uint64_t>(left) / kSector, 0xFFFFFFFFu)),
                       static_cast<uint32_t>(kSector), 1};
  if (clusters > 0xFFFFFFFFu) clusters = 0xFFFFFFFFu;
  return DosDiskFree{static_cast<uint32_t>(clusters), static_cast<uint32_t>(kSector),
                     static_cast<uint32_t>(sectors_per_cluster > 0xFFFF ? 0xFFFF : sectors_per_cluster)};
}

uint16_t dos_version_bx() { return terminal().identity.firmware_id; }

void dos_terminate(uint8_t code) { terminal().terminate(code); }

void dos_register_program_counter(const uint32_t* pc) { terminal().register_program_counter(pc); }
