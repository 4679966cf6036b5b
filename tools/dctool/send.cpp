// dctool send: a file to the terminal's RECEIVE, with the checksum trailer.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <iostream>
#include <optional>
#include <string_view>

#include "dctool/standard_streams.h"
#include "dctool/subcommand_line.h"
#include "dctool/transfer_arguments.h"
#include "host/number_argument.h"
#include "host/transfer_line.h"
#include "host/wire_format.h"

namespace dctool {

namespace {

enum Id { kNoChecksum, kWaitConfirm };
constexpr command_line::OptionRow kOptions[] = {
    kLineRow,
    kBaudRow,
    {kNoChecksum, "no-checksum", 0, nullptr, "send the bytes alone, without the trailer"},
    {kWaitConfirm, "wait-confirm", 0, "SECONDS",
     "then wait up to SECONDS (1 to 3600) for dctool collect --confirm to say it kept the transfer"},
};

constexpr SubcommandLine kLine = {
    "send", "dctool send FILE --line PATH [--baud N] [--no-checksum] [--wait-confirm SECONDS]",
    "Sends FILE (- for standard input) over the serial line PATH as the terminal's\n"
    "RECEIVE expects it: the bytes of the file, then STX, the checksum in decimal\n"
    "and STX.\n",
    kOptions,
    "A file holding a byte 0x00 or 0x02 is refused: the line cannot carry them;\n"
    "so is one of more than 64 MiB (a terminal's disk holds far less).\n"
    "\n"
    "Sent means that every byte left: a serial line's driver emptied its queue\n"
    "(a pseudo-terminal's: into the other end's buffer), a TCP peer's system\n"
    "acknowledged them. None of that says the peer's program stored them; a\n"
    "terminal has no way to say so. With --wait-confirm the collector's word is awaited: 0 then\n"
    "means it kept the transfer (recorded it, or kept it whole in its inbox).\n"
    "\n"
    "Exit status: 0 sent (and confirmed when asked); 1 FILE cannot be read or\n"
    "holds a byte the line cannot carry; 2 wrong arguments; 3 not all sent: the\n"
    "line took not every byte within 5 seconds of the last it took, or refused\n"
    "them (the peer reset the connection); 4 the line cannot be opened; 5 not\n"
    "confirmed: the collector refused or rejected it, closed the connection or\n"
    "said nothing within SECONDS.\n"};

static_assert(FdSerialLine::kStallLimit == std::chrono::seconds(5), "the usage text names the stall limit");
static_assert(command_line::kHostFileCap.bytes == uint64_t{64} << 20, "the usage text names the cap");

struct SendOptions : TransferArguments {
  bool checksum = true;
  int wait_confirm = 0;  // seconds; 0: no wait
};

constexpr int kNotConfirmed = 5;
constexpr size_t kWordLimit = 4096;

// Returns the exit status when the arguments end the run (help or a mistake).
std::optional<int> parse_options(const Arguments& arguments, SendOptions& options) {
  command_line::CommandLine line;
  if (std::optional<int> status = read_subcommand_line(kLine, arguments, line)) return status;
  std::string error;
  for (const command_line::GivenOption& given : line.options) {
    if (given.option->id == kNoChecksum) {
      options.checksum = false;
    } else if (given.option->id == kWaitConfirm) {
      const std::optional<long> seconds = host::parse_number_argument(given.value, 1, 3600);
      if (!seconds) return usage_mistake(kLine, "--wait-confirm needs 1 to 3600 seconds, not " + given.value);
      options.wait_confirm = static_cast<int>(*seconds);
    } else if (!take_transfer_option(given, options, error)) return usage_mistake(kLine, error);
  }
  if (const auto missing = take_transfer_operands(line, options)) return usage_mistake(kLine, *missing);
  return std::nullopt;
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

// The collector's one line about the transfer, or nothing: it closed the
// connection or the time ran out (why says which).
std::optional<std::string> collector_word(FdSerialLine& line, int seconds, std::string& why) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  std::string word;
  for (;;) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
    if (left <= 0) return why = "no word from the collector within " + std::to_string(seconds) + " s", std::nullopt;
    uint8_t block[256];
    const size_t n = line.read_some(block, sizeof block, static_cast<int>(std::min<long long>(left, 200)));
    word.append(reinterpret_cast<const char*>(block), n);
    const size_t end = word.find('\n');
    if (end != std::string::npos) return word.substr(0, end);
    if (word.size() > kWordLimit) return why = "the collector's word is no line", std::nullopt;
    auto* connection = dynamic_cast<TcpLine*>(&line);
    if (n == 0 && connection != nullptr && connection->peer_closed())
      return why = "the collector closed the connection without a word", std::nullopt;
  }
}

// 0 when the word says the transfer is kept; the message for the sender.
int confirmation_status(const std::string& word, std::string& message) {
  const size_t space = word.find(' ');
  const std::string what = word.substr(0, space);
  std::string rest = space == std::string::npos ? "" : word.substr(space + 1);
  for (char& c : rest)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';  // nothing from a peer reaches a terminal raw
  if (what == "recorded") return message = "recorded as transfer " + rest, 0;
  if (what == "kept") return message = "kept in the collector's inbox as " + rest + ", to be recorded", 0;
  if (what == "rejected") return message = "recorded as rejected, transfer " + rest, kNotConfirmed;
  if (what == "refused") return message = "refused by the collector: " + rest, kNotConfirmed;
  return message = "the collector's word is not understood", kNotConfirmed;
}

}  // namespace

