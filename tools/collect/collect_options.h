#pragma once
// The command line of dctool collect.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>


namespace collect {

struct LayoutChoice {
  std::string program;  // macro source or MACRO
  int table = 0;
};

struct CollectOptions {
  std::string inbox;
  std::string database;  // URL; empty: sqlite:INBOX/collect.sqlite
  std::vector<std::string> lines;
  std::vector<std::string> listens;  // HOST:PORT, or PORT for 127.0.0.1
  std::vector<std::string> connects;  // HOST:PORT or rfc2217://HOST:PORT, dialled
  int32_t baud = 9600;
  std::vector<LayoutChoice> layouts;
  int timeout_seconds = 60;  // silence that breaks off a transfer under way
  std::string name;          // put before each source's name, for databases that several sites share
  std::string sources;       // the file of the site's names for its terminals; empty: none
  std::vector<std::pair<std::string, std::string>> replies;  // source ("" for all) and the file sent back
};

extern const char* const kCollectUsage;

// Returns the exit status when the arguments end the run (help or a mistake).
std::optional<int> parse_collect_options(const std::vector<std::string>& arguments, CollectOptions& options);

}  // namespace collect
