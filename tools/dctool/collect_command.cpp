// dctool collect: the host service of a fleet of terminals.
#include <csignal>
#include <iostream>

#include "collect/collect_options.h"
#include "collect/database.h"
#include "collect/inbox.h"
#include "collect/inbox_adoption.h"
#include "collect/log.h"
#include "collect/record_layout.h"
#include "collect/source_loop.h"
#include "collect/transfer_store.h"
#include "dctool/subcommands.h"

namespace dctool {

namespace {

// Store threads, each with a connection of its own: PostgreSQL takes their
// transactions side by side (eight reach three times the lines a second of
// one source, docs/performance-collect.md); SQLite writes one at a time,
// while the threads still share the rest of the work (the inbox file, its
// digest, the lines).
constexpr int kPostgresConnections = 8;
constexpr int kSqliteConnections = 4;

int failure(const std::string& message) {
  collect::log_error(message);
  return 4;
}

}  // namespace

int collect_command(const Arguments& arguments) {
  collect::CollectOptions options;
  if (std::optional<int> status = collect::parse_collect_options(arguments, options)) return *status;
  // A peer that goes away must cost a write, not the process; a file size
  // limit must fail a write, like a full disk.
  std::signal(SIGPIPE, SIG_IGN);
  std::signal(SIGXFSZ, SIG_IGN);
  collect::block_stop_signals();
  std::string error;
  std::vector<collect::RecordLayout> layouts;
  for (const collect::LayoutChoice& choice : options.layouts) {
    std::optional<collect::RecordLayout> layout = collect::load_record_layout(choice.program, choice.table, error);
    if (!layout) return failure(error);
    layouts.push_back(std::move(*layout));
  }
  collect::Inbox inbox(options.inbox);
  if (!inbox.prepare(error, options.name)) return failure(error);
  const std::string url = options.database.empty() ? "sqlite:" + options.inbox + "/collect.sqlite" : options.database;
  std::vector<std::unique_ptr<collect::Database>> connections;
  const int store_connections = url.rfind("sqlite:", 0) == 0 ? kSqliteConnections : kPostgresConnections;
  for (int i = 0; i < store_connections; ++i) {
    std::unique_ptr<collect::Database> database = collect::open_database(url, error);
    if (!database) return failure(error);
    std::vector<std::string> notices;
    if (!database->prepare(layouts, notices, error)) return failure(collect::redacted_url(url) + ": " + error);
    for (const std::string& notice : notices) collect::log_error(notice);
    connections.push_back(std::move(database));
  }
  if (!collect::adopt_unrecorded_files(inbox, *connections.front(), layouts, error))
    return failure(collect::redacted_url(url) + ": " + error);
  collect::log_error("recording into " + collect::redacted_url(url) + ", inbox " + options.inbox);
  collect::ReplySettings replies;
  for (const auto& [source, file] : options.replies) replies.choices.push_back({source, file});
  replies.prefix = options.name;
  replies.stall = std::chrono::seconds(options.timeout_seconds);
  collect::TransferStore store(inbox, std::move(connections), layouts, std::move(replies));
  collect::SourceLoop loop(options, store);
  if (!loop.open(error)) return failure(error);
  loop.run();
  return 0;
}

}  // namespace dctool
