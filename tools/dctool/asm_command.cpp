// dctool asm: macro source in, MACRO file out.
#include <iostream>
#include <optional>

#include "language/assembler.h"
#include "language/warning_names.h"
#include "dctool/standard_streams.h"
#include "dctool/subcommand_line.h"

namespace dctool {

namespace {

// These numbers tie each row of the option table to its case in parse_options; an option added to
// one needs the other.
enum Id { kOutput, kListing, kWerror, kNoWarnings, kWarning };
constexpr command_line::OptionRow kOptions[] = {
    {kOutput, "output", 'o', "FILE", "the program file to write (default: MACRO; - for standard output)"},
    {kListing, "listing", 'l', "FILE",
     "also write a listing: offsets, bytes, source lines, symbols and the record layout of each DATADEF (- for "
     "standard output)"},
    {kWerror, "werror", 0, nullptr, "treat warnings as errors"},
    {kNoWarnings, "no-warnings", 'w', nullptr, "do not show warnings"},
    {kWarning, "warning", 'W', "NAME", "-Wno-NAME: do not show the warnings named NAME; -WNAME: show them again"},
};

// The end of the help: what the output means, then each warning's name.
std::string help_epilogue() {
  std::string text =
      "Errors are reported as FILE:LINE:COLUMN: error: MESSAGE, all of them in one\n"
      "run; then nothing is written and the exit status is 1. Warnings, as\n"
      "FILE:LINE:COLUMN: warning: MESSAGE [-WNAME], say what the program will do at\n"
      "run time that its source does not show; the program is still written. A\n"
      "comment '; nowarn NAME' silences one on its line. Exit status 2: wrong\n"
      "arguments.\n"
      "\n"
      "The warnings:\n";
  for (size_t i = 0; i < language::kWarningNameCount; ++i) {
    const std::string name = language::kWarningNames[i].name;
    // Pads names to a column of 18: a name of 5 letters gets 13 spaces. One of 18 or more still
    // gets a single space, so it never runs into its meaning.
    text += "  " + name + std::string(name.size() < 18 ? 18 - name.size() : 1, ' ') + language::kWarningNames[i].meaning + "\n";
  }
  return text;
}
// Must stay above kLine, which stores a pointer into this string. Objects in one source file are
// initialized from top to bottom, and the string has to live as long as the pointer is used.
const std::string kEpilogue = help_epilogue();

const SubcommandLine kLine = {
    "asm", "dctool asm SOURCE [-o MACRO] [--listing FILE] [--werror | -w] [-Wno-NAME]...",
    "Assembles the macro program SOURCE (- for standard input) into a file the\n"
    "runtime loads.\n",
    kOptions, kEpilogue.c_str()};

// The initial values are what a run without options uses; an empty listing name means that no
// listing is written.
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
  command_line::CommandLine line;
  if (std::optional<int> status = read_subcommand_line(kLine, arguments, line)) return status;
  for (const command_line::GivenOption& given : line.options) {
    switch (given.option->id) {
      case kOutput: options.output = given.value; break;
      case kListing: options.listing = given.value; break;
      case kWerror: options.warnings_are_errors = true; break;
      case kNoWarnings: options.quiet = true; break;
      case kWarning:
        // The option's value arrives without its prefix, so "-Wno-NAME" comes as "no-NAME" and
        // gets "-W" back here. Settings are applied in the order given on the command line.
        if (std::string error; !language::apply_warning_option("-W" + given.value, options.warnings, error))
          return usage_mistake(kLine, "-W" + given.value + ": " + error);
        break;
    }
  }
  if (line.operands.empty()) return usage_mistake(kLine, "no source file");
  if (line.operands.size() > 1) return usage_mistake(kLine, "more than one source file");
  // Two texts on one stream could not be told apart, so this is refused before the source is read.
  if (options.output == "-" && options.listing == "-")
    return usage_mistake(kLine, "the program and the listing cannot both go to standard output");
  options.source = line.operands.front();
  return std::nullopt;
}

}  // namespace

// Reports problems first and writes last: errors, or warnings under --werror, end the run before
// either output file is touched. Status 1 means the source or a file failed; mistakes in the
// arguments get their status from parse_options.
int asm_command(const Arguments& arguments) {
  AsmOptions options;
  if (std::optional<int> status = parse_options(arguments, options)) return *status;
  std::optional<std::string> source = read_input(options.source);
  if (!source) {
    std::cerr << "dctool asm: cannot read " << input_name(options.source) << "\n";
    return 1;
  }
  const std::string name = options.source == "-" ? "<stdin>" : options.source;
  language::Assembly assembly = language::assemble(*source);
  // Prints all errors before giving up, so one run shows everything to correct.
  for (const language::Problem& problem : assembly.errors) std::cerr << format_error(name, problem) << "\n";
  if (!assembly.errors.empty()) return 1;
  // Filtering comes before the --werror test, so a warning switched off with -Wno-NAME neither
  // appears nor fails the run.
  const std::vector<language::Problem> warnings = language::shown_warnings(assembly.warnings, options.warnings);
  for (const language::Problem& problem : warnings) {
    // --werror wins over -w: with both given, warnings are still printed, as errors, and the run
    // fails.
    if (options.warnings_are_errors) std::cerr << format_error(name, problem) << " [-Werror=" << problem.warning << "]\n";
    else if (!options.quiet) std::cerr << format_warning(name, problem) << "\n";
  }
  if (options.warnings_are_errors && !warnings.empty()) return 1;
  if (!write_output(options.output, std::string(assembly.file.begin(), assembly.file.end()))) {
    std::cerr << "dctool asm: cannot write " << output_name(options.output) << "\n";
    return 1;
  }
  // The program is already written by now, so a listing that cannot be written gives status 1 but
  // leaves the program file in place.
  if (!options.listing.empty() && !write_output(options.listing, language::format_listing(assembly, *source))) {
    std::cerr << "dctool asm: cannot write " << output_name(options.listing) << "\n";
    return 1;
  }
  return 0;
}

}  // namespace dctool
