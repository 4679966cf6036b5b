#pragma once
// The program of a run given on the command line: macro source (".dcm"),
// assembled in memory as dctool asm does, or the bytes of a MACRO file.
#include <optional>
#include <string>

#include "language/warning_names.h"
#include "sim/observe/source_map.h"

struct LoadedProgram {
  std::string bytes;  // as a MACRO file holds them
  SourceMap map;      // empty for MACRO bytes
  std::vector<std::string> warnings;  // "file:line:col: warning: ... [-WNAME]", as dctool asm shows them
};

// The program ("-": from stdin, source when it reads as text), or nothing with error set to one line per problem
// ("file:line:col: error: ...").
std::optional<LoadedProgram> load_program(const std::string& path, std::string& error,
                                          const language::WarningSettings& warnings = {});
bool is_source_name(const std::string& path);
// True for bytes that read as macro source text rather than a program.
bool looks_like_source(const std::string& bytes);
