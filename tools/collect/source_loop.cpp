/*
 * Serves the collector's sources on one thread: State keeps a list of Watched entries, registers
 * the open ones with epoll by address, and run alternates between handle_deadlines and epoll_wait,
 * passing each event to the handler for its kind. Bytes read go into the entry's TransferFeed,
 * whose callback adds the reply line and hands the transfer to the store. A closed source keeps
 * its entry, with fd -1, until handle_deadlines erases it before the next wait, so pending events
 * never point to freed memory. A reload marks entries as dropped or renamed, and settle acts on
 * that between transfers.
 */
#include "collect/source_loop.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <signal.h>
#include <fcntl.h>
#include <sys/epoll.h>
#include <sys/resource.h>
#include <sys/signalfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <list>

#include "collect/dialled_source.h"
#include "collect/log.h"
#include "collect/memory_budget.h"
#include "collect/metrics.h"
#include "collect/source_names.h"
#include "collect/transfer_feed.h"
#include "platform/serial_device.h"
#include "platform/serial_tcp.h"
#include "host/address_lookup.h"
#include "host/transfer_reader.h"

namespace collect {

namespace {

using Clock = std::chrono::steady_clock;

constexpr size_t kReadBlock = 1 << 16;
constexpr std::chrono::seconds kLineRetry{2};
constexpr size_t kConnectionLimit = 1024;
// Descriptors kept from the connections, beside those open at start, for
// lines that open later, the inbox's files, the database and the HTTP port's
// clients (a quarter of a smaller limit).
constexpr size_t kReservedDescriptors = 128;
constexpr std::chrono::seconds kAcceptPause{1};
constexpr int kListenBacklog = 128;

enum class Kind { Signal, Listener, Line, Connection, Dialled, Confirm };

// Must not move once it is registered or has a feed, since epoll and the feed's callback hold its
// address. fd is -1 while nothing is open, and a closed connection has no feed, so test fd before
// using it.
struct Watched {
  explicit Watched(Kind k) : kind(k) {}
  Kind kind;
  int fd = -1;
  std::string name;  // the path, the listening address or the source's name
  std::string peer;  // connections: the peer's address and port
  std::unique_ptr<TransferFeed> feed;
  std::unique_ptr<DeviceLine> line;  // lines only
  // Each transfer gets its own share of this pointer, so forget can reset it here while a transfer
  // waiting for its reply keeps the line alive.
  std::shared_ptr<ReplyLine> reply;  // while open, when replies are sent
  std::unique_ptr<DialledSource> dialled;
  Clock::time_point retry_at{};      // lines not open: the next try
  std::string last_error;            // lines: reported once until it changes
  std::string given;                 // lines and listeners: as the settings name it
  bool dropped = false;              // no longer in the settings: goes once its transfer ended
  bool renamed = false;              // the name changed: a new feed once its transfer ended
  uint64_t id = 0;                   // connections: for the words back
};

size_t descriptors_in_use() {
  size_t count = 0;
  DIR* dir = opendir("/proc/self/fd");
  for (dirent* entry; dir != nullptr && (entry = readdir(dir)) != nullptr;) count += entry->d_name[0] != '.';
  if (dir != nullptr) closedir(dir);
  return count;
}

// The soft limit of descriptors raised to the hard one, so that the cap of
// connections is what counts; the connections the descriptors then allow
// beside those open now and kReservedDescriptors for the work to come.
size_t connections_allowed() {
  rlimit limit{};
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0) return kConnectionLimit;
  if (limit.rlim_cur < limit.rlim_max) {
    // A process may raise its soft limit as far as the hard one without privileges. The limit is
    // read again because the call may have failed.
    limit.rlim_cur = limit.rlim_max;
    setrlimit(RLIMIT_NOFILE, &limit);
    getrlimit(RLIMIT_NOFILE, &limit);
  }
  if (limit.rlim_cur == RLIM_INFINITY) return kConnectionLimit;
  // With a limit of 1024 and 10 descriptors in use, 138 are kept and 886 connections allowed. With
  // a limit of 256 the reserve shrinks to 64, so 74 are kept and 182 allowed. One connection is
  // allowed even when nothing would be left.
  const size_t kept = descriptors_in_use() + std::min<size_t>(kReservedDescriptors, limit.rlim_cur / 4);
  return std::min(kConnectionLimit, limit.rlim_cur > kept ? limit.rlim_cur - kept : 1);
}

std::string seconds_text(long long seconds) { return std::to_string(seconds) + " s"; }

}  // namespace

