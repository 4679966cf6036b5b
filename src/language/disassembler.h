#pragma once
// Writes the bytes of a MACRO file back as macro source that assembles to the
// same bytes. What does not decode as a command that the assembler would
// accept is written as DB data bytes; jump targets at a command or data byte
// get labels, others are written as @offset.
#include <string>
#include <string_view>

#include "language/byte_codec.h"

namespace language {

struct DisassemblyOptions {
  bool addresses = false;  // show each line's offset and bytes in a comment
  std::string file_name;   // named in the heading comment
};

std::string disassemble(const Bytes& file, const DisassemblyOptions& options);

}  // namespace language
