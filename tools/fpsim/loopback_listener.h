// The listening socket of the simulator's servers: TCP on 127.0.0.1 only, non-blocking.
#pragma once

#include <cstdint>
#include <string>

namespace qx::fpsim {

// Listens on 127.0.0.1:aPort (0: a port the system chooses) and answers the socket; aPort takes
// the port bound. Raises "<aWhat>: cannot listen on 127.0.0.1:<port>: <reason>".
int ListenOnLoopback(uint16_t& aPort, int aBacklog, const std::string& aWhat);

}  // namespace qx::fpsim
