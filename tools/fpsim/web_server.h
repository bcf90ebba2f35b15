// A small web server on 127.0.0.1 for people watching the simulated printer: GET only, one
// thread polling every connection, a bounded request head and a bounded number of connections,
// each answered once and closed. What it serves comes from a route function.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "fpsim/server_thread.h"
#include "fpsim/web_http.h"

namespace qx::fpsim {

class WebServer {
 public:
  using Route = std::function<HttpResponse(const std::string& aPath)>;

  static constexpr int kMaxConnections = 16;
  static constexpr int kIdleMs = 10000;  // a connection that sends no complete head is closed

  // Listens on 127.0.0.1:aPort (0: a port chosen by the system); raises qx::Error on failure.
  WebServer(uint16_t aPort, Route aRoute);
  ~WebServer();  // stops, closes every descriptor and joins
  WebServer(const WebServer&) = delete;
  WebServer& operator=(const WebServer&) = delete;

  uint16_t Port() const { return fPort; }

 private:
  void Run();

  Route fRoute;
  int fListen = -1;
  uint16_t fPort = 0;
  ServerThread fThread;
};

}  // namespace qx::fpsim
