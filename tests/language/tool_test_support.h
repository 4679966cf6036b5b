#pragma once
// Helpers shared by the dctool tests.
#include <gtest/gtest.h>

#include <string>

#include "language/assembler.h"
#include "language/disassembler.h"

// Assembles source that must be free of errors; an error fails the test.
inline language::Bytes assemble_clean(const std::string& source) {
  language::Assembly assembly = language::assemble(source);
  for (const language::Problem& problem : assembly.errors) ADD_FAILURE() << language::format_error("source", problem);
  return assembly.file;
}

// The program bytes without the ten trailer bytes.
inline language::Bytes program_bytes(const std::string& source) {
  language::Bytes file = assemble_clean(source);
  if (file.size() >= language::kTrailerSize) file.resize(file.size() - language::kTrailerSize);
  return file;
}
