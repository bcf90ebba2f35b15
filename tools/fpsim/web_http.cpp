/*
 * Parses an HTTP/1.x request head from the bytes accumulated so far, and builds plain responses.
 * ReadRequestHead checks the request line and the syntax of each header line, then fills in the
 * method and the path. TextResponse wraps a text body, and SerializeResponse writes the status
 * line, fixed headers and body. Malformed input yields Bad rather than an exception.
 */
#include "fpsim/web_http.h"

namespace qx::fpsim {

namespace {

// A method is one or more uppercase ASCII letters; an empty method or any other character fails.
bool Token(std::string_view aText) {
  if (aText.empty()) return false;
  for (char c : aText)
    if (c < 'A' || c > 'Z') return false;
  return true;
}

// An origin-form target: "/" then printable characters without blanks.
bool OriginTarget(std::string_view aText) {
  if (aText.empty() || aText[0] != '/') return false;
  for (unsigned char c : aText)
    if (c <= 0x20 || c >= 0x7F) return false;
  return true;
}

// A status without an entry here gets the generic reason "Status".
const char* Reason(int aStatus) {
  switch (aStatus) {
    case 200: return "OK";
    case 400: return "Bad Request";
    case 404: return "Not Found";
    case 500: return "Internal Server Error";
    default: return "Status";
  }
}

}  // namespace

HeadState ReadRequestHead(std::string_view aBytes, HttpRequest& aRequest) {
  const size_t end = aBytes.find("\r\n\r\n");
  if (end == std::string_view::npos) {
    // Bare LF line ends are not HTTP; a head that never ends is cut off by its size.
    if (aBytes.size() >= kMaxRequestHead) return HeadState::Bad;
    return HeadState::Incomplete;
  }
  // A head whose end did arrive is still refused when it exceeds the bound; end + 4 counts the
  // closing blank line.
  if (end + 4 > kMaxRequestHead) return HeadState::Bad;
  // The request line ends at the first CRLF, which exists because the head ends in CRLF CRLF.
  const std::string_view line = aBytes.substr(0, aBytes.find("\r\n"));
  const size_t first = line.find(' ');
  const size_t second = first == std::string_view::npos ? first : line.find(' ', first + 1);
  // There must be exactly two spaces: "GET /a HTTP/1.1" splits into three parts, while fewer
  // spaces or a third space is Bad.
  if (second == std::string_view::npos || line.find(' ', second + 1) != std::string_view::npos) return HeadState::Bad;
  const std::string_view method = line.substr(0, first);
  const std::string_view target = line.substr(first + 1, second - first - 1);
  const std::string_view version = line.substr(second + 1);
  if (!Token(method) || !OriginTarget(target) || (version != "HTTP/1.1" && version != "HTTP/1.0"))
    return HeadState::Bad;
  // Header lines: each has a name and a colon; a body is not expected of a GET.
  std::string_view headers = aBytes.substr(line.size() + 2, end + 2 - line.size() - 2);
  while (!headers.empty()) {
    const size_t eol = headers.find("\r\n");
    const std::string_view header = headers.substr(0, eol);
    const size_t colon = header.find(':');
    if (colon == std::string_view::npos || colon == 0 || header.substr(0, colon).find(' ') != std::string_view::npos)
      return HeadState::Bad;
    for (unsigned char c : header)
      if ((c < 0x20 && c != '\t') || c == 0x7F) return HeadState::Bad;
    // eol is never npos here, because every header in the span ends in CRLF.
    headers.remove_prefix(eol + 2);
  }
  aRequest.method = std::string(method);
  // The query is cut off, so "/state.json?x=1" becomes "/state.json".
  aRequest.path = std::string(target.substr(0, target.find('?')));
  return HeadState::Complete;
}

HttpResponse TextResponse(int aStatus, std::string aText) {
  HttpResponse response;
  response.status = aStatus;
  // A newline is appended to every text body.
  response.body = std::move(aText) + "\n";
  return response;
}

std::string SerializeResponse(const HttpResponse& aResponse) {
  std::string text = "HTTP/1.1 " + std::to_string(aResponse.status) + " " + Reason(aResponse.status) + "\r\n";
  text += "Content-Type: " + aResponse.contentType + "\r\n";
  text += "Content-Length: " + std::to_string(aResponse.body.size()) + "\r\n";
  text += "Cache-Control: no-store\r\n";
  text += "Connection: close\r\n\r\n";
  return text + aResponse.body;
}

}  // namespace qx::fpsim
