#pragma once
// Helpers shared by the dctool tests.
#include <gtest/gtest.h>

#include <string>

#include "language/assembler.h"
#include "language/disassembler.h"

// Assembles source that must be free of errors; an error fails the test.
inline dctool::Bytes assemble_clean(const std::string& source) {
  dctool::Assembly assembly = dctool::assemble(source);
  for (const dctool::Problem& problem : assembly.errors) ADD_FAILURE() << dctool::format_error("source", problem);
  return assembly.file;
}

// The program bytes without the ten trailer bytes.
inline dctool::Bytes program_bytes(const std::string& source) {
  dctool::Bytes file = assemble_clean(source);
  if (file.size() >= dctool::kTrailerSize) file.resize(file.size() - dctool::kTrailerSize);
  return file;
}
