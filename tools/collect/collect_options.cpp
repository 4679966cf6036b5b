#include "collect/collect_options.h"

#include <getopt.h>
#include <sys/socket.h>

#include <fstream>
#include <iostream>

#include "collect/database.h"
#include "host/address_lookup.h"
#include "host/number_argument.h"
#include "host/transfer_line.h"
#include "platform/serial_tcp.h"

namespace collect {

const char* const kCollectUsage =
    "usage: dctool collect --inbox DIR [--db TARGET] [--line PATH]... [--listen [HOST:]PORT]...\n"
    "                      [--connect [rfc2217://]HOST:PORT]...\n"
    "                      [--baud N] [--layout PROGRAM:TABLE]... [--timeout SECONDS] [--name NAME]\n"
    "                      [--sources FILE] [--reply [SOURCE=]FILE]...\n"
    "                      [--http [HOST:]PORT] [--idle-timeout SECONDS] [--buffer-limit MIB]\n"
    "                      [--confirm] [--config FILE]\n"
    "\n"
    "Takes the transfers of the terminals' SEND from every line at once, for as\n"
    "long as it runs: each verified transfer into DIR/SOURCE/ as a file and into\n"
    "the database with its lines (code page 437 as UTF-8, code 255 as U+00A0); a\n"
    "transfer whose checksum fails or that broke off into DIR/rejected/, recorded\n"
    "without lines (the first 10 a minute of a source; the rest of that minute\n"
    "are counted in the log). The same content sent again from the same source\n"
    "is recorded as a duplicate, its lines not again. At start, files in\n"
    "DIR/SOURCE/ that the database does not know are recorded.\n"
    "The log, on stderr: one line per transfer and per event, with its journal\n"
    "priority (<3> error, <4> warning, <6> transfer or event) when stderr is the\n"
    "journal, with the time when it is a terminal; bytes of a line that a\n"
    "message quotes appear as \\xNN when they are control bytes or no UTF-8.\n"
    "\n"
    "  --inbox DIR          where the transfers are kept (created when missing)\n"
    "  --db TARGET          sqlite:FILE (default sqlite:DIR/collect.sqlite), or\n"
    "                       PostgreSQL as libpq takes it: postgresql://USER@HOST/DB\n"
    "                       or 'host=HOST dbname=DB ...', PG* variables filling in\n"
    "                       the rest (postgresql:// alone: all from them); the\n"
    "                       tables are created; application_name is NAME or\n"
    "                       dctool-collect unless the target sets one\n"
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
    "  --http [HOST:]PORT   serve /metrics (Prometheus) and / (a status page)\n"
    "                       (HOST 127.0.0.1 unless given)\n"
    "  --idle-timeout SECONDS  a connection with no byte for this long outside a\n"
    "                       transfer is closed (default 300); at the limit of\n"
    "                       connections the longest idle one gives way to a new one\n"
    "  --buffer-limit MIB   transfers held in memory over all sources (default 256):\n"
    "                       past it the connection holding the most is closed\n"
    "  --confirm            write a line back on a TCP connection once its transfer\n"
    "                       is kept (recorded N, rejected N, kept FILE) or refused\n"
    "                       (refused WHY), for dctool send --wait-confirm; off by\n"
    "                       default, as a terminal's RECEIVE would take it for a file\n"
    "  --config FILE        more settings, one 'name = value' a line (names as\n"
    "                       above without --; # begins a comment); the command\n"
    "                       line wins, and its list of a repeated setting\n"
    "                       replaces the file's; read again on SIGHUP\n"
    "  -h, --help           show this text\n"
    "\n"
    "SIGTERM or SIGINT ends it after what was received is stored. SIGHUP reads\n"
    "the configuration file again: lines, ports, rate, timeout and name take\n"
    "effect at once (a transfer under way is finished first), the others at the\n"
    "next start. Exit status: 0 ended by a signal; 2 wrong arguments or\n"
    "configuration file; 4 the inbox (served by another collector, say), the\n"
    "database (a newer schema, say), the --sources file or a listening port\n"
    "cannot be had.\n";

namespace {

using Apply = bool (*)(CollectOptions&, const std::string&, std::string&);
using Clear = void (*)(CollectOptions&);

struct Setting {
  const char* name;       // the option without "--", the key in a configuration file
  Apply apply;            // false, with the reason, when the value is wrong
  Clear clear = nullptr;  // a repeated setting, each use adding to a list: empties it
  bool is_switch = false; // a flag without a value ("yes" or "no" in the file)
};

std::optional<int> parse_number(const std::string& text, int low, int high) {
  const std::optional<long> n = host::parse_number_argument(text, low, high);
  if (!n) return std::nullopt;
  return static_cast<int>(*n);
}

bool apply_baud(CollectOptions& o, const std::string& value, std::string& error) {
  const std::optional<int32_t> baud = host::parse_baud(value);
  if (!baud) return error = "needs a rate of the terminal's table, not " + value, false;
  o.baud = *baud;
  return true;
}

bool apply_layout(CollectOptions& o, const std::string& value, std::string& error) {
  const size_t colon = value.rfind(':');
  const std::optional<int> table =
      colon == std::string::npos || colon == 0 ? std::nullopt : parse_number(value.substr(colon + 1), 1, 10);
  if (!table) return error = "needs PROGRAM:TABLE with TABLE 1 to 10, not " + value, false;
  o.layouts.push_back(LayoutChoice{value.substr(0, colon), *table});
  return true;
}

bool apply_idle_timeout(CollectOptions& o, const std::string& value, std::string& error) {
  const std::optional<int> seconds = parse_number(value, 1, 86400);
  if (!seconds) return error = "needs 1 to 86400 seconds, not " + value, false;
  o.idle_timeout_seconds = *seconds;
  return true;
}

bool apply_buffer_limit(CollectOptions& o, const std::string& value, std::string& error) {
  const std::optional<int> mib = parse_number(value, 16, 1 << 20);
  if (!mib) return error = "needs 16 to 1048576 MiB, not " + value, false;
  o.buffer_limit = static_cast<uint64_t>(*mib) << 20;
  return true;
}

bool apply_confirm(CollectOptions& o, const std::string& value, std::string& error) {
  if (value != "yes" && value != "no") return error = "needs yes or no, not " + value, false;
  o.confirm = value == "yes";
  return true;
}

bool apply_timeout(CollectOptions& o, const std::string& value, std::string& error) {
  const std::optional<int> seconds = parse_number(value, 1, 86400);
  if (!seconds) return error = "needs 1 to 86400 seconds, not " + value, false;
  o.timeout_seconds = *seconds;
  return true;
}

// [HOST:]PORT, checked as the listener will bind it.
bool check_address(const std::string& value, std::string& error) {
  sockaddr_storage address{};
  unsigned length = 0;
  std::string why;
  if (host::look_up_tcp_address(listen_address(value), address, length, why)) return true;
  return error = "needs [HOST:]PORT, not " + value + " (" + why + ")", false;
}

bool apply_listen(CollectOptions& o, const std::string& value, std::string& error) {
  if (!check_address(value, error)) return false;
  o.listens.push_back(value);
  return true;
}

bool apply_http(CollectOptions& o, const std::string& value, std::string& error) {
  if (!check_address(value, error)) return false;
  o.http = value;
  return true;
}

bool apply_reply(CollectOptions& o, const std::string& value, std::string& error) {
  const size_t equals = value.find('=');
  if (value.empty() || equals == 0 || (equals != std::string::npos && equals + 1 == value.size()))
    return error = "needs [SOURCE=]FILE, not " + value, false;
  if (equals == std::string::npos) o.replies.emplace_back("", value);
  else o.replies.emplace_back(value.substr(0, equals), value.substr(equals + 1));
  return true;
}

bool apply_database(CollectOptions& o, const std::string& value, std::string& error) {
  if (!check_database_target(value, error)) return false;
  o.database = value;
  return true;
}

bool set_text(std::string CollectOptions::*field, CollectOptions& o, const std::string& value) {
  o.*field = value;
  return true;
}

constexpr Setting kSettings[] = {
    {"config", [](CollectOptions& o, const std::string& v, std::string&) { return set_text(&CollectOptions::config, o, v); }},
    {"inbox", [](CollectOptions& o, const std::string& v, std::string&) { return set_text(&CollectOptions::inbox, o, v); }},
    {"db", apply_database},
    {"line",
     [](CollectOptions& o, const std::string& v, std::string& error) {
       if (v.empty()) return error = "needs a path", false;
       return o.lines.push_back(v), true;
     },
     [](CollectOptions& o) { o.lines.clear(); }},
    {"listen", apply_listen, [](CollectOptions& o) { o.listens.clear(); }},
    {"connect",
     [](CollectOptions& o, const std::string& v, std::string& error) {
       if (v.empty()) return error = "needs [rfc2217://]HOST:PORT", false;
       return o.connects.push_back(v), true;
     },
     [](CollectOptions& o) { o.connects.clear(); }},
    {"baud", apply_baud},
    {"layout", apply_layout, [](CollectOptions& o) { o.layouts.clear(); }},
    {"timeout", apply_timeout},
    {"name", [](CollectOptions& o, const std::string& v, std::string&) { return set_text(&CollectOptions::name, o, v); }},
    {"http", apply_http},
    {"sources", [](CollectOptions& o, const std::string& v, std::string&) { return set_text(&CollectOptions::sources, o, v); }},
    {"reply", apply_reply, [](CollectOptions& o) { o.replies.clear(); }},
    {"idle-timeout", apply_idle_timeout},
    {"buffer-limit", apply_buffer_limit},
    {"confirm", apply_confirm, nullptr, true},
};
constexpr int kHelp = 'h';

struct Given {
  const Setting* setting;
  std::string value;
  std::string where;  // "--name" or FILE:LINE, for a message
};

const Setting* setting_named(const std::string& name) {
  for (const Setting& s : kSettings)
    if (name == s.name) return &s;
  return nullptr;
}

// The settings of the command line, in their order; false on a mistake.
bool read_flags(const std::vector<std::string>& arguments, std::vector<Given>& given, bool& help, std::string& error) {
  std::vector<option> table;
  for (const Setting& s : kSettings) table.push_back({s.name, s.is_switch ? no_argument : required_argument, nullptr, 0});
  table.push_back({"help", no_argument, nullptr, kHelp});
  table.push_back({nullptr, 0, nullptr, 0});
  std::vector<std::string> copies = {"collect"};
  copies.insert(copies.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& a : copies) argv.push_back(a.data());
  argv.push_back(nullptr);
  opterr = 0;
  optind = 0;  // glibc starts afresh, also for a second reading
  int index = -1;
  for (int c; (c = getopt_long(static_cast<int>(copies.size()), argv.data(), "+:h", table.data(), &index)) != -1;) {
    if (c == kHelp) {
      help = true;
      return true;
    }
    const std::string option = argv[optind - 1];
    if (c == ':') return error = "missing value: " + option, false;
    if (c == '?') return error = "unknown option: " + option, false;
    const Setting& setting = kSettings[index];
    given.push_back({&setting, setting.is_switch ? "yes" : optarg, std::string("--") + setting.name});
  }
  if (optind < static_cast<int>(copies.size())) return error = std::string("unexpected argument: ") + argv[optind], false;
  return true;
}

std::string trimmed(const std::string& text) {
  const size_t first = text.find_first_not_of(" \t\r");
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

// The settings of a configuration file, in their order.
bool read_file(const std::string& file, std::vector<Given>& given, std::string& error) {
  std::ifstream in(file);
  if (!in) return error = file + ": cannot be read", false;
  constexpr size_t kLineLimit = 4096;
  std::string text;
  for (int number = 1; std::getline(in, text); ++number) {
    const std::string where = file + ":" + std::to_string(number);
    if (text.size() > kLineLimit) return error = where + ": longer than " + std::to_string(kLineLimit) + " bytes", false;
    const std::string line = trimmed(text);
    if (line.empty() || line[0] == '#') continue;
    const size_t equals = line.find('=');
    if (equals == std::string::npos) return error = where + ": not 'name = value'", false;
    const std::string name = trimmed(line.substr(0, equals));
    const Setting* setting = setting_named(name);
    if (setting == nullptr || name == "config") return error = where + ": unknown setting '" + name + "'", false;
    given.push_back({setting, trimmed(line.substr(equals + 1)), where});
  }
  return true;
}

bool apply_all(const std::vector<Given>& given, CollectOptions& options, std::string& error,
               std::vector<const Setting*>* cleared) {
  for (const Given& g : given) {
    // The command line's first use of a repeated setting drops the file's list.
    if (cleared != nullptr && g.setting->clear != nullptr) {
      bool seen = false;
      for (const Setting* s : *cleared) seen = seen || s == g.setting;
      if (!seen) {
        g.setting->clear(options);
        cleared->push_back(g.setting);
      }
    }
    std::string why;
    if (!g.setting->apply(options, g.value, why)) return error = g.where + " " + why, false;
  }
  return true;
}

int usage_error(const std::string& message) {
  std::cerr << "dctool collect: " << message << "\n" << kCollectUsage;
  return 2;
}

}  // namespace

OptionsRead read_collect_options(const std::vector<std::string>& arguments, CollectOptions& options,
                                 std::string& error) {
  std::vector<Given> flags;
  bool help = false;
  if (!read_flags(arguments, flags, help, error)) return OptionsRead::Wrong;
  if (help) return OptionsRead::Help;
  CollectOptions read;
  for (const Given& g : flags)
    if (g.setting == setting_named("config")) read.config = g.value;
  if (!read.config.empty()) {
    std::vector<Given> from_file;
    if (!read_file(read.config, from_file, error) || !apply_all(from_file, read, error, nullptr))
      return OptionsRead::Wrong;
  }
  std::vector<const Setting*> cleared;
  if (!apply_all(flags, read, error, &cleared)) return OptionsRead::Wrong;
  if (read.inbox.empty()) return error = "no inbox (--inbox)", OptionsRead::Wrong;
  if (read.lines.empty() && read.listens.empty() && read.connects.empty())
    return error = "no --line, --listen or --connect", OptionsRead::Wrong;
  // The word back would reach a terminal's RECEIVE before its reply, as the start of a file.
  if (read.confirm && !read.replies.empty())
    return error = "--confirm and --reply go to the same connection: give one of them", OptionsRead::Wrong;
  options = std::move(read);
  return OptionsRead::Run;
}

std::optional<int> parse_collect_options(const std::vector<std::string>& arguments, CollectOptions& options) {
  std::string error;
  switch (read_collect_options(arguments, options, error)) {
    case OptionsRead::Run: return std::nullopt;
    case OptionsRead::Help: std::cout << kCollectUsage; return 0;
    case OptionsRead::Wrong: break;
  }
  return usage_error(error);
}

std::string listen_address(const std::string& given) {
  return given.find(':') == std::string::npos ? "127.0.0.1:" + given : given;
}

std::string application_name(const CollectOptions& options) {
  return options.name.empty() ? "dctool-collect" : options.name;
}

}  // namespace collect
