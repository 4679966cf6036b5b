#pragma once
// Files sent back to the terminals: after a verified transfer is recorded,
// the file that --reply names for its source goes back on the same line or
// connection, framed as dctool send frames it, for the terminal's RECEIVE.
#include <chrono>
#include <string>
#include <vector>

#include "collect/database.h"
#include "collect/reply_line.h"

namespace collect {

struct ReplyChoice {
  std::string source;  // empty: every source without a choice of its own
  std::string file;
};

struct ReplySettings {
  std::vector<ReplyChoice> choices;
  std::string prefix;  // --name, which the recorded sources begin with
  std::chrono::milliseconds stall{std::chrono::seconds(60)};
};

// The file for source (a site's name, path or address, with or without the
// --name prefix): its own choice, else the one for every source; empty for none.
std::string reply_file_for(const ReplySettings& settings, const std::string& source);

// Reads file (afresh each time, so that the office may change it between
// transfers) and sends it; the row without its transfer, and the log line.
ReplyRow send_reply(ReplyLine& line, const std::string& file, std::chrono::milliseconds stall, std::string& summary);

}  // namespace collect
