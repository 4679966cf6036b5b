// dctool dis: MACRO file in, macro source out.
#include <iostream>
#include <optional>

#include "language/disassembler.h"
#include "host/file_access.h"
#include "dctool/subcommands.h"

namespace dctool {

namespace {

constexpr const char* kDisUsage =
    "usage: dctool dis MACRO [-o FILE] [--addresses]\n"
    "\n"
    "Writes the program file MACRO as macro source that assembles to the same\n"
    "bytes. Bytes that are no command are written as DB data.\n"
    "\n"
    "  -o FILE       write the source to FILE (default: standard output)\n"
    "  --addresses   show each line's program offset (decimal, as the trace shows it,\n"
    "                and hex) and bytes in a comment\n"
    "  -h, --help    show this text\n";

struct DisOptions {
  std::string input;
  std::string output;
  bool addresses = false;
};

std::optional<int> parse_options(const Arguments& arguments, DisOptions& options) {
  for (size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    if (argument == "-h" || argument == "--help") {
      std::cout << kDisUsage;
      return 0;
    }
    if (argument == "-o" && i + 1 < arguments.size()) {
      options.output = arguments[++i];
    } else if (argument == "--addresses") {
      options.addresses = true;
    } else if (!argument.empty() && argument[0] == '-') {
      std::cerr << "dctool dis: unknown option or missing value: " << argument << "\n" << kDisUsage;
      return 2;
    } else if (options.input.empty()) {
      options.input = argument;
    } else {
      std::cerr << "dctool dis: more than one program file\n";
      return 2;
    }
  }
  if (options.input.empty()) {
    std::cerr << "dctool dis: no program file\n" << kDisUsage;
    return 2;
  }
  return std::nullopt;
}

}  // namespace

int dis_command(const Arguments& arguments) {
  DisOptions options;
  if (std::optional<int> status = parse_options(arguments, options)) return *status;
  std::optional<std::string> content = host::read_file(options.input);
  if (!content) {
    std::cerr << "dctool dis: cannot read " << options.input << "\n";
    return 1;
  }
  language::DisassemblyOptions disassembly;
  disassembly.addresses = options.addresses;
  disassembly.file_name = options.input;
  std::string source = language::disassemble(language::Bytes(content->begin(), content->end()), disassembly);
  if (options.output.empty()) {
    std::cout << source;
    return 0;
  }
  if (!host::write_file(options.output, source)) {
    std::cerr << "dctool dis: cannot write " << options.output << "\n";
    return 1;
  }
  return 0;
}

}  // namespace dctool
