#pragma once
// A TCP listener on a free loopback port, standing for the far end of a line.
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

struct LoopbackListener {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  int port = 0;
  LoopbackListener() {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    listen(fd, 4);
    socklen_t size = sizeof address;
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
    port = ntohs(address.sin_port);
  }
  ~LoopbackListener() { close(fd); }
  LoopbackListener(const LoopbackListener&) = delete;
  LoopbackListener& operator=(const LoopbackListener&) = delete;
  // The next connection, or -1 when none comes within ten seconds.
  int accept_one() const {
    pollfd p{fd, POLLIN, 0};
    return poll(&p, 1, 10000) == 1 ? accept(fd, nullptr, nullptr) : -1;
  }
  std::string address() const { return "127.0.0.1:" + std::to_string(port); }
};
