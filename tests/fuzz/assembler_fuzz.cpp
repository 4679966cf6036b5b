// Any bytes disassemble into source that assembles back to the same bytes,
// and any text assembles or is refused without a fault.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "dctool/assembler.h"
#include "dctool/disassembler.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Larger files disassemble but, by design, do not reassemble.
  if (size == 0 || size > 4097) return 0;
  // Odd first byte: the rest is source text; otherwise it is a MACRO file.
  if (data[0] & 1) {
    dctool::assemble(std::string_view(reinterpret_cast<const char*>(data + 1), size - 1));
    return 0;
  }
  const dctool::Bytes file(data + 1, data + size);
  const std::string source = dctool::disassemble(file, dctool::DisassemblyOptions{});
  const dctool::Assembly again = dctool::assemble(source);
  if (!again.errors.empty() || again.file != file) {
    std::fprintf(stderr, "round trip differs:\n%s\n", source.c_str());
    std::abort();
  }
  return 0;
}