sigset_t loop_signals() {
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGTERM);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGHUP);
  return signals;
}

// New threads inherit the mask of the thread that creates them, so one early call covers them. An
// unblocked SIGTERM would end the process by default instead of waiting for the signalfd.
void block_loop_signals() {
  const sigset_t signals = loop_signals();
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);
}

// Has no locks: its methods belong to the loop's thread, or to the setup before run starts.
struct SourceLoop::State {
  CollectOptions options;
  TransferStore& store;
  Reread reread;
  ConfirmChannel* confirmations;
  int epoll = -1;
  std::list<Watched> watched;
  size_t connections = 0;
  size_t connection_limit = kConnectionLimit;
  uint64_t last_id = 0;
  int spare = -1;                       // a descriptor given up to turn away a connection when none is left
  Clock::time_point accept_again{};     // accepting paused until then: no descriptor was left
  bool accept_paused = false;
  bool accept_failing = false;          // said once, until an accept succeeds again
  bool stopping = false;
  std::function<void()> tick;
  std::chrono::milliseconds tick_period{0};
  Clock::time_point next_tick{};
  SourceNames names;

  State(const CollectOptions& o, TransferStore& s, Reread r, ConfirmChannel* c)
      : options(o), store(s), reread(std::move(r)), confirmations(c) {}

  std::string source_name(const std::string& name) const {
    return options.name.empty() ? name : options.name + ":" + name;
  }

  // Watched entries stay where they are in the list, so the feed may keep
  // one: its reply line, and its id for the words back when they are asked for.
  std::unique_ptr<TransferFeed> feed_for(Watched& w, const std::string& name) {
    // The source name is fixed when the feed is made, which is why a change of name needs a new
    // feed.
    const std::string source = source_name(name);
    return std::make_unique<TransferFeed>(
        source,
        [this, &w](ReceivedTransfer transfer) {
          // Read at hand-over rather than when the feed is made: the reply line is replaced each
          // time a line reopens, and a reload can switch confirm.
          transfer.reply_to = w.reply;
          if (options.confirm && confirmations != nullptr) transfer.connection = w.id;
          store.hand_over(std::move(transfer));
        },
        [source] { log_event(source + ": a transfer begins"); });
  }

  // Call it once the source is open, and for a dialled port once the connection is complete,
  // because the descriptor and the Telnet flag are passed on at construction.
  void open_reply(Watched& w) {
    const bool telnet = w.dialled && w.dialled->telnet();
    if (!options.replies.empty() && w.fd >= 0) w.reply = std::make_shared<ReplyLine>(w.fd, telnet);
  }

  // A source the loop cannot watch would never be served: told, and left for
  // the caller to close or try again.
  void watch_or_tell(Watched& w, uint32_t events = EPOLLIN) {
    std::string error;
    if (!watch(w, error, events)) log_error(error);
  }

  // A source the loop cannot watch would never be served: false, with the reason.
  bool watch(Watched& w, std::string& error, uint32_t events = EPOLLIN) {
    epoll_event event{};
    // Without EPOLLET the watch is level-triggered: bytes left unread or connections not yet
    // accepted are reported again by the next wait. Handlers that take one block and return rely
    // on this.
    event.events = events;
    event.data.ptr = &w;
    if (epoll_ctl(epoll, EPOLL_CTL_ADD, w.fd, &event) == 0) return true;
    error = (w.name.empty() ? std::string("a source") : w.name) + ": cannot watch (" + std::strerror(errno) + ")";
    return false;
  }

  void forget(Watched& w) {
    // Removed explicitly, because epoll keeps a registration as long as any descriptor refers to
    // the same open file, and a pending reply line may hold one beyond the close below.
    if (w.fd >= 0) epoll_ctl(epoll, EPOLL_CTL_DEL, w.fd, nullptr);
    w.reply.reset();
    // A line's descriptor belongs to its DeviceLine and a dialled one to its DialledSource, so
    // neither is closed directly here.
    if (w.kind == Kind::Line) w.line.reset();
    else if (w.kind != Kind::Dialled && w.fd >= 0) close(w.fd);
    w.fd = -1;
  }

  // Only records the target; handle_deadlines starts the dialling once the source's deadline has
  // come.
  void add_dialled(const std::string& target) {
    Watched& w = watched.emplace_back(Kind::Dialled);
    w.name = target;
    w.dialled = std::make_unique<DialledSource>(target, *configuration_for_rate(options.baud));
    w.feed = feed_for(w, names.name_for(target));
  }

