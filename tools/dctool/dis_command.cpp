// dctool dis: MACRO file in, macro source out.
#include <iostream>
#include <optional>

#include "core/program_area.h"
#include "language/disassembler.h"
#include "dctool/standard_streams.h"
#include "dctool/subcommand_line.h"

namespace dctool {

namespace {

enum Id { kOutput, kAddresses };
constexpr command_line::OptionRow kOptions[] = {
    {kOutput, "output", 'o', "FILE", "write the source to FILE (default and -: standard output)"},
    {kAddresses, "addresses", 'a', nullptr,
     "show each line's program offset (decimal, as the trace shows it, and hex) and bytes in a comment"},
};

constexpr SubcommandLine kLine = {
    "dis", "dctool dis MACRO [-o FILE] [--addresses]",
    "Writes the program file MACRO (- for standard input) as macro source that\n"
    "assembles to the same bytes. Bytes that are no command are written as DB data.\n",
    kOptions, "A file longer than the 4096 bytes the runtime loads is read only that far.\n"
    "\n"
    "Exit status: 0 written; 1 MACRO cannot be read or FILE written; 2 wrong arguments.\n"};

struct DisOptions {
  std::string input;
  std::string output = "-";
  bool addresses = false;
};

std::optional<int> parse_options(const Arguments& arguments, DisOptions& options) {
  command_line::CommandLine line;
  if (std::optional<int> status = read_subcommand_line(kLine, arguments, line)) return status;
  for (const command_line::GivenOption& given : line.options) {
    if (given.option->id == kOutput) options.output = given.value;
    if (given.option->id == kAddresses) options.addresses = true;
  }
  if (line.operands.empty()) return usage_mistake(kLine, "no program file");
  if (line.operands.size() > 1) return usage_mistake(kLine, "more than one program file");
  options.input = line.operands.front();
  return std::nullopt;
}

}  // namespace

int dis_command(const Arguments& arguments) {
  DisOptions options;
  if (std::optional<int> status = parse_options(arguments, options)) return *status;
  // Only the bytes the runtime loads are a program; a longer file is read no further.
  constexpr command_line::InputCap kAnyLength{UINT64_MAX, "a program"};
  const command_line::InputCap cap = options.input == "-" ? command_line::kSourceCap : kAnyLength;
  std::string why;
  const std::optional<command_line::InputHead> content =
      command_line::read_input_head(options.input, kProgramCapacity, cap, why);
  if (!content) {
    std::cerr << "dctool dis: cannot read " << input_name(options.input) << ": " << why << "\n";
    return 1;
  }
  if (content->size > kProgramCapacity)
    std::cerr << "dctool dis: warning: " << input_name(options.input) << " holds " << content->size
              << " bytes: only the first " << kProgramCapacity << " are a program\n";
  language::DisassemblyOptions disassembly;
  disassembly.addresses = options.addresses;
  disassembly.file_name = options.input == "-" ? "<stdin>" : options.input;
  const std::string& bytes = content->bytes;
  std::string source = language::disassemble(language::Bytes(bytes.begin(), bytes.end()), disassembly);
  if (!write_output(options.output, source)) {
    std::cerr << "dctool dis: cannot write " << output_name(options.output) << "\n";
    return 1;
  }
  return 0;
}

}  // namespace dctool
