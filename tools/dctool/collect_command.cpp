// dctool collect: the host service of a fleet of terminals.
#include <csignal>
#include <iostream>

#include "collect/collect_options.h"
#include "collect/confirm_channel.h"
#include "collect/database.h"
#include "collect/inbox.h"
#include "collect/inbox_adoption.h"
#include "collect/log.h"
#include "collect/memory_budget.h"
#include "collect/metrics.h"
#include "collect/record_layout.h"
#include "collect/service_notify.h"
#include "collect/source_loop.h"
#include "collect/status_server.h"
#include "collect/transfer_store.h"
#include "dctool/subcommand_line.h"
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

constexpr const char* kSynopsis =
    "dctool collect --inbox DIR (--line PATH | --listen [HOST:]PORT | --connect HOST:PORT)... [OPTION]...";

constexpr const char* kDescription =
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
    "message quotes appear as \\xNN when they are control bytes or no UTF-8.\n";

constexpr const char* kEpilogue =
    "SIGTERM or SIGINT ends it after what was received is stored. SIGHUP reads\n"
    "the configuration file again: lines, ports, rate, timeout and name take\n"
    "effect at once (a transfer under way is finished first), the others at the\n"
    "next start. Exit status: 0 ended by a signal; 2 wrong arguments or\n"
    "configuration file; 4 the inbox (served by another collector, say), the\n"
    "database (a newer schema, say), the --sources file or a listening port\n"
    "cannot be had.\n";

// Built at each call because the option rows come from a function; the strings it points to are
// constants.
SubcommandLine collect_line() {
  return {"collect", kSynopsis, kDescription, collect::collect_option_rows(), kEpilogue};
}

// Logs the message and yields the status for whatever fails once the arguments are accepted:
// layouts, inbox, database, ports.
int failure(const std::string& message) {
  collect::log_error(message);
  return 4;
}

// READY=1 now that every port listens and the database answered; then the
// watchdog's beat and the status line when the counts changed.
void keep_manager_informed(const collect::ServiceNotifier& notifier, collect::SourceLoop& loop) {
  constexpr std::chrono::milliseconds kStatusPeriod{2000};
  // This snapshot goes out with READY=1 and also seeds the timer's reported count, so the first
  // tick doesn't repeat the same status line.
  const collect::MetricsSnapshot now = collect::metrics().snapshot();
  notifier.send("READY=1\n" + collect::status_line(now) + "\n");
  const std::optional<std::chrono::milliseconds> watchdog = notifier.watchdog_period();
  // The timer serves two needs, so it runs at the shorter period: a watchdog period of 500 ms
  // gives a tick every 500 ms, one of 10 s gives one every 2 s, and no watchdog leaves 2 s for the
  // status line alone.
  loop.every(watchdog ? std::min(*watchdog, kStatusPeriod) : kStatusPeriod,
             [&notifier, watchdog, reported = now.changes]() mutable {
               const collect::MetricsSnapshot counts = collect::metrics().snapshot();
               std::string lines = watchdog ? "WATCHDOG=1\n" : "";
               if (counts.changes != reported) lines += collect::status_line(counts) + "\n";
               reported = counts.changes;
               // Without a watchdog and without a change there is nothing to say, and the tick
               // sends nothing.
               if (!lines.empty()) notifier.send(lines);
             });
}

}  // namespace