  void dial(Watched& w) {
    std::string log;
    w.fd = w.dialled->dial(log);
    if (!log.empty()) log_warning(log);
    // A non-blocking connect reports its end, good or bad, by making the socket writable, hence
    // EPOLLOUT until dial_ended replaces the watch.
    if (w.fd >= 0) watch_or_tell(w, EPOLLOUT);
  }

  // The connection begun is made, or failed, or timed out.
  void dial_ended(Watched& w, bool timed_out) {
    std::string log;
    // The EPOLLOUT watch goes first, since a connected socket is nearly always writable and would
    // keep waking the loop. On success the line is watched again for input; on failure fd stays -1
    // and handle_deadlines dials again at the next deadline.
    epoll_ctl(epoll, EPOLL_CTL_DEL, w.fd, nullptr);
    w.fd = -1;
    if (w.dialled->complete(timed_out, log)) {
      w.fd = w.dialled->line()->fd();
      open_reply(w);
      watch_or_tell(w);
    }
    if (!log.empty()) log_warning(log);
  }

  void read_dialled(Watched& w, uint32_t events) {
    if (w.dialled->connecting()) return dial_ended(w, false);
    uint8_t block[kReadBlock];
    const size_t n = w.dialled->line()->read_some(block, sizeof block, 0);
    if (n > 0) return w.feed->take(block, n);
    // Reading no bytes is not an end by itself; it takes a hang-up, an error or a peer that
    // closed. Bytes that came before are fed first, and a hang-up is reported again by the next
    // wait.
    if ((events & (EPOLLHUP | EPOLLERR)) == 0 && !w.dialled->line()->peer_closed()) return;
    w.feed->break_off("the connection closed");
    forget(w);
    std::string log;
    w.dialled->closed("the connection closed", log);
    log_warning(log);
  }

  bool add_signals(std::string& error) {
    const sigset_t signals = loop_signals();
    Watched w(Kind::Signal);
    w.fd = signalfd(-1, &signals, SFD_NONBLOCK | SFD_CLOEXEC);
    if (w.fd < 0) return error = std::string("signalfd: ") + std::strerror(errno), false;
    return watch(watched.emplace_back(std::move(w)), error);
  }

