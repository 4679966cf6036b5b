// dctool asm: macro source in, MACRO file out.
#include <iostream>
#include <optional>

#include "language/assembler.h"
#include "language/warning_names.h"
#include "host/file_access.h"
#include "dctool/subcommands.h"

namespace dctool {

namespace {

constexpr const char* kAsmUsage =
    "usage: dctool asm SOURCE [-o MACRO] [--listing FILE] [--werror | -w] [-Wno-NAME]...\n"
    "\n"
    "Assembles the macro program SOURCE into a file the runtime loads.\n"
    "\n"
    "  -o FILE          the program file to write (default: MACRO)\n"
    "  --listing FILE   also write a listing: offsets, bytes, source lines, symbols\n"
    "                   and the record layout of each DATADEF\n"
    "  --werror         treat warnings as errors\n"
    "  -w               do not show warnings\n"
    "  -Wno-NAME        do not show the warnings named NAME (-WNAME shows them again)\n"
    "  -h, --help       show this text\n"
    "\n"
    "Errors are reported as FILE:LINE:COLUMN: error: MESSAGE, all of them in one\n"
    "run; then nothing is written and the exit status is 1. Warnings, as\n"
    "FILE:LINE:COLUMN: warning: MESSAGE, say what the program will do at run time\n"
    "that its source does not show; the program is still written. NAME is the\n"
    "name in brackets behind a warning; a comment '; nowarn NAME' silences it on\n"
    "its line.\n";

struct AsmOptions {
  std::string source;
  std::string output = "MACRO";
  std::string listing;
  bool warnings_are_errors = false;
  bool quiet = false;
  language::WarningSettings warnings;
};

// Returns the exit status when the arguments end the run (help or a mistake).
std::optional<int> parse_options(const Arguments& arguments, AsmOptions& options) {
  for (size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    if (argument == "-h" || argument == "--help") {
      std::cout << kAsmUsage << "\nThe warnings:\n";
      for (size_t w = 0; w < language::kWarningNameCount; ++w)
        std::cout << "  " << language::kWarningNames[w].name
                  << std::string(18 - std::string(language::kWarningNames[w].name).size(), ' ')
                  << language::kWarningNames[w].meaning << "\n";
      return 0;
    }
    if (argument == "--werror") {
      options.warnings_are_errors = true;
    } else if (argument == "-w") {
      options.quiet = true;
    } else if ((argument == "-o" || argument == "--listing") && i + 1 < arguments.size()) {
      (argument == "-o" ? options.output : options.listing) = arguments[++i];
    } else if (std::string error; language::is_warning_option(argument)) {
      if (!language::apply_warning_option(argument, options.warnings, error)) {
        std::cerr << "dctool asm: " << argument << ": " << error << "\n";
        return 2;
      }
    } else if (!argument.empty() && argument[0] == '-') {
      std::cerr << "dctool asm: unknown option or missing value: " << argument << "\n" << kAsmUsage;
      return 2;
    } else if (options.source.empty()) {
      options.source = argument;
    } else {
      std::cerr << "dctool asm: more than one source file\n";
      return 2;
    }
  }
  if (options.source.empty()) {
    std::cerr << "dctool asm: no source file\n" << kAsmUsage;
    return 2;
  }
  return std::nullopt;
}

}  // namespace

int asm_command(const Arguments& arguments) {
  AsmOptions options;
  if (std::optional<int> status = parse_options(arguments, options)) return *status;
  std::optional<std::string> source = host::read_file(options.source);
  if (!source) {
    std::cerr << "dctool asm: cannot read " << options.source << "\n";
    return 1;
  }
  language::Assembly assembly = language::assemble(*source);
  for (const language::Problem& problem : assembly.errors) std::cerr << format_error(options.source, problem) << "\n";
  if (!assembly.errors.empty()) return 1;
  const std::vector<language::Problem> warnings = language::shown_warnings(assembly.warnings, options.warnings);
  for (const language::Problem& problem : warnings) {
    if (options.warnings_are_errors) std::cerr << format_error(options.source, problem) << " [-Werror=" << problem.warning << "]\n";
    else if (!options.quiet) std::cerr << format_warning(options.source, problem) << "\n";
  }
  if (options.warnings_are_errors && !warnings.empty()) return 1;
  if (!host::write_file(options.output, assembly.file)) {
    std::cerr << "dctool asm: cannot write " << options.output << "\n";
    return 1;
  }
  if (!options.listing.empty() && !host::write_file(options.listing, language::format_listing(assembly, *source))) {
    std::cerr << "dctool asm: cannot write " << options.listing << "\n";
    return 1;
  }
  return 0;
}

}  // namespace dctool
