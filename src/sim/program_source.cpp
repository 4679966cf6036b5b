/*
 * Turns the content of a path into a LoadedProgram. load_program reads the input, decides between
 * source and program bytes (by name for a file, by looks_like_source for stdin), and then keeps
 * the bytes as they are or assembles them. Assembly errors end the load without a program;
 * warnings let it go on and are collected after filtering.
 */
#include "sim/program_source.h"

#include <cctype>

#include "sim/input_file.h"

bool is_source_name(const std::string& path) {
  if (path.size() < 4) return false;
  std::string tail = path.substr(path.size() - 4);
  for (char& c : tail) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return tail == ".dcm";
}

bool looks_like_source(const std::string& bytes) {
  if (bytes.size() < 4) return false;
  size_t text = 0;
  // Bytes from 0x80 up do not count as text. With the limit below, 100 bytes may hold two that are
  // not text (98 * 100 >= 100 * 98) but not three.
  for (unsigned char c : bytes) text += (c >= 0x20 && c < 0x7F) || c == '\n' || c == '\r' || c == '\t';
  // A program is mostly small opcodes and operand bytes; source is all text.
  return text * 100 >= bytes.size() * 98;
}

std::optional<LoadedProgram> load_program(const std::string& path, std::string& error,
                                          const language::WarningSettings& warnings) {
  const std::optional<std::string> content = read_input(path);
  if (!content) {
    error = "cannot read program " + input_name(path);
    return std::nullopt;
  }
  LoadedProgram program;
  // A program on stdin has no name to tell source from bytes.
  if (path == "-" ? !looks_like_source(*content) : !is_source_name(path)) {
    program.bytes = *content;
    return program;
  }
  const std::string name = input_name(path);
  const language::Assembly assembly = language::assemble(*content);
  if (!assembly.errors.empty()) {
    for (const language::Problem& p : assembly.errors)
      error += (error.empty() ? "" : "\n") + language::format_error(name, p);
    return std::nullopt;
  }
  for (const language::Problem& p : language::shown_warnings(assembly.warnings, warnings))
    program.warnings.push_back(language::format_warning(name, p));
  program.bytes.assign(assembly.file.begin(), assembly.file.end());
  program.map = SourceMap(name, assembly);
  return program;
}
