// dctool dis: MACRO file in, macro source out.
#include <iostream>
#include <optional>

#include "language/disassembler.h"
#include "dctool/standard_streams.h"
#include "dctool/subcommand_line.h"

namespace dctool {

namespace {

// The ids tie the option rows to the tests in parse_options.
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
    kOptions, "Exit status: 0 written; 1 MACRO cannot be read or FILE written; 2 wrong arguments.\n"};

// The defaults stand for options that were not given: output goes to standard output, without
// addresses.
struct DisOptions {
  std::string input;
  std::string output = "-";
  bool addresses = false;
};

// Returns an exit status when the run ends here, for help or a mistake, and nothing when options
// is filled and the command should go on.
std::optional<int> parse_options(const Arguments& arguments, DisOptions& options) {
  command_line::CommandLine line;
  if (std::optional<int> status = read_subcommand_line(kLine, arguments, line)) return status;
  // The options are taken in the order given, so of two -o the last one wins.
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

// Reads the whole program, disassembles it in memory and writes only then, so a MACRO that cannot
// be read leaves an existing output FILE untouched.
int dis_command(const Arguments& arguments) {
  DisOptions options;
  if (std::optional<int> status = parse_options(arguments, options)) return *status;
  std::optional<std::string> content = read_input(options.input);
  if (!content) {
    std::cerr << "dctool dis: cannot read " << input_name(options.input) << "\n";
    return 1;
  }
  language::DisassemblyOptions disassembly;
  disassembly.addresses = options.addresses;
  // The disassembler gets a readable name in place of the dash that stands for standard input.
  disassembly.file_name = options.input == "-" ? "<stdin>" : options.input;
  // The content was read as a string of char; the iterator pair copies it byte for byte, zeros
  // included, into the type the disassembler takes.
  std::string source = language::disassemble(language::Bytes(content->begin(), content->end()), disassembly);
  if (!write_output(options.output, source)) {
    std::cerr << "dctool dis: cannot write " << output_name(options.output) << "\n";
    return 1;
  }
  return 0;
}

}  // namespace dctool
