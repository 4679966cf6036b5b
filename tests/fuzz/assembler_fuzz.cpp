// Any bytes disassemble into source that assembles back to the same bytes,
// and any text assembles or is refused without a fault.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "language/assembler.h"
#include "language/disassembler.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  // Odd first byte: the rest is source text; otherwise it is a MACRO file.
  if (data[0] & 1) {
    language::assemble(std::string_view(reinterpret_cast<const char*>(data + 1), size - 1));
    return 0;
  }
  const language::Bytes file(data + 1, data + size);
  const std::string source = language::disassemble(file, language::DisassemblyOptions{(data[0] & 2) != 0, ""});
  const language::Assembly again = language::assemble(source);
  // A file of more than the 4096 program bytes disassembles, but by design
  // its source does not assemble back into it.
  if (file.size() > 4096) return 0;
  if (!again.errors.empty() || again.file != file) {
    std::fprintf(stderr, "round trip differs:\n%s\n", source.c_str());
    std::abort();
  }
  return 0;
}
