#include "fpsim/web_server.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "fpsim/loopback_listener.h"
#include "platform/clock.h"

namespace qx::fpsim {

namespace {

struct Connection {
  int fd = -1;
  std::string in;
  std::string out;
  size_t sent = 0;
  bool answered = false;
  bool draining = false;  // answered and shut for writing: read until the client closes
  int64_t deadlineMs = 0;
};

// After the answer the client gets this long to close; closing at once with bytes unread would
// reset the connection and could cut the answer short.
constexpr int kDrainMs = 1000;

}  // namespace

WebServer::WebServer(uint16_t aPort, Route aRoute) : fRoute(std::move(aRoute)) {
  fPort = aPort;
  fListen = ListenOnLoopback(fPort, 16, "web");
  fThread.Start("web", [this] { Run(); });
}

WebServer::~WebServer() {
  fThread.Stop();
  close(fListen);
}

void WebServer::Run() {
  std::vector<Connection> connections;
  auto answer = [&](Connection& aConnection, const HttpResponse& aResponse) {
    aConnection.out = SerializeResponse(aResponse);
    aConnection.sent = 0;
    aConnection.answered = true;
    aConnection.deadlineMs = platform::MonotonicMs() + kIdleMs;
  };
  while (true) {
    const int64_t now = platform::MonotonicMs();
    std::vector<pollfd> fds = {{fThread.WakeFd(), POLLIN, 0}, {fListen, POLLIN, 0}};
    int timeout = -1;
    for (const Connection& c : connections) {
      fds.push_back({c.fd, static_cast<short>(c.answered && !c.draining ? POLLOUT : POLLIN), 0});
      const int64_t left = c.deadlineMs > now ? c.deadlineMs - now : 0;
      if (timeout < 0 || left < timeout) timeout = static_cast<int>(left);
    }
    if (poll(fds.data(), fds.size(), timeout) < 0 && errno != EINTR) break;
    if (fds[0].revents != 0) break;

    // Each connection in turn; those that are done or idle too long are closed.
    const int64_t after = platform::MonotonicMs();
    for (size_t i = 0; i < connections.size(); ++i) {
      Connection& c = connections[i];
      const short events = fds[i + 2].revents;
      bool done = after >= c.deadlineMs;
      if (!done && c.draining && (events & (POLLIN | POLLHUP | POLLERR))) {
        char buffer[4096];
        const ssize_t n = recv(c.fd, buffer, sizeof buffer, 0);
        done = n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR);
      } else if (!done && !c.answered && (events & (POLLIN | POLLHUP | POLLERR))) {
        char buffer[4096];
        const ssize_t n = recv(c.fd, buffer, sizeof buffer, 0);
        if (n > 0) {
          c.in.append(buffer, static_cast<size_t>(n));
          HttpRequest request;
          const HeadState state = ReadRequestHead(c.in, request);
          if (state == HeadState::Bad) {
            answer(c, TextResponse(400, "bad request"));
          } else if (state == HeadState::Complete) {
            if (request.method != "GET") {
              answer(c, TextResponse(400, "only GET is served"));
            } else {
              // A route that fails answers 500; the server goes on.
              try {
                answer(c, fRoute(request.path));
              } catch (...) {
                answer(c, TextResponse(500, "the page could not be made"));
              }
            }
          }
        } else if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
          done = true;
        }
      } else if (!done && c.answered && (events & (POLLOUT | POLLHUP | POLLERR))) {
        const ssize_t n = send(c.fd, c.out.data() + c.sent, c.out.size() - c.sent, MSG_NOSIGNAL);
        if (n > 0) c.sent += static_cast<size_t>(n);
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) done = true;
        if (!done && c.sent >= c.out.size()) {
          shutdown(c.fd, SHUT_WR);
          c.draining = true;
          c.deadlineMs = after + kDrainMs;
        }
      }
      if (done) {
        close(c.fd);
        c.fd = -1;
      }
    }
    std::erase_if(connections, [](const Connection& c) { return c.fd < 0; });

    // Every connection waiting, so that none waits on the backlog's retries; bounded per round.
    for (int round = 0; round < 4 * kMaxConnections && (fds[1].revents & POLLIN); ++round) {
      const int accepted = accept4(fListen, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
      if (accepted < 0) break;
      if (static_cast<int>(connections.size()) >= kMaxConnections) {
        // Full: the connection waiting longest for its request goes, so that clients that say
        // nothing cannot lock out the page; when every one is being answered the new one goes.
        auto oldest = connections.end();
        for (auto it = connections.begin(); it != connections.end(); ++it)
          if (!it->answered && (oldest == connections.end() || it->deadlineMs < oldest->deadlineMs)) oldest = it;
        if (oldest != connections.end()) {
          close(oldest->fd);
          connections.erase(oldest);
        }
      }
      if (static_cast<int>(connections.size()) >= kMaxConnections) {
        close(accepted);
      } else {
        Connection c;
        c.fd = accepted;
        c.deadlineMs = platform::MonotonicMs() + kIdleMs;
        connections.push_back(std::move(c));
      }
    }
  }
  for (const Connection& c : connections) close(c.fd);
}

}  // namespace qx::fpsim
