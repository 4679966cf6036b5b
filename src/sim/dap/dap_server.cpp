#include "sim/dap/dap_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <thread>

#include "core/startup.h"
#include "sim/dap/dap_front_end.h"
#include "sim/dap/dap_launch.h"
#include "sim/dap/debug_session.h"
#include "sim/dap/ending_signals.h"
#include "sim/dap/peer_check.h"
#include "sim/input_wait.h"
#include "sim/observe/run_observer.h"

namespace {

DebugSession* attached_session = nullptr;

// The runtime, run so that a step back out of a wait can leave the waiting
// command: the session goes on from before it.
[[noreturn]] void run_debugged(DebugSession& session) {
  try {
    runtime_main();
  } catch (const WaitUnwound&) {
  }
  for (;;) {
    try {
      session.resume_after_unwind();
    } catch (const WaitUnwound&) {
    }
  }
}

}  // namespace

void run_attached() { run_debugged(*attached_session); }

int run_dap(const Options& options) {
  // A client that goes away must not kill the adapter mid-write.
  signal(SIGPIPE, SIG_IGN);
  take_ending_signals();
  // The protocol keeps standard output to itself; anything else printed goes to stderr.
  const int protocol_out = dup(1);
  if (protocol_out < 0 || dup2(2, 1) < 0) {
    std::fprintf(stderr, "dcterm: cannot set up the protocol's output: %s\n", std::strerror(errno));
    return 2;
  }
  // Lives as long as the process: the run ends in _exit, not by returning.
  static std::unique_ptr<DebugSession> session;
  session = std::make_unique<DebugSession>(
      [&options](const nlohmann::json& arguments) { return launch_run(arguments, options, *session); });
  auto connection = std::make_shared<Connection>(0, protocol_out, false);
  session->offer(connection);
  connection->channel.start();
  if (!session->serve_until_configured()) return 0;
  run_debugged(*session);
}

int listen_for_debugger(uint16_t& port, std::string& error) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return error = std::string("cannot open a socket: ") + std::strerror(errno), -1;
  const int on = 1;
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(fd, 1) != 0) {
    error = "cannot listen on 127.0.0.1:" + std::to_string(port) + ": " + std::strerror(errno);
    close(fd);
    return -1;
  }
  socklen_t length = sizeof address;
  getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  port = ntohs(address.sin_port);
  return fd;
}

namespace {

// Another user's client is closed before anything it sent is read; the
// window tells why, and stderr too unless it is the window's terminal.
bool admitted(int fd, AttachedFrontEnd& front_end, bool tell_on_stderr) {
  const PeerVerdict verdict = check_peer(fd, geteuid());
  if (verdict.accepted) return true;
  close(fd);
  if (tell_on_stderr) std::fprintf(stderr, "dcterm: %s\n", verdict.reason.c_str());
  front_end.notice_soon(verdict.reason);
  return false;
}

// One client at a time: the next is accepted once the last one's stream ended.
void accept_clients(int listener, int wake, DebugSession& session, AttachedFrontEnd& front_end, bool tell_on_stderr) {
  for (;;) {
    const int fd = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) {
      if (errno == EINTR || errno == ECONNABORTED) continue;
      return;
    }
    if (!admitted(fd, front_end, tell_on_stderr)) continue;
    auto connection = std::make_shared<Connection>(fd, fd, true);
    connection->queue.wake_with(wake);
    session.offer(connection);
    connection->channel.start();
    connection->channel.join();
  }
}

}  // namespace

FrontEnd* attach_debugger(int listener, Terminal& terminal, FrontEnd& window, const SourceMap& map,
                          bool tell_on_stderr) {
  signal(SIGPIPE, SIG_IGN);
  static DebugSession session(nullptr);
  attached_session = &session;
  session.watch(terminal, map);
  ObserverHub::instance().add(&session);
  // The window sleeps in one poll: a request must end that sleep.
  const int wake = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  wake_waits_with(wake);
  static AttachedFrontEnd front_end(window, session, wake);
  std::thread(accept_clients, listener, wake, std::ref(session), std::ref(front_end), tell_on_stderr).detach();
  return &front_end;
}