int send_command(const Arguments& arguments) {
  SendOptions options;
  if (std::optional<int> status = parse_options(arguments, options)) return *status;
  std::string error;
  const std::optional<std::string> content = read_input(options.file, command_line::kHostFileCap, error);
  if (!content) {
    std::cerr << "dctool send: " << error << "\n";
    return 1;
  }
  const size_t uncarried = host::find_uncarried_byte(*content);
  if (uncarried != std::string::npos) {
    std::cerr << "dctool send: " << input_name(options.file) << " holds the byte 0x0"
              << static_cast<int>((*content)[uncarried]) << " at offset " << uncarried
              << ", which the line cannot carry\n";
    return 1;
  }
  std::unique_ptr<FdSerialLine> line = host::open_transfer_line(options.line, options.baud, error);
  if (!line) {
    std::cerr << "dctool send: " << error << "\n";
    return 4;
  }
  const int32_t checksum = put_content(*line, *content);
  const std::string trailer = options.checksum ? host::wire_trailer(checksum) : "";
  put_text(*line, trailer);
  // Until the peer has them, so that "sent" is said of bytes that left.
  line->finish();
  if (line->dropped() > 0 || line->stalled()) {
    if (line->write_error() != 0)
      std::cerr << "dctool send: cannot write to " << options.line << ": " << std::strerror(line->write_error()) << "; ";
    else
      std::cerr << "dctool send: timed out: the line took no byte for " << FdSerialLine::kStallLimit.count() / 1000
                << " seconds; ";
    if (line->dropped() > 0) std::cerr << line->dropped() << " of " << content->size() + trailer.size() << " bytes were not sent\n";
    else std::cerr << "the peer did not take the last bytes\n";
    return 3;
  }
  std::cerr << "dctool send: " << input_name(options.file) << ": " << content->size() << " bytes sent";
  if (options.checksum) std::cerr << ", checksum " << checksum;
  if (options.wait_confirm == 0) return std::cerr << "\n", 0;
  std::string why;
  const std::optional<std::string> word = collector_word(*line, options.wait_confirm, why);
  if (!word) return std::cerr << "; not confirmed: " << why << "\n", kNotConfirmed;
  std::string message;
  const int status = confirmation_status(*word, message);
  std::cerr << (status == 0 ? "; " : "; not confirmed: ") << message << "\n";
  return status;
}

}  // namespace dctool