// Sets up in order of dependence: layouts, inbox, database connections, adoption of known files,
// store, loop, ports, then the ready message. A step that fails returns at once, so the later ones
// never start. The locals are destroyed in reverse order, which takes the loop down before the
// store it uses, and the store before the inbox, the layouts and the confirmation channel.
int collect_command(const Arguments& arguments) {
  const SubcommandLine command = collect_line();
  command_line::CommandLine line;
  if (std::optional<int> status = read_subcommand_line(command, arguments, line)) return *status;
  collect::CollectOptions options;
  std::string error;
  if (!collect::read_collect_options(line, options, error)) return usage_mistake(command, error);
  // A peer that goes away must cost a write, not the process; a file size
  // limit must fail a write, like a full disk.
  std::signal(SIGPIPE, SIG_IGN);
  std::signal(SIGXFSZ, SIG_IGN);
  // A new thread inherits the signal mask of its creator, so this stands before the connections
  // and the store are made.
  collect::block_loop_signals();
  std::vector<collect::RecordLayout> layouts;
  // The layouts are loaded before the inbox or the database is touched, so one that cannot be
  // loaded ends the run with both as they were.
  for (const collect::LayoutChoice& choice : options.layouts) {
    std::optional<collect::RecordLayout> layout = collect::load_record_layout(choice.program, choice.table, error);
    if (!layout) return failure(error);
    layouts.push_back(std::move(*layout));
  }
  collect::Inbox inbox(options.inbox);
  // Comes before the database is opened, because the default SQLite file lies inside this
  // directory.
  if (!inbox.prepare(error, options.name)) return failure(error);
  // With no database given, the inbox /srv/in leads to sqlite:/srv/in/collect.sqlite.
  const std::string url = options.database.empty() ? "sqlite:" + options.inbox + "/collect.sqlite" : options.database;
  std::vector<std::unique_ptr<collect::Database>> connections;
  // rfind with position 0 can match only at the start, so this is a prefix test; a URL without
  // that prefix gets the PostgreSQL count.
  const int store_connections = url.rfind("sqlite:", 0) == 0 ? kSqliteConnections : kPostgresConnections;
  // Each connection is opened and prepared with the same layouts before the next one is opened.
  // One failure ends the run, even when earlier connections succeeded.
  for (int i = 0; i < store_connections; ++i) {
    std::unique_ptr<collect::Database> database = collect::open_database(url, error, collect::application_name(options));
    if (!database) return failure(error);
    std::vector<std::string> notices;
    if (!database->prepare(layouts, notices, error)) return failure(collect::redacted_url(url) + ": " + error);
    for (const std::string& notice : notices) collect::log_warning(notice);
    connections.push_back(std::move(database));
  }
  // Runs while the connections are still here, since the store takes them over below, and before
  // the loop opens its lines, so no new transfer mixes with the files being adopted.
  if (!collect::adopt_unrecorded_files(inbox, *connections.front(), layouts, error))
    return failure(collect::redacted_url(url) + ": " + error);
  collect::log_event("recording into " + collect::redacted_url(url) + ", inbox " + options.inbox);
  // Set before the store and the loop exist, so that the limit holds from the first transfer.
  collect::memory_budget().set_limit(options.buffer_limit);
  collect::ConfirmChannel confirmations;  // outlives the store, whose threads write to it
  collect::ReplySettings replies;
  for (const auto& [source, file] : options.replies) replies.choices.push_back({source, file});
  replies.prefix = options.name;
  replies.stall = std::chrono::seconds(options.timeout_seconds);
  // The connections and reply settings are moved in and must not be used here afterwards.
  collect::TransferStore store(inbox, std::move(connections), layouts, std::move(replies), confirmations.sender());
  // The callback reads the options again from the same parsed command line into a fresh set, for a
  // reload while running. It holds line by reference, which is valid because line lives until this
  // function returns.
  collect::SourceLoop loop(
      options, store,
      [&line](collect::CollectOptions& fresh, std::string& why) { return collect::read_collect_options(line, fresh, why); },
      &confirmations);
  if (!loop.open(error)) return failure(error);
  // Stays null when no address was configured. Held here so that the server lasts until the
  // function returns, past the end of the loop.
  std::unique_ptr<collect::StatusServer> http;
  if (!options.http.empty()) {
    http = collect::start_status_server(options.http, error);
    if (!http) return failure(error);
    collect::log_event("serving /metrics and the status page on http://" + http->address() + "/");
  }
  // Made after the lines and the status port are open, so READY=1 cannot go out for a start that
  // still fails.
  const collect::ServiceNotifier notifier;
  if (notifier.active()) keep_manager_informed(notifier, loop);
  // Blocks here for the life of the service; what follows is the shutdown.
  loop.run();
  notifier.send("STOPPING=1\nSTATUS=storing what was received\n");
  return 0;
}

}  // namespace dctool
