/*
 * Serves one driver connection at a time on a loopback TCP port, from its own thread. Bytes
 * received go to the host's Process with this server's engine, and the emissions it returns are
 * scheduled in an OutputQueue and written when due. A newly accepted connection replaces the
 * current one. Every drop closes the socket, clears pending output and resets the engine through
 * the host.
 */
#include "fpsim/tcp_server.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include "fpsim/loopback_listener.h"
#include "fpsim/output_queue.h"
#include "platform/clock.h"

namespace qx::fpsim {

TcpServer::TcpServer(PrinterHost& aHost, uint16_t aPort) : fHost(aHost), fEngine(aHost.MakeEngine()) {
  fPort = aPort;
  fListen = ListenOnLoopback(fPort, 4, "tcp");
  fThread.Start("tcp", [this] { Run(); });
}

TcpServer::~TcpServer() {
  // The thread is stopped before the listening socket is closed, so Run never polls a closed
  // descriptor.
  fThread.Stop();
  close(fListen);
}

void TcpServer::Run() {
  OutputQueue queue;
  int client = -1;
  char buffer[4096];
  auto dropClient = [&] {
    if (client >= 0) close(client);
    client = -1;
    queue.Clear();
    fHost.Reset(fEngine);
  };
  while (true) {
    pollfd fds[3] = {{fThread.WakeFd(), POLLIN, 0}, {fListen, POLLIN, 0}, {client, POLLIN, 0}};
    // While no client is connected only the wake and listening descriptors are polled. The timeout
    // comes from the queue, so a pending emission wakes the loop when it falls due.
    const int count = client >= 0 ? 3 : 2;
    if (poll(fds, count, queue.TimeoutMs(platform::MonotonicMs())) < 0 && errno != EINTR) break;
    if (fds[0].revents != 0) break;

    if (fds[1].revents & POLLIN) {
      const int accepted = accept4(fListen, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
      if (accepted >= 0) {
        // The previous client, if any, is dropped first, so its queued answers never reach the new
        // one and the engine starts fresh.
        dropClient();
        client = accepted;
        const int yes = 1;
        setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);  // split answers stay split
        // The next round is forced because fds[2] still holds the old, now closed descriptor.
        continue;
      }
    }
    if (count == 3 && fds[2].revents != 0) {
      const ssize_t n = recv(client, buffer, sizeof buffer, 0);
      if (n > 0) {
        queue.Schedule(fHost.Process(fEngine, std::string_view(buffer, static_cast<size_t>(n))),
                       platform::MonotonicMs());
      } else if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
        dropClient();
        continue;
      }
    }

    for (const Emission& e : queue.TakeDue(platform::MonotonicMs())) {
      // After dropClient the queue is cleared and the session is over, so the remaining emissions
      // of this round are not sent.
      if (e.drop || client < 0) {
        dropClient();
        break;
      }
      if (!WriteAll(client, e.bytes, true)) {
        dropClient();
        break;
      }
    }
  }
  if (client >= 0) close(client);
}

}  // namespace qx::fpsim
