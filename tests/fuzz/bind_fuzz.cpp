// bind and the loading of a bound program on arbitrary input: a runtime image
// (bytes around the program area's signature, or without it) and a MACRO
// file; a bound image's program area is then loaded as the runtime loads its
// own and run on a disk without MACRO.
#include <cstring>
#include <string>

#include "core/program_area.h"
#include "dctool/bind.h"
#include "fuzz/fuzz_run.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string disk = fuzz::scratch_disk("bind");
  fuzz::Reader in{data, size};
  const auto [before, before_size] = in.piece(512);
  const auto [macro, macro_size] = in.piece(4200);
  const uint8_t shape = in.byte();
  // Most images hold one program area as the executable stores it.
  reset_program_image();
  std::string area(reinterpret_cast<const char*>(&ProgramImage), sizeof ProgramImage);
  std::string runtime(reinterpret_cast<const char*>(before), before_size);
  if (shape % 4 != 0) runtime += area;
  if (shape % 4 == 3) runtime += area;  // twice: refused
  runtime.append(reinterpret_cast<const char*>(data + in.at), size - in.at);
  std::string error;
  const std::optional<std::string> bound =
      dctool::bind_program(runtime, std::string(reinterpret_cast<const char*>(macro), macro_size), error);
  if (!bound) return 0;
  if (bound->size() != runtime.size()) std::abort();
  const size_t at = bound->find(area.substr(0, 8));
  if (at == std::string::npos || at + sizeof ProgramImage > bound->size()) std::abort();
  fuzz::empty_disk(disk);
  fuzz::RunSetup setup;
  setup.disk = disk;
  setup.command_limit = 2000;
  for (int i = 0; i < 8; ++i) setup.events.push_back(ScriptEvent{});  // ENTER... as key 0
  // A bound executable starts from the program area as bind left it.
  RuntimeImage image;
  std::memcpy(&image, bound->data() + at, sizeof image);
  setup.program_image = &image;
  fuzz::run(std::move(setup));
  reset_program_image();
  return 0;
}
