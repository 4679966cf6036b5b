#include "collect/collect_options.h"

#include <iostream>

#include "host/number_argument.h"
#include "host/transfer_line.h"

namespace collect {

const char* const kCollectUsage =
    "usage: dctool collect --inbox DIR [--db URL] [--line PATH]... [--listen [HOST:]PORT]...\n"
    "                      [--connect [rfc2217://]HOST:PORT]...\n"
    "                      [--baud N] [--layout PROGRAM:TABLE]... [--timeout SECONDS] [--name NAME]\n"
    "                      [--sources FILE] [--reply [SOURCE=]FILE]...\n"
    "\n"
    "Takes the transfers of the terminals' SEND from every line at once, for as\n"
    "long as it runs: each verified transfer into DIR/SOURCE/ as a file and into\n"
    "the database with its lines (code page 437 as UTF-8, code 255 as U+00A0); a\n"
    "transfer whose checksum fails or that broke off into DIR/rejected/, recorded\n"
    "without lines (the first 10 a minute of a source; the rest of that minute\n"
    "are counted in the log). The same content sent again from the same source\n"
    "is recorded as a duplicate, its lines not again. At start, files in\n"
    "DIR/SOURCE/ that the database does not know are recorded.\n"
    "One line per transfer on stdout, failures on stderr; bytes of a line that\n"
    "a message quotes appear as \\xNN when they are control bytes or no UTF-8.\n"
    "\n"
    "  --inbox DIR          where the transfers are kept (created when missing)\n"
    "  --db URL             sqlite:FILE (default sqlite:DIR/collect.sqlite) or\n"
    "                       postgresql://USER@HOST/DATABASE (the tables are created)\n"
    "  --line PATH          a serial line or pseudo-terminal, opened exclusively;\n"
    "                       opened again when it vanished and came back\n"
    "  --listen [HOST:]PORT a TCP port, each connection one terminal's line\n"
    "                       (HOST 127.0.0.1 unless given; a name or an address);\n"
    "                       a connection's source is its peer's IP address\n"
    "  --connect HOST:PORT  dial a device server's raw TCP port; with rfc2217://\n"
    "                       its Telnet port, whose serial port is set to --baud, 8\n"
    "                       data bits, no parity, 1 stop bit; dialled again after\n"
    "                       a failure in pauses growing from 1 s to 60 s\n"
    "  --baud N             the lines' rate (default 9600)\n"
    "  --layout PROGRAM:TABLE  also cut every line by the DATADEF of table TABLE\n"
    "                       (1 to 10) of PROGRAM (macro source or MACRO) into the\n"
    "                       typed columns of table records_TABLE\n"
    "  --timeout SECONDS    a transfer with no byte for this long broke off (default 60)\n"
    "  --name NAME          source names become NAME:PATH (sites sharing a database)\n"
    "  --sources FILE       the site's names for its terminals: lines of ADDRESS NAME,\n"
    "                       ADDRESS an IP, IP:PORT or a line's path; # comments\n"
    "  --reply [SOURCE=]FILE after each verified transfer of SOURCE (of every\n"
    "                       source without its own), FILE goes back on the same\n"
    "                       line, as dctool send sends it, recorded in replies\n"
    "  -h, --help           show this text\n"
    "\n"
    "SIGTERM or SIGINT ends it after what was received is stored. Exit status: 0\n"
    "ended by a signal; 2 wrong arguments; 4 the inbox (served by another\n"
    "collector, say), the database (a newer schema, say), the --sources file or a\n"
    "listening port cannot be had.\n";

namespace {

int usage_error(const std::string& message) {
  std::cerr << "dctool collect: " << message << "\n" << kCollectUsage;
  return 2;
}

std::optional<int> parse_number(const std::string& text, int low, int high) {
  const std::optional<long> n = host::parse_number_argument(text, low, high);
  if (!n) return std::nullopt;
  return static_cast<int>(*n);
}

std::optional<LayoutChoice> parse_layout(const std::string& text) {
  const size_t colon = text.rfind(':');
  if (colon == std::string::npos || colon == 0) return std::nullopt;
  const std::optional<int> table = parse_number(text.substr(colon + 1), 1, 10);
  if (!table) return std::nullopt;
  return LayoutChoice{text.substr(0, colon), *table};
}

}  // namespace

std::optional<int> parse_collect_options(const std::vector<std::string>& arguments, CollectOptions& options) {
  for (size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    if (argument == "-h" || argument == "--help") {
      std::cout << kCollectUsage;
      return 0;
    }
    if (i + 1 >= arguments.size()) return usage_error("unknown option or missing value: " + argument);
    const std::string& value = arguments[++i];
    if (argument == "--inbox") {
      options.inbox = value;
    } else if (argument == "--db") {
      options.database = value;
    } else if (argument == "--line") {
      options.lines.push_back(value);
    } else if (argument == "--listen") {
      options.listens.push_back(value);
    } else if (argument == "--connect") {
      options.connects.push_back(value);
    } else if (argument == "--baud") {
      const std::optional<int32_t> baud = host::parse_baud(value);
      if (!baud) return usage_error("--baud needs a rate of the terminal's table, not " + value);
      options.baud = *baud;
    } else if (argument == "--layout") {
      const std::optional<LayoutChoice> layout = parse_layout(value);
      if (!layout) return usage_error("--layout needs PROGRAM:TABLE with TABLE 1 to 10, not " + value);
      options.layouts.push_back(*layout);
    } else if (argument == "--timeout") {
      const std::optional<int> seconds = parse_number(value, 1, 86400);
      if (!seconds) return usage_error("--timeout needs 1 to 86400 seconds, not " + value);
      options.timeout_seconds = *seconds;
    } else if (argument == "--name") {
      options.name = value;
    } else if (argument == "--sources") {
      options.sources = value;
    } else if (argument == "--reply") {
      const size_t equals = value.find('=');
      if (equals == std::string::npos) options.replies.emplace_back("", value);
      else if (equals == 0 || equals + 1 == value.size()) return usage_error("--reply needs [SOURCE=]FILE, not " + value);
      else options.replies.emplace_back(value.substr(0, equals), value.substr(equals + 1));
    } else {
      return usage_error("unknown option: " + argument);
    }
  }
  if (options.inbox.empty()) return usage_error("no --inbox");
  if (options.lines.empty() && options.listens.empty() && options.connects.empty())
    return usage_error("no --line, --listen or --connect");
  return std::nullopt;
}

}  // namespace collect
