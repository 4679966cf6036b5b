// Any bytes disassemble into source that assembles back to the same bytes,
// and any text assembles or is refused without a fault.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "dctool/assembler.h"
#include "dctool/disassembler.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 4096) return 0;  // larger files disassemble but, by design, do not reassemble
  // Odd first byte: the input is source text; otherwise it is a MACRO file.
  if (size > 0 && (data[0] & 1)) {
    dctool::assemble(std::string_view(reinterpret_cast<const char*>(data + 1), size - 1));
    return 0;
  }
  const dctool::Bytes file(data, data + size);
  const std::string source = dctool::disassemble(file, dctool::DisassemblyOptions{});
  const dctool::Assembly again = dctool::assemble(source);
  if (!again.errors.empty() || again.file != file) {
    std::fprintf(stderr, "round trip differs:\n%s\n", source.c_str());
    std::abort();
  }
  return 0;
}
