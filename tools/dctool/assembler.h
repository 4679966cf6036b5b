#pragma once
// Assembles macro source into the bytes of a MACRO file.
//
// The file is the program followed by ten trailer bytes 0xFF. The runtime's
// loader writes its END byte ten bytes before the end of what it read, so the
// trailer is what it overwrites; it also ends a program that runs off its
// last command. NOTRAILER in the source leaves the trailer out.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "byte_codec.h"
#include "operand_checks.h"

namespace dctool {

constexpr size_t kProgramCapacity = 4096;  // bytes the loader reads
constexpr size_t kTrailerSize = 10;
constexpr uint8_t kTrailerByte = 0xFF;

// The bytes that one source line produced, for the listing.
struct ListedLine {
  int line = 0;
  size_t offset = 0;
  Bytes bytes;
};

struct Assembly {
  Bytes file;                       // program and trailer; empty when there are errors
  std::vector<Problem> errors;      // in source order
  std::vector<ListedLine> listing;  // lines that produced bytes, in source order
  size_t trailer_offset = 0;
  bool trailer = true;
};

Assembly assemble(std::string_view source);

// file:line:column: error: message
std::string format_error(std::string_view file_name, const Problem& problem);
std::string format_listing(const Assembly& assembly, std::string_view source);

}  // namespace dctool
