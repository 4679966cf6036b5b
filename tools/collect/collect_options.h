#pragma once
// The settings of dctool collect: one table, read from the command line
// (through the shared option reader) and from the configuration file --config
// names (name = value lines); a setting on the command line wins over the
// file, for a repeated one the command line's list replaces the file's.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "command_line/option_reader.h"

namespace collect {

struct LayoutChoice {
  std::string program;  // macro source or MACRO
  int table = 0;
  bool operator==(const LayoutChoice&) const = default;
};

struct CollectOptions {
  std::string config;    // the configuration file, read again on SIGHUP
  std::string inbox;
  std::string database;  // sqlite:FILE, a libpq URI or key=value string; empty: sqlite:INBOX/collect.sqlite
  std::vector<std::string> lines;
  std::vector<std::string> listens;  // HOST:PORT, or PORT for 127.0.0.1
  std::vector<std::string> connects;  // HOST:PORT or rfc2217://HOST:PORT, dialled
  int32_t baud = 9600;
  std::vector<LayoutChoice> layouts;
  int timeout_seconds = 60;  // silence that breaks off a transfer under way
  std::string name;          // put before each source's name, for databases that several sites share
  std::string http;          // [HOST:]PORT of the metrics and the status page; empty: none
  std::string sources;       // the file of the site's names for its terminals; empty: none
  std::vector<std::pair<std::string, std::string>> replies;  // source ("" for all) and the file sent back
  int idle_timeout_seconds = 300;  // silence outside a transfer that closes a connection
  uint64_t buffer_limit = uint64_t{256} << 20;  // bytes of transfers held in memory over all sources
  bool confirm = false;      // a line back on a connection once its transfer is kept or refused
};

// The options of the command line, one for each setting, for the shared
// reader and the --help.
std::span<const command_line::OptionRow> collect_option_rows();

// Reads the configuration file the command line names, then the command
// line's settings over it, into options; false with a one-line reason naming
// the option or the file and line. line's options are rows of
// collect_option_rows().
bool read_collect_options(const command_line::CommandLine& line, CollectOptions& options, std::string& error);

// [HOST:]PORT as an address to bind: HOST 127.0.0.1 unless given.
std::string listen_address(const std::string& given);

// The application name the database sees: the collector's name or "dctool-collect".
std::string application_name(const CollectOptions& options);

}  // namespace collect
