/*
 * Opens a non-blocking, close-on-exec TCP listener bound to 127.0.0.1. It writes the port actually
 * bound back through aPort, and turns each failure into an Error that starts with the caller's
 * label.
 */
#include "fpsim/loopback_listener.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "support/error.h"

namespace qx::fpsim {

int ListenOnLoopback(uint16_t& aPort, int aBacklog, const std::string& aWhat) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) throw Error(aWhat + ": socket: " + std::strerror(errno));
  const int yes = 1;
  // Lets a fixed port be bound again while earlier connections on it still linger in TIME_WAIT.
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(aPort);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(fd, aBacklog) != 0 ||
      getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    // errno is saved before close, which may overwrite it.
    const std::string why = std::strerror(errno);
    close(fd);
    throw Error(aWhat + ": cannot listen on 127.0.0.1:" + std::to_string(aPort) + ": " + why);
  }
  aPort = ntohs(address.sin_port);
  return fd;
}

}  // namespace qx::fpsim
