// dctool send: a file to the terminal's RECEIVE, with the checksum trailer.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <iostream>
#include <optional>
#include <string_view>

#include "dctool/standard_streams.h"
#include "dctool/subcommand_line.h"
#include "dctool/transfer_arguments.h"
#include "host/transfer_line.h"
#include "host/wire_format.h"

namespace dctool {

namespace {

enum Id { kNoChecksum };
constexpr command_line::OptionRow kOptions[] = {
    kLineRow,
    kBaudRow,
    {kNoChecksum, "no-checksum", 0, nullptr, "send the bytes alone, without the trailer"},
};

constexpr SubcommandLine kLine = {
    "send", "dctool send FILE --line PATH [--baud N] [--no-checksum]",
    "Sends FILE (- for standard input) over the serial line PATH as the terminal's\n"
    "RECEIVE expects it: the bytes of the file, then STX, the checksum in decimal\n"
    "and STX.\n",
    kOptions,
    "A file holding a byte 0x00 or 0x02 is refused: the line cannot carry them.\n"
    "\n"
    "Exit status: 0 sent; 1 FILE cannot be read or holds a byte the line cannot\n"
    "carry; 2 wrong arguments; 3 timed out: the line took no byte for 5 seconds;\n"
    "4 the line cannot be opened.\n"};

static_assert(FdSerialLine::kStallLimit == std::chrono::seconds(5), "the usage text names the stall limit");

struct SendOptions : TransferArguments {
  bool checksum = true;
};

// Returns the exit status when the arguments end the run (help or a mistake).
std::optional<int> parse_options(const Arguments& arguments, SendOptions& options) {
  command_line::CommandLine line;
  if (std::optional<int> status = read_subcommand_line(kLine, arguments, line)) return status;
  std::string error;
  for (const command_line::GivenOption& given : line.options) {
    if (given.option->id == kNoChecksum) options.checksum = false;
    else if (!take_transfer_option(given, options, error)) return usage_mistake(kLine, error);
  }
  if (const auto missing = take_transfer_operands(line, options)) return usage_mistake(kLine, *missing);
  return std::nullopt;
}

// The whole file in one read where it can: a transfer file can be megabytes.
std::optional<std::string> read_content(const std::string& path) {
  if (path == "-") return read_input(path);
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  struct stat st {};
  if (fd < 0 || fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    if (fd >= 0) close(fd);
    return std::nullopt;
  }
  std::string content(static_cast<size_t>(st.st_size), '\0');
  size_t done = 0;
  while (done < content.size()) {
    const ssize_t n = read(fd, content.data() + done, content.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  close(fd);
  if (done != content.size()) return std::nullopt;
  return content;
}

void put_text(FdSerialLine& line, std::string_view text) {
  line.put_block(reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

// The content onto the line block by block, summed on the way, so that the
// first bytes leave before the checksum of the whole file is known.
int32_t put_content(FdSerialLine& line, std::string_view content) {
  uint32_t sum = 0;
  for (size_t at = 0; at < content.size(); at += FdSerialLine::kBlockSize) {
    const std::string_view block = content.substr(at, FdSerialLine::kBlockSize);
    sum += static_cast<uint32_t>(host::wire_checksum(block));
    put_text(line, block);
  }
  return static_cast<int32_t>(sum);
}

}  // namespace

int send_command(const Arguments& arguments) {
  SendOptions options;
  if (std::optional<int> status = parse_options(arguments, options)) return *status;
  const std::optional<std::string> content = read_content(options.file);
  if (!content) {
    std::cerr << "dctool send: cannot read " << input_name(options.file) << "\n";
    return 1;
  }
  const size_t uncarried = host::find_uncarried_byte(*content);
  if (uncarried != std::string::npos) {
    std::cerr << "dctool send: " << input_name(options.file) << " holds the byte 0x0"
              << static_cast<int>((*content)[uncarried]) << " at offset " << uncarried
              << ", which the line cannot carry\n";
    return 1;
  }
  std::string error;
  std::unique_ptr<FdSerialLine> line = host::open_transfer_line(options.line, options.baud, error);
  if (!line) {
    std::cerr << "dctool send: " << error << "\n";
    return 4;
  }
  const int32_t checksum = put_content(*line, *content);
  const std::string trailer = options.checksum ? host::wire_trailer(checksum) : "";
  put_text(*line, trailer);
  line->flush();
  if (line->dropped() > 0) {
    std::cerr << "dctool send: timed out: the line took no byte for "
              << FdSerialLine::kStallLimit.count() / 1000 << " seconds; " << line->dropped() << " of "
              << content->size() + trailer.size() << " bytes were not sent\n";
    return 3;
  }
  std::cerr << "dctool send: " << input_name(options.file) << ": " << content->size() << " bytes sent";
  if (options.checksum) std::cerr << ", checksum " << checksum;
  std::cerr << "\n";
  return 0;
}

}  // namespace dctool
