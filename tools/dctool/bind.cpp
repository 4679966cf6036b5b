// dctool bind: a MACRO file into a copy of the runtime executable.
//
// The program bytes sit at offset 10 of the program area, behind the 8-byte
// signature and the capacity word. The file's bytes go there as they stand,
// an END byte behind them when there is room, and zeros after that, so a
// program bound over an earlier one leaves nothing of it behind. The ten
// 0xFF trailer bytes of an assembled file already end the program; the added
// END also ends a file written without them.
#include "dctool/bind.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <iostream>
#include <string_view>
#include <vector>

#include "dctool/standard_streams.h"
#include "dctool/subcommand_line.h"

namespace dctool {

namespace {

constexpr char kSignature[8] = {'\x12', '\x34', '\x56', '\x78', '\x87', '\x65', '\x43', '\x21'};
constexpr size_t kProgramOffset = 10;  // signature and capacity word
constexpr size_t kProgramBytes = 4096;
constexpr char kEndByte = '\xFF';

enum Id { kRuntime, kOutput };
constexpr command_line::OptionRow kOptions[] = {
    {kRuntime, "runtime", 'r', "PATH", "the dcterm executable to bind into"},
    {kOutput, "output", 'o', "PATH", "the executable to write (- for standard output)"},
};

constexpr SubcommandLine kLine = {
    "bind", "dctool bind MACRO --runtime PATH -o PATH",
    "Writes a copy of the runtime executable PATH with the program of the file\n"
    "MACRO (- for standard input) in its program area. The copy runs that program\n"
    "when its disk holds no MACRO file, and keeps the file mode of the runtime.\n",
    kOptions, "Exit status: 0 written; 1 a file cannot be read or written, or the program\n"
              "does not fit; 2 wrong arguments.\n"};

struct BindOptions {
  std::string macro;
  std::string runtime;
  std::string output;
};

std::optional<int> parse_options(const Arguments& arguments, BindOptions& options) {
  command_line::CommandLine line;
  if (std::optional<int> status = read_subcommand_line(kLine, arguments, line)) return status;
  for (const command_line::GivenOption& given : line.options)
    (given.option->id == kRuntime ? options.runtime : options.output) = given.value;
  if (line.operands.size() > 1) return usage_mistake(kLine, "more than one program file");
  if (line.operands.empty() || options.runtime.empty() || options.output.empty())
    return usage_mistake(kLine, "needs MACRO, --runtime and -o");
  options.macro = line.operands.front();
  if (options.macro == "-" && options.runtime == "-")
    return usage_mistake(kLine, "MACRO and --runtime cannot both be standard input");
  return std::nullopt;
}

std::vector<size_t> signature_positions(const std::string& image) {
  std::vector<size_t> positions;
  const std::string_view signature(kSignature, sizeof kSignature);
  for (size_t at = image.find(signature); at != std::string::npos; at = image.find(signature, at + 1))
    positions.push_back(at);
  return positions;
}

}  // namespace

std::optional<std::string> bind_program(const std::string& runtime, const std::string& macro, std::string& error) {
  const std::vector<size_t> positions = signature_positions(runtime);
  if (positions.empty()) return error = "no program area in the runtime (its signature is missing)", std::nullopt;
  if (positions.size() > 1) return error = "the program area's signature appears more than once", std::nullopt;
  const size_t program = positions[0] + kProgramOffset;
  if (runtime.size() < program + kProgramBytes) return error = "the runtime ends inside its program area", std::nullopt;
  std::string bytes = macro;
  while (bytes.size() > kProgramBytes && bytes.back() == kEndByte) bytes.pop_back();
  if (bytes.size() > kProgramBytes)
    return error = "the program has " + std::to_string(bytes.size()) + " bytes, more than the " +
                   std::to_string(kProgramBytes) + " of the program area", std::nullopt;
  std::string image = runtime;
  std::string area(kProgramBytes, '\0');
  std::copy(bytes.begin(), bytes.end(), area.begin());
  if (bytes.size() < kProgramBytes) area[bytes.size()] = kEndByte;
  image.replace(program, kProgramBytes, area);
  return image;
}

int bind_command(const Arguments& arguments) {
  BindOptions options;
  if (std::optional<int> status = parse_options(arguments, options)) return *status;
  const std::optional<std::string> macro = read_input(options.macro);
  if (!macro) return std::cerr << "dctool bind: cannot read " << input_name(options.macro) << "\n", 1;
  const std::optional<std::string> runtime = read_input(options.runtime);
  // A runtime piped in has no mode of its own: an executable one.
  struct stat runtime_status {};
  runtime_status.st_mode = 0755;
  if (!runtime || (options.runtime != "-" && stat(options.runtime.c_str(), &runtime_status) != 0))
    return std::cerr << "dctool bind: cannot read " << input_name(options.runtime) << "\n", 1;
  std::string error;
  const std::optional<std::string> image = bind_program(*runtime, *macro, error);
  if (!image) return std::cerr << "dctool bind: " << error << "\n", 1;
  if (!write_output(options.output, *image) ||
      (options.output != "-" && chmod(options.output.c_str(), runtime_status.st_mode & 07777) != 0))
    return std::cerr << "dctool bind: cannot write " << output_name(options.output) << "\n", 1;
  return 0;
}

}  // namespace dctool
