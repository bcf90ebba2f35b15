// The little HTTP/1.1 that the simulator's web page needs: a GET request's head read from the
// bytes received, and a response with its status line and headers. Anything else is a bad
// request; nothing here throws on what a client sends.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace qx::fpsim {

// A request head larger than this is refused (431 would name it; 400 is what we answer).
constexpr size_t kMaxRequestHead = 8192;

enum class HeadState { Incomplete, Complete, Bad };

struct HttpRequest {
  std::string method;
  std::string path;  // the target without its query ("?..."), never empty when complete
};

// Reads the request head from what arrived so far: Incomplete until the blank line that ends
// it, Bad when it cannot be a GET request head of HTTP/1.x within kMaxRequestHead bytes (any
// method is read; the caller answers methods other than GET).
HeadState ReadRequestHead(std::string_view aBytes, HttpRequest& aRequest);

struct HttpResponse {
  int status = 200;
  std::string contentType = "text/plain; charset=utf-8";
  std::string body;
};

HttpResponse TextResponse(int aStatus, std::string aText);
// Status line, headers (length, type, no caching, connection closed) and body.
std::string SerializeResponse(const HttpResponse& aResponse);

}  // namespace qx::fpsim