  bool add_listener(const std::string& given, std::string& error) {
    const std::string address = listen_address(given);
    sockaddr_storage bound{};
    unsigned length = 0;
    if (!host::look_up_tcp_address(address, bound, length, error)) return false;
    const int fd = socket(bound.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    const int on = 1;
    // Lets a restarted collector bind the port while connections of the earlier run are still in
    // TIME_WAIT.
    if (fd >= 0) setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&bound), length) != 0 || listen(fd, kListenBacklog) != 0) {
      error = address + ": cannot listen (" + std::strerror(errno) + ")";
      if (fd >= 0) close(fd);
      return false;
    }
    socklen_t size = sizeof bound;
    // Asks for the address really bound: with port 0 the kernel picks the port, and the log then
    // shows it. The text from the settings is kept in given, which reload_sources compares.
    getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &size);
    Watched w(Kind::Listener);
    w.fd = fd;
    w.name = peer_address_and_port(bound);
    w.given = given;
    log_event("listening on " + w.name);
    return watch(watched.emplace_back(std::move(w)), error);
  }

  // The entry and its feed exist before the device is open and outlive each closing, so open_line
  // can run again on the same entry.
  void add_line(const std::string& path) {
    Watched& w = watched.emplace_back(Kind::Line);
    w.name = path;
    w.given = path;
    w.feed = feed_for(w, names.name_for(path));
    open_line(w);
  }

  void open_line(Watched& w) {
    std::string error;
    w.line = DeviceLine::open(w.name, error);
    if (!w.line) {
      // A missing device gives the same error every 2 seconds, so it is logged only when the text
      // changes. A successful open clears last_error, and the next failure is told again.
      if (error != w.last_error) log_warning(error + "; trying again every " + std::to_string(kLineRetry.count()) + " s");
      w.last_error = error;
      w.retry_at = Clock::now() + kLineRetry;
      return;
    }
    w.line->configure(*configuration_for_rate(options.baud));
    w.fd = w.line->fd();
    if (!watch(w, error)) {
      log_error(error + "; trying again every " + std::to_string(kLineRetry.count()) + " s");
      // Unwatched, the line would be open but never read, so it is closed and retried like a
      // device that failed to open.
      w.line.reset();
      w.fd = -1;
      w.last_error = error;
      w.retry_at = Clock::now() + kLineRetry;
      return;
    }
    open_reply(w);
    w.last_error.clear();
    log_event(w.name + ": open, waiting for transfers");
  }

  // Takes waiting connections until accept4 fails, which on this non-blocking listener normally
  // means that the queue is empty.
  void accept_connections(Watched& listener) {
    for (;;) {
      sockaddr_storage peer{};
      socklen_t size = sizeof peer;
      const int fd = accept4(listener.fd, reinterpret_cast<sockaddr*>(&peer), &size, SOCK_NONBLOCK | SOCK_CLOEXEC);
      if (fd < 0) {
        if (errno == EMFILE || errno == ENFILE) out_of_descriptors(listener);
        return;
      }
      if (accept_failing) {
        log_event("accepting connections again");
        accept_failing = false;
      }
      // At the limit an idle connection is closed to lower the count; the newcomer is refused only
      // when make_room finds none to close.
      if (connections >= connection_limit && !make_room(peer_address_and_port(peer))) {
        log_warning(peer_address_and_port(peer) + ": refused, " + std::to_string(connections) +
                    " connections are open, each inside a transfer");
        metrics().overload("connection_refused");
        close(fd);
        continue;
      }
      metrics().connections(++connections);
      Watched& w = watched.emplace_back(Kind::Connection);
      w.fd = fd;
      w.name = names.name_for_peer(peer);
      w.peer = peer_address_and_port(peer);
      // Counted up rather than reused as descriptor numbers are, so a late confirmation cannot
      // reach a newcomer. The first id is 1; 0 stays with entries that are not connections.
      w.id = ++last_id;
      w.feed = feed_for(w, w.name);
      std::string error;
      if (!watch(w, error)) {
        log_error(error + "; connection closed");
        close(w.fd);
        // The entry is still the last one and epoll never took its address, so it can be erased at
        // once.
        watched.pop_back();
        metrics().connections(--connections);
        continue;
      }
      open_reply(w);
      log_event(source_name(w.name) + ": connected from " + w.peer);
    }
  }

  // The longest idle connection outside a transfer gives way; false when every one is inside a transfer.
  bool make_room(const std::string& newcomer) {
    // Of three connections last heard from 40, 90 and 10 seconds ago, with the second inside a
    // transfer, the first is closed.
    Watched* idlest = nullptr;
    for (Watched& w : watched)
      if (w.kind == Kind::Connection && w.fd >= 0 && !w.feed->inside_transfer() &&
          (idlest == nullptr || w.feed->last_byte() < idlest->feed->last_byte()))
        idlest = &w;
    if (idlest == nullptr) return false;
    const auto idle = std::chrono::duration_cast<std::chrono::seconds>(Clock::now() - idlest->feed->last_byte());
    log_warning(idlest->name + ": closed, idle for " + seconds_text(idle.count()) + ", to make room for " + newcomer +
                " (" + std::to_string(connections) + " connections are open)");
    metrics().overload("gave_way");
    close_connection(*idlest);
    return true;
  }

  // An idle connection gives its descriptor to the waiting one; with none,
  // the waiting connection is turned away with the spare descriptor, so that
  // the listener does not stay ready, and accepting pauses a moment.
  void out_of_descriptors(Watched& listener) {
    // Saved first, since the calls below may overwrite errno before it is logged.
    const int failure = errno;
    // The waiting connection is not accepted here; it stays queued, and the next wait reports the
    // listener again.
    if (make_room("a waiting connection")) return;
    if (spare >= 0) {
      // Closing the spare frees a descriptor with which the waiting connection can be accepted and
      // closed. If the spare cannot be opened again it is -1, and later rounds skip this step.
      close(spare);
      const int fd = accept4(listener.fd, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd >= 0) close(fd);
      spare = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    }
    if (!accept_failing)
      log_error(std::string("cannot accept connections (") + std::strerror(failure) + "); pausing for " +
                seconds_text(kAcceptPause.count()) + " at a time until descriptors are free");
    metrics().overload("accept_paused");
    // The flags end at different times: accept_paused when the pause is over, accept_failing at
    // the next accepted connection. Repeated pauses therefore log a single error.
    accept_paused = accept_failing = true;
    accept_again = Clock::now() + kAcceptPause;
    // An event mask of 0 keeps the listeners registered but quiet; otherwise the connections still
    // queued would wake the loop over and over during the pause.
    for (Watched& w : watched)
      if (w.kind == Kind::Listener && w.fd >= 0) set_events(w, 0);
  }

  void resume_accepting() {
    for (Watched& w : watched)
      if (w.kind == Kind::Listener && w.fd >= 0) set_events(w, EPOLLIN);
  }

  void set_events(Watched& w, uint32_t events) {
    epoll_event event{};
    event.events = events;
    event.data.ptr = &w;
    epoll_ctl(epoll, EPOLL_CTL_MOD, w.fd, &event);
  }

  // The entry stays in the list without a feed, because events of the current wait may still point
  // to it. Pass only an open connection, since the count is lowered here.
  void close_connection(Watched& w) {
    w.feed->break_off("the collector closed the connection");
    forget(w);
    metrics().connections(--connections);
    w.feed.reset();
  }

  // Past the bound of buffered bytes the connection holding the most goes,
  // its transfer under way with it: a flood, not a terminal's file.
  void keep_within_budget() {
    // Each round closes one connection that holds bytes. Lines and dialled ports are not
    // candidates, so the loop can return with the budget still exceeded.
    while (memory_budget().over()) {
      Watched* greediest = nullptr;
      for (Watched& w : watched)
        if (w.kind == Kind::Connection && w.fd >= 0 && w.feed->buffered() > 0 &&
            (greediest == nullptr || w.feed->buffered() > greediest->feed->buffered()))
          greediest = &w;
      if (greediest == nullptr) return;
      // Shifting by 20 turns bytes into whole MiB, rounded down: 3500000 bytes are told as 3 MiB.
      log_warning(greediest->name + ": closed, holding " + std::to_string(greediest->feed->buffered() >> 20) +
                  " MiB of a transfer, the most of the " + std::to_string(memory_budget().used() >> 20) +
                  " MiB held (the limit is " + std::to_string(memory_budget().limit() >> 20) +
                  " MiB); its transfer is dropped");
      metrics().overload("memory_closed");
      greediest->feed->discard();
      close_connection(*greediest);
    }
  }

  void confirm_all() {
    // Matched by id, so a word whose connection has closed in the meantime finds no entry and is
    // dropped.
    for (const auto& [id, line] : confirmations->take()) {
      for (Watched& w : watched) {
        if (w.kind != Kind::Connection || w.id != id || w.fd < 0) continue;
        const std::string text = line + "\n";
        // A short line into an idle connection's buffer; a sender that reads nothing loses it.
        if (send(w.fd, text.data(), text.size(), MSG_NOSIGNAL | MSG_DONTWAIT) < 0) {
          log_warning(w.name + ": the word back could not be written (" + std::strerror(errno) + ")");
        }
        break;
      }
    }
  }

  // One block at a time, so that every ready source gets its turn.
  void read_source(Watched& w, uint32_t events) {
    uint8_t block[kReadBlock];
    const ssize_t n = read(w.fd, block, sizeof block);
    if (n > 0) {
      w.feed->take(block, static_cast<size_t>(n));
      // This may close w itself when it holds the most, so nothing after it may use the feed.
      if (memory_budget().over()) keep_within_budget();
      return;
    }
    // Reached only when no byte was read, so what arrived before a hang-up is fed before the
    // source closes. EAGAIN and EINTR without a hang-up just leave it for the next event.
    const bool failed = (events & (EPOLLHUP | EPOLLERR)) != 0 || (n < 0 && errno != EAGAIN && errno != EINTR);
    // A raw line without a byte reads 0; a connection reads 0 when it ended.
    if (failed || (n == 0 && w.kind == Kind::Connection)) source_closed(w);
  }

  void source_closed(Watched& w) {
    const bool line = w.kind == Kind::Line;
    // Broken off before forget, while the reply line is still set, so a transfer handed over at
    // this point keeps its way back.
    w.feed->break_off(line ? "the line closed" : "the connection closed");
    forget(w);
    // A line keeps its entry and feed for the next opening; a connection does not come back, so
    // its feed goes now and its entry soon after.
    if (line) {
      log_warning(w.name + ": the line closed; opening it again when it is back");
      w.retry_at = Clock::now() + kLineRetry;
    } else {
      // Counted before it is told, so that whoever reads the log and then the metrics sees them agree.
      metrics().connections(--connections);
      log_event(source_name(w.name) + ": disconnected from " + w.peer);
      w.feed.reset();
    }
  }

  void on_signal(Watched& w) {
    signalfd_siginfo info{};
    // Takes one signal per call; another still pending keeps the descriptor ready. Setting
    // stopping also makes run skip the remaining events of this wait.
    if (read(w.fd, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) {
      if (info.ssi_signo == SIGHUP) return reload();
      log_event(std::string("ending on ") + strsignal(static_cast<int>(info.ssi_signo)));
      stopping = true;
    }
  }

  void reload() {
    // Settings and names are both read before anything changes, so a failure in either leaves the
    // loop as it was.
    CollectOptions fresh;
    std::string error;
    if (!reread) return;
    if (!reread(fresh, error)) return log_error("SIGHUP: " + error + "; the settings stay as they were");
    std::optional<SourceNames> fresh_names;
    if (!fresh.sources.empty()) {
      fresh_names = SourceNames::load(fresh.sources, error);
      if (!fresh_names) return log_error("SIGHUP: " + error + "; the settings stay as they were");
    }
    std::vector<std::string> changes;
    // The names are replaced even when the path is unchanged, because the file's contents may
    // differ.
    if (fresh_names || !options.sources.empty()) {
      // Lines and dialled ports take the names once their transfer under way
      // has ended; connections from now on.
      names = fresh_names ? std::move(*fresh_names) : SourceNames{};
      for (Watched& w : watched) w.renamed = w.renamed || (w.feed != nullptr && w.kind != Kind::Connection);
      changes.push_back(fresh.sources.empty() ? std::string("no source names") : "source names from " + fresh.sources);
    }
    // The new names are already in place here, so an added line is named from them.
    reload_sources(Kind::Line, options.lines, fresh.lines, "line ", changes);
    reload_sources(Kind::Listener, options.listens, fresh.listens, "listening on ", changes);
    if (fresh.baud != options.baud) {
      // Comes after reload_sources, because a line added there was opened at the old options.baud
      // and gets the new rate only here.
      for (Watched& w : watched)
        if (w.kind == Kind::Line && w.line) w.line->configure(*configuration_for_rate(fresh.baud));
      changes.push_back("rate " + std::to_string(options.baud) + " -> " + std::to_string(fresh.baud));
    }
    if (fresh.timeout_seconds != options.timeout_seconds)
      changes.push_back("timeout " + std::to_string(options.timeout_seconds) + " s -> " +
                        std::to_string(fresh.timeout_seconds) + " s");
    if (fresh.idle_timeout_seconds != options.idle_timeout_seconds)
      changes.push_back("idle timeout " + seconds_text(options.idle_timeout_seconds) + " -> " +
                        seconds_text(fresh.idle_timeout_seconds));
    if (fresh.buffer_limit != options.buffer_limit) {
      memory_budget().set_limit(fresh.buffer_limit);
      changes.push_back("buffer limit " + std::to_string(options.buffer_limit >> 20) + " MiB -> " +
                        std::to_string(fresh.buffer_limit >> 20) + " MiB");
    }
    if (fresh.confirm != options.confirm) changes.push_back(fresh.confirm ? "confirm on" : "confirm off");
    if (fresh.name != options.name) {
      // Includes open connections, whose source names carry the prefix too, and lines just added,
      // whose feeds were made with the old options.name.
      for (Watched& w : watched) w.renamed = w.feed != nullptr;
      changes.push_back("name '" + options.name + "' -> '" + fresh.name + "'");
    }
    // What the store and the database were opened with stays until a restart.
    const auto later = [&](bool same, const char* what) {
      if (!same) log_warning(std::string("SIGHUP: ") + what + " changed; it takes effect at the next start");
    };
    later(fresh.inbox == options.inbox, "the inbox");
    later(fresh.database == options.database, "the database");
    later(fresh.layouts == options.layouts, "the layouts");
    later(fresh.http == options.http, "the HTTP address");
    // The values in force are copied back, so a later SIGHUP compares against them and warns again
    // while the settings still differ.
    fresh.inbox = options.inbox;
    fresh.database = options.database;
    fresh.layouts = options.layouts;
    fresh.http = options.http;
    // Replaced last, as the comparisons above need the old values. The timeouts and confirm need
    // nothing more, being read from options at each use.
    options = std::move(fresh);
    std::string summary;
    for (const std::string& change : changes) summary += (summary.empty() ? "" : "; ") + change;
    log_event("SIGHUP: settings read again: " + (summary.empty() ? std::string("no change to the sources") : summary));
  }

  // Lines or listeners: the ones no longer named go, new ones open.
  void reload_sources(Kind kind, const std::vector<std::string>& before, const std::vector<std::string>& after,
                      const std::string& what, std::vector<std::string>& changes) {
    const auto named = [](const std::vector<std::string>& list, const std::string& given) {
      return std::find(list.begin(), list.end(), given) != list.end();
    };
    // Entries are compared by their text: going from lines a, b to b, c marks a as dropped, adds c
    // and leaves b undisturbed.
    for (Watched& w : watched) {
      if (w.kind != kind || w.dropped || named(after, w.given)) continue;
      w.dropped = true;
      changes.push_back(what + w.given + " dropped");
    }
    for (const std::string& given : after) {
      if (named(before, given)) continue;
      changes.push_back(what + given + " added");
      std::string error;
      if (kind == Kind::Line) add_line(given);
      else if (!add_listener(given, error)) log_error("SIGHUP: " + error);
    }
  }

  // A dropped or renamed source whose transfer has ended.
  void settle(Watched& w) {
    // Every pass of handle_deadlines tries again, so returning here only postpones the change.
    // Listeners have no feed and settle at once.
    if (w.feed && w.feed->inside_transfer()) return;
    if (w.dropped) {
      forget(w);
      if (w.kind == Kind::Line) log_event(w.name + ": closed, no longer in the settings");
      if (w.kind == Kind::Listener) log_event("no longer listening on " + w.name);
    } else if (w.renamed && w.feed) {
      // A connection keeps the name chosen when it was accepted and takes only the new prefix;
      // other sources are looked up again by path or target.
      w.feed = feed_for(w, w.kind == Kind::Connection ? w.name : names.name_for(w.name));
      w.renamed = false;
    }
  }

  // Breaks off silent transfers and retries lines; the wait until the next deadline.
  int handle_deadlines() {
    const Clock::time_point now = Clock::now();
    const auto silence = std::chrono::seconds(options.timeout_seconds);
    Clock::time_point next = Clock::time_point::max();
    if (tick) {
      // The next tick counts from now, not from when this one was due: with a period of 1000 ms, a
      // tick due at 5000 but run at 5300 is followed by one at 6300. Missed ticks are not made up.
      if (now >= next_tick) tick(), next_tick = now + tick_period;
      next = next_tick;
    }
    if (accept_paused) {
      if (now >= accept_again) accept_paused = false, resume_accepting();
      else next = std::min(next, accept_again);
    }
    const auto idle_limit = std::chrono::seconds(options.idle_timeout_seconds);
    for (Watched& w : watched) {
      if (w.dropped || w.renamed) settle(w);
      if (w.kind == Kind::Connection && w.fd >= 0 && !w.feed->inside_transfer()) {
        if (now - w.feed->last_byte() >= idle_limit) {
          log_event(w.name + ": closed, idle for " + seconds_text(options.idle_timeout_seconds));
          metrics().overload("idle_closed");
          close_connection(w);
          continue;
        }
        next = std::min(next, w.feed->last_byte() + idle_limit);
      }
      // Without this skip, the retry below would open again a dropped line that settle has just
      // closed.
      if (w.dropped && (w.kind == Kind::Line || w.kind == Kind::Listener) && w.fd < 0 && !w.line) continue;
      if (w.kind == Kind::Line && !w.line && now >= w.retry_at) open_line(w);
      if (w.kind == Kind::Line && !w.line) next = std::min(next, w.retry_at);
      if (w.kind == Kind::Dialled && !w.dialled->connected()) {
        // While connecting, the deadline limits the attempt; otherwise it is the time to dial. It
        // is read again afterwards because either call may have moved it.
        if (now >= w.dialled->deadline()) {
          if (w.dialled->connecting()) dial_ended(w, true);
          else dial(w);
        }
        if (!w.dialled->connected()) next = std::min(next, w.dialled->deadline());
      }
      if (!w.feed || !w.feed->inside_transfer()) continue;
      // Only the transfer ends; the source stays open. With a timeout of 30 s and the last byte 12
      // s ago, this source asks to be looked at again in 18 s.
      if (now - w.feed->last_byte() >= silence) {
        w.feed->break_off("no byte for " + std::to_string(options.timeout_seconds) + " s");
      } else {
        next = std::min(next, w.feed->last_byte() + silence);
      }
    }
    // No event is being handled at this point, so no epoll pointer to a closed entry is left in
    // use. Lines merely waiting for their next try stay.
    watched.remove_if([](const Watched& w) {
      return (w.kind == Kind::Connection || w.dropped) && w.fd < 0 && !(w.feed && w.feed->inside_transfer());
    });
    if (next == Clock::time_point::max()) return -1;
    // duration_cast rounds down, so with 0.4 ms left the wait would be 0 and the loop would spin
    // until the deadline; the added millisecond wakes it just after instead.
    const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(next - Clock::now()).count() + 1;
    return static_cast<int>(std::max<long long>(wait, 0));
  }
};

