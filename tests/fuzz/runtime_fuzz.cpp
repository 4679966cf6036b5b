// The whole runtime on arbitrary input: the MACRO file, then the files DATA,
// REC (a record file) and ART (an article file) on the disk, a byte that may
// make the disk full at some size, and a timeline of events (keys, scans,
// host bytes). Every piece but the timeline is two length bytes and its
// bytes. Every run is bounded by a number of commands. When the disk byte is
// odd the trace log watches the run, rendering every command it runs.
#include <fcntl.h>

#include "fuzz/fuzz_run.h"
#include "sim/observe/trace_log.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string disk = fuzz::scratch_disk("runtime");
  fuzz::empty_disk(disk);
  fuzz::Reader in{data, size};
  const auto [macro, macro_size] = in.piece(4200);
  fuzz::put_file(disk, "MACRO", macro, macro_size);
  for (const char* name : {"DATA", "REC", "ART"}) {
    const auto [bytes, n] = in.piece(2048);
    if (n > 0) fuzz::put_file(disk, name, bytes, n);
  }
  const uint8_t full = in.byte();
  fuzz::RunSetup setup;
  setup.disk = disk;
  setup.file_limit = full >= 0xC0 ? 64u * (full - 0xBF) : 0;  // some runs on a disk that fills
  setup.events = fuzz::timeline(data + in.at, size - in.at);
  static const SourceMap no_source;
  static TraceLog trace(open("/dev/null", O_WRONLY | O_CLOEXEC), "/dev/null", no_source);
  if (full & 1) setup.observer = &trace;
  fuzz::run(std::move(setup));
  return 0;
}
