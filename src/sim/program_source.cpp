#include "sim/program_source.h"

#include <cctype>

#include "core/program_area.h"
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
  for (unsigned char c : bytes) text += (c >= 0x20 && c < 0x7F) || c == '\n' || c == '\r' || c == '\t';
  // A program is mostly small opcodes and operand bytes; source is all text.
  return text * 100 >= bytes.size() * 98;
}

std::string long_program_warning(const std::string& name, uint64_t size) {
  if (size <= kProgramCapacity) return "";
  return name + " holds " + std::to_string(size) + " bytes: runs only the first " +
         std::to_string(kProgramCapacity) + " bytes";
}

std::optional<LoadedProgram> load_program(const std::string& path, std::string& error,
                                          const language::WarningSettings& warnings) {
  const std::string name = input_name(path);
  // A program on stdin has no name to tell source from bytes; its MACRO bytes are all kept.
  const bool named_bytes = path != "-" && !is_source_name(path);
  constexpr command_line::InputCap kAnyLength{UINT64_MAX, "a program"};
  std::string why;
  const std::optional<command_line::InputHead> content =
      named_bytes ? command_line::read_input_head(path, kProgramCapacity, kAnyLength, why)
                  : command_line::read_input_head(path, command_line::kSourceCap.bytes, command_line::kSourceCap, why);
  if (!content) {
    error = "cannot read program " + name + ": " + why;
    return std::nullopt;
  }
  LoadedProgram program;
  if (named_bytes || (path == "-" && !looks_like_source(content->bytes))) {
    program.bytes = content->bytes;
    program.warning = long_program_warning("program " + name, content->size);
    return program;
  }
  const language::Assembly assembly = language::assemble(content->bytes);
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