SourceLoop::SourceLoop(const CollectOptions& options, TransferStore& store, Reread reread,
                       ConfirmChannel* confirmations)
    : state_(std::make_unique<State>(options, store, std::move(reread), confirmations)) {}

SourceLoop::~SourceLoop() {
  // The confirmation descriptor is skipped because forget would close it, while the channel is
  // only borrowed.
  for (Watched& w : state_->watched)
    if (w.kind != Kind::Confirm) state_->forget(w);
  if (state_->epoll >= 0) close(state_->epoll);
  if (state_->spare >= 0) close(state_->spare);
}

bool SourceLoop::open(std::string& error) {
  state_->epoll = epoll_create1(EPOLL_CLOEXEC);
  if (state_->epoll < 0) return error = std::string("epoll: ") + std::strerror(errno), false;
  if (!state_->add_signals(error)) return false;
  // Loaded before lines and dialled sources are added, since their feeds are named at that moment.
  if (!state_->options.sources.empty()) {
    std::optional<SourceNames> names = SourceNames::load(state_->options.sources, error);
    if (!names) return false;
    state_->names = std::move(*names);
  }
  state_->connection_limit = connections_allowed();
  if (state_->connection_limit < kConnectionLimit)
    log_warning("the descriptor limit allows " + std::to_string(state_->connection_limit) + " connections, not " +
                std::to_string(kConnectionLimit) + " (raise LimitNOFILE)");
  state_->spare = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  if (state_->confirmations != nullptr && state_->confirmations->descriptor() >= 0) {
    Watched w(Kind::Confirm);
    w.fd = state_->confirmations->descriptor();
    if (!state_->watch(state_->watched.emplace_back(std::move(w)), error)) return false;
  }
  // A listener that fails ends the start, while a line that fails is left to the retries. The
  // destructor closes what was opened until then.
  for (const std::string& listen : state_->options.listens)
    if (!state_->add_listener(listen, error)) return false;
  for (const std::string& line : state_->options.lines) state_->add_line(line);
  for (const std::string& target : state_->options.connects) state_->add_dialled(target);
  return true;
}

