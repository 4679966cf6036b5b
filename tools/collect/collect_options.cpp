/*
 * Turns the command line and an optional configuration file into one CollectOptions. The table
 * kSettings drives it: option_rows() derives the command-line options from it, and flags_of() and
 * read_file() reduce their input to Given records, which apply_all() passes to each setting's
 * apply function. The file is applied first and the flags on top, so a flag overrides a single
 * value and replaces a list. The work is done on a fresh object that reaches the caller only after
 * the last check, so a failed read leaves the caller's options as they were.
 */
#include "collect/collect_options.h"

#include <sys/socket.h>

#include <fstream>
#include <iterator>
#include <optional>

#include "collect/database.h"
#include "host/address_lookup.h"
#include "host/number_argument.h"
#include "host/transfer_line.h"
#include "platform/serial_tcp.h"

namespace collect {

namespace {

using Apply = bool (*)(CollectOptions&, const std::string&, std::string&);
using Clear = void (*)(CollectOptions&);

// A row without clear holds a single value, and a later use overwrites an earlier one. The reason
// apply gives is worded to follow the place of the setting, as in "--baud needs a rate ...".
struct Setting {
  const char* name;       // the option without "--", the key in a configuration file
  const char* value;      // placeholder of the value in the help; nullptr: a switch ("yes" or "no" in the file)
  const char* help;
  Apply apply;            // false, with the reason, when the value is wrong
  Clear clear = nullptr;  // a repeated setting, each use adding to a list: empties it
  bool secret = false;    // its value may hold a password
};

// Both bounds are ints, so a number accepted within them survives the narrowing from long.
std::optional<int> parse_number(const std::string& text, int low, int high) {
  const std::optional<long> n = host::parse_number_argument(text, low, high);
  if (!n) return std::nullopt;
  return static_cast<int>(*n);
}

bool apply_baud(CollectOptions& o, const std::string& value, std::string& error) {
  const std::optional<int32_t> baud = host::parse_baud(value);
  // The assignment binds tighter than the comma: the message is stored first, then false is
  // returned. The other functions here report errors the same way.
  if (!baud) return error = "needs a rate of the terminal's table, not " + value, false;
  o.baud = *baud;
  return true;
}

bool apply_layout(CollectOptions& o, const std::string& value, std::string& error) {
  // The last colon separates the table, so PROGRAM may contain colons itself: "a:b:3" is program
  // "a:b" with table 3. A leading colon is refused, as it would leave PROGRAM empty.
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
  // The largest value, 1 << 20 MiB, is 2^40 bytes, so the widening to 64 bits must come before the
  // shift. 256 MiB become 268435456 bytes.
  o.buffer_limit = static_cast<uint64_t>(*mib) << 20;
  return true;
}

bool apply_confirm(CollectOptions& o, const std::string& value, std::string& error) {
  // The command line always hands over "yes" for this switch, so "no" can come only from the file.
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
  // The address found is only a check and is dropped. The options keep the text as it was given,
  // so whoever binds it has to apply listen_address() again.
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
  // The first equals sign separates the source, so FILE may contain more of them: "dock=a=b.txt"
  // is source "dock" with file "a=b.txt". A FILE given without a source therefore cannot have one
  // in its name. "=FILE" and "SOURCE=" are refused.
  const size_t equals = value.find('=');
  if (value.empty() || equals == 0 || (equals != std::string::npos && equals + 1 == value.size()))
    return error = "needs [SOURCE=]FILE, not " + value, false;
  // The empty source stands for every source that has no reply of its own.
  if (equals == std::string::npos) o.replies.emplace_back("", value);
  else o.replies.emplace_back(value.substr(0, equals), value.substr(equals + 1));
  return true;
}

bool apply_database(CollectOptions& o, const std::string& value, std::string& error) {
  if (!check_database_target(value, error)) return false;
  o.database = value;
  return true;
}

// The member pointer lets the plain text settings share one setter. It accepts an empty value:
// read_collect_options() later refuses an empty inbox and takes an empty config as no file.
bool set_text(std::string CollectOptions::*field, CollectOptions& o, const std::string& value) {
  o.*field = value;
  return true;
}

// An empty value can come only from the file.
bool apply_line(CollectOptions& o, const std::string& value, std::string& error) {
  if (value.empty()) return error = "needs a path", false;
  o.lines.push_back(value);
  return true;
}

bool apply_connect(CollectOptions& o, const std::string& value, std::string& error) {
  // Only an empty value is refused here; the form of HOST:PORT is not looked at.
  if (value.empty()) return error = "needs [rfc2217://]HOST:PORT", false;
  o.connects.push_back(value);
  return true;
}

// The one place the settings' names live: options, keys of the file and --help.
constexpr Setting kSettings[] = {
    {"inbox", "DIR", "where the transfers are kept (created when missing)",
     [](CollectOptions& o, const std::string& v, std::string&) { return set_text(&CollectOptions::inbox, o, v); }},
    {"db", "TARGET",
     "sqlite:FILE (default sqlite:DIR/collect.sqlite), or PostgreSQL as libpq takes it: postgresql://USER@HOST/DB "
     "or 'host=HOST dbname=DB ...', PG* variables filling in the rest (postgresql:// alone: all from them); the "
     "tables are created; application_name is NAME or dctool-collect unless the target sets one",
     apply_database, nullptr, true},
    {"line", "PATH", "a serial line or pseudo-terminal, opened exclusively; opened again when it vanished and came back",
     apply_line, [](CollectOptions& o) { o.lines.clear(); }},
    {"listen", "[HOST:]PORT",
     "a TCP port, each connection one terminal's line (HOST 127.0.0.1 unless given; a name or an address); a "
     "connection's source is its peer's IP address",
     apply_listen, [](CollectOptions& o) { o.listens.clear(); }},
    {"connect", "[rfc2217://]HOST:PORT",
     "dial a device server's raw TCP port; with rfc2217:// its Telnet port, whose serial port is set to --baud, 8 "
     "data bits, no parity, 1 stop bit; dialled again after a failure in pauses growing from 1 s to 60 s",
     apply_connect, [](CollectOptions& o) { o.connects.clear(); }},
    {"baud", "N", "the lines' rate (default 9600)", apply_baud},
    {"layout", "PROGRAM:TABLE",
     "also cut every line by the DATADEF of table TABLE (1 to 10) of PROGRAM (macro source or MACRO) into the typed "
     "columns of table records_TABLE",
     apply_layout, [](CollectOptions& o) { o.layouts.clear(); }},
    {"timeout", "SECONDS", "a transfer with no byte for this long broke off (default 60)", apply_timeout},
    {"name", "NAME", "source names become NAME:PATH (sites sharing a database)",
     [](CollectOptions& o, const std::string& v, std::string&) { return set_text(&CollectOptions::name, o, v); }},
    {"sources", "FILE",
     "the site's names for its terminals: lines of ADDRESS NAME, ADDRESS an IP, IP:PORT or a line's path; # "
     "comments",
     [](CollectOptions& o, const std::string& v, std::string&) { return set_text(&CollectOptions::sources, o, v); }},
    {"reply", "[SOURCE=]FILE",
     "after each verified transfer of SOURCE (of every source without its own), FILE goes back on the same line, as "
     "dctool send sends it, recorded in replies",
     apply_reply, [](CollectOptions& o) { o.replies.clear(); }},
    {"http", "[HOST:]PORT", "serve /metrics (Prometheus) and / (a status page) (HOST 127.0.0.1 unless given)",
     apply_http},
    {"idle-timeout", "SECONDS",
     "a connection with no byte for this long outside a transfer is closed (default 300); at the limit of "
     "connections the longest idle one gives way to a new one",
     apply_idle_timeout},
    {"buffer-limit", "MIB",
     "transfers held in memory over all sources (default 256): past it the connection holding the most is closed",
     apply_buffer_limit},
    {"confirm", nullptr,
     "write a line back on a TCP connection once its transfer is kept (recorded N, rejected N, kept FILE) or "
     "refused (refused WHY), for dctool send --wait-confirm; off by default, as a terminal's RECEIVE would take it "
     "for a file",
     apply_confirm},
    {"config", "FILE",
     "more settings, one 'name = value' a line (names as above without --; # begins a comment); the command line "
     "wins, and its list of a repeated setting replaces the file's; read again on SIGHUP",
     [](CollectOptions& o, const std::string& v, std::string&) { return set_text(&CollectOptions::config, o, v); }},
};
constexpr size_t kSettingCount = std::size(kSettings);

std::vector<command_line::OptionRow> option_rows() {
  std::vector<command_line::OptionRow> rows;
  for (size_t i = 0; i < kSettingCount; ++i) {
    const Setting& s = kSettings[i];
    // The position in kSettings serves as the option's id, and flags_of() uses it to index the
    // table again, so both must go by the same order. A setting with a clear function is passed on
    // as repeatable.
    rows.push_back({static_cast<int>(i), s.name, 0, s.value, s.help, s.clear != nullptr, s.secret});
  }
  return rows;
}

// A setting as it was written, not yet checked. setting points into kSettings, so equal pointers
// mean the same setting.
struct Given {
  const Setting* setting;
  std::string value;
  std::string where;  // "--name" or FILE:LINE, for a message
};

// The name must match exactly, including case; an unknown one gives nullptr.
const Setting* setting_named(const std::string& name) {
  for (const Setting& s : kSettings)
    if (name == s.name) return &s;
  return nullptr;
}

// The settings of the command line, in their order.
std::vector<Given> flags_of(const command_line::CommandLine& line) {
  std::vector<Given> given;
  for (const command_line::GivenOption& option : line.options) {
    const Setting& setting = kSettings[static_cast<size_t>(option.option->id)];
    // A switch carries no value of its own, so it gets the word that the file would use.
    given.push_back({&setting, setting.value == nullptr ? "yes" : option.value, option.written});
  }
  return given;
}

std::string trimmed(const std::string& text) {
  // The carriage return is in the set so that a file with CRLF line ends reads like any other.
  // Blanks inside the text stay.
  const size_t first = text.find_first_not_of(" \t\r");
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

// The settings of a configuration file, in their order.
bool read_file(const std::string& file, std::vector<Given>& given, std::string& error) {
  std::ifstream in(file);
  if (!in) return error = file + ": cannot be read", false;
  // The length is taken before trimming, so blanks at the ends and a carriage return count too.
  constexpr size_t kLineLimit = 4096;
  std::string text;
  for (int number = 1; std::getline(in, text); ++number) {
    const std::string where = file + ":" + std::to_string(number);
    if (text.size() > kLineLimit) return error = where + ": longer than " + std::to_string(kLineLimit) + " bytes", false;
    const std::string line = trimmed(text);
    // A # begins a comment only as the first character after the blanks; further along the line it
    // belongs to the value.
    if (line.empty() || line[0] == '#') continue;
    // Splitting at the first equals sign leaves later ones to the value: "db = host=x dbname=y"
    // sets db to "host=x dbname=y".
    const size_t equals = line.find('=');
    if (equals == std::string::npos) return error = where + ": not 'name = value'", false;
    const std::string name = trimmed(line.substr(0, equals));
    const Setting* setting = setting_named(name);
    // config is refused inside a file, so one file cannot lead to another.
    if (setting == nullptr || name == "config") return error = where + ": unknown setting '" + name + "'", false;
    given.push_back({setting, trimmed(line.substr(equals + 1)), where});
  }
  return true;
}

// Stops at the first wrong value and leaves options partly filled, so it must work on an object
// that the caller can throw away. The file is applied with cleared as nullptr, and its repeated
// settings simply add up. For the flags, cleared remembers which lists have been emptied, so that
// only the first use empties one: with lines a and b in the file, --line c --line d leaves c and
// d.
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
    // where names the option or the file and its line, so the message leads straight to the faulty
    // setting.
    if (!g.setting->apply(options, g.value, why)) return error = g.where + " " + why, false;
  }
  return true;
}

}  // namespace