// Holds one tick, so a second call replaces the first. The first tick comes a full period from
// now.
void SourceLoop::every(std::chrono::milliseconds period, std::function<void()> tick) {
  state_->tick = std::move(tick);
  state_->tick_period = period;
  state_->next_tick = Clock::now() + period;
}

void SourceLoop::run() {
  constexpr int kEventsPerWait = 64;
  epoll_event events[kEventsPerWait];
  while (!state_->stopping) {
    // Runs before each wait even when events keep coming, so deadlines are also checked under
    // load. A wait that fails, as with EINTR, handles no events and goes round again.
    const int timeout = state_->handle_deadlines();
    const int n = epoll_wait(state_->epoll, events, kEventsPerWait, timeout);
    for (int i = 0; i < n && !state_->stopping; ++i) {
      Watched& w = *static_cast<Watched*>(events[i].data.ptr);
      if (w.fd < 0) continue;  // closed by an earlier event of this wait
      switch (w.kind) {
        case Kind::Signal: state_->on_signal(w); break;
        case Kind::Listener: state_->accept_connections(w); break;
        case Kind::Line:
        case Kind::Connection: state_->read_source(w, events[i].events); break;
        case Kind::Dialled: state_->read_dialled(w, events[i].events); break;
        case Kind::Confirm: state_->confirm_all(); break;
      }
    }
  }
  // The descriptors are still open here, so the last transfers handed over can take their reply
  // lines; the destructor closes the sources later.
  for (Watched& w : state_->watched)
    if (w.feed) w.feed->break_off("the collector stopped");
}

}  // namespace collect