std::span<const command_line::OptionRow> collect_option_rows() {
  // Static because the returned span points into it; the rows are built once, on the first call.
  static const std::vector<command_line::OptionRow> rows = option_rows();
  return rows;
}

bool read_collect_options(const command_line::CommandLine& line, CollectOptions& options, std::string& error) {
  if (!line.operands.empty()) return error = "unexpected argument '" + line.operands.front() + "'", false;
  const std::vector<Given> flags = flags_of(line);
  CollectOptions read;
  // The file has to be known before anything is applied, as its settings go in ahead of the flags.
  // When --config is repeated, the last one counts.
  for (const Given& g : flags)
    if (g.setting == setting_named("config")) read.config = g.value;
  if (!read.config.empty()) {
    std::vector<Given> from_file;
    // The file is read to its end before any of its values is applied, so a malformed line is
    // reported ahead of a wrong value higher up.
    if (!read_file(read.config, from_file, error) || !apply_all(from_file, read, error, nullptr)) return false;
  }
  std::vector<const Setting*> cleared;
  if (!apply_all(flags, read, error, &cleared)) return false;
  // These checks wait until both sources are in, since either may supply the inbox or a line.
  if (read.inbox.empty()) return error = "no inbox (--inbox)", false;
  if (read.lines.empty() && read.listens.empty() && read.connects.empty())
    return error = "no --line, --listen or --connect", false;
  // The word back would reach a terminal's RECEIVE before its reply, as the start of a file.
  if (read.confirm && !read.replies.empty())
    return error = "--confirm and --reply go to the same connection: give one of them", false;
  // Replaces everything the caller held instead of merging with it, so a setting taken out of the
  // file is back at its default after the next read.
  options = std::move(read);
  return true;
}

std::string listen_address(const std::string& given) {
  // Any colon counts as a host being given: "8023" gets the loopback host in front, while ":8023"
  // passes unchanged.
  return given.find(':') == std::string::npos ? "127.0.0.1:" + given : given;
}

std::string application_name(const CollectOptions& options) {
  // The name that prefixes the sources also labels the database connection, unless the target sets
  // its own.
  return options.name.empty() ? "dctool-collect" : options.name;
}

}  // namespace collect
