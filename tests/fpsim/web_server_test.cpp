// The web page's server: requests read within bounds, every bad one answered 400 or 404, the
// paper's documents and barcodes as PNG pictures, the state as JSON, and a server that lives on.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "fpsim/web_http.h"
#include "fpsim/web_picture.h"
#include "model_fixture.h"

namespace qx::fpsim {
namespace {

// Opens a blocking TCP connection to the loopback address; on a failed connect the socket is
// closed and -1 returned.
int Connect(uint16_t aPort) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(aPort);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

// Sends aRequest as it is and returns all the server sent until it closed (bounded by 5 s).
std::string Exchange(uint16_t aPort, const std::string& aRequest) {
  // Failures come back as text that does not start with "HTTP/1.1 ", so Status gives -1 for them.
  const int fd = Connect(aPort);
  if (fd < 0) return "connect failed";
  // An empty request sends nothing, like a client that connects and stays silent. MSG_NOSIGNAL
  // keeps a server that has already closed from raising SIGPIPE.
  if (!aRequest.empty() && send(fd, aRequest.data(), aRequest.size(), MSG_NOSIGNAL) < 0) {
    close(fd);
    return "send failed";
  }
  std::string answer;
  char buffer[65536];
  // Up to 50 empty polls of 100 ms, about 5 s without data, end the read. rounds is reset after
  // every chunk, so a slow but steady answer can take longer. A recv of 0 (peer closed) or an
  // error ends it at once.
  for (int rounds = 0; rounds < 50; ++rounds) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 100) <= 0) continue;
    const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
    if (n <= 0) break;
    answer.append(buffer, static_cast<size_t>(n));
    rounds = 0;
  }
  close(fd);
  return answer;
}

std::string Get(uint16_t aPort, const std::string& aPath) {
  return Exchange(aPort, "GET " + aPath + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
}

// "HTTP/1.1 404 Not Found" gives atoi of the text from offset 9, that is 404; anything else gives
// -1.
int Status(const std::string& aAnswer) {
  return aAnswer.rfind("HTTP/1.1 ", 0) == 0 ? std::atoi(aAnswer.c_str() + 9) : -1;
}

// Everything after the first blank line; empty if the head never ended.
std::string Body(const std::string& aAnswer) {
  const size_t end = aAnswer.find("\r\n\r\n");
  return end == std::string::npos ? std::string() : aAnswer.substr(end + 4);
}

// ReadRequestHead sorts bytes into Complete, Incomplete (more bytes may finish it) or Bad. The
// path drops the query, so "/state.json?t=1" gives "/state.json". A POST is Complete here;
// refusing it is left to the server.
TEST(WebHttp, ReadsAGetHeadAndRefusesTheRest) {
  const struct {
    std::string bytes;
    HeadState state;
    const char* path;
  } cases[] = {
      {"GET / HTTP/1.1\r\nHost: x\r\n\r\n", HeadState::Complete, "/"},
      {"GET /state.json?t=1 HTTP/1.0\r\n\r\n", HeadState::Complete, "/state.json"},
      {"POST /x HTTP/1.1\r\nContent-Length: 0\r\n\r\n", HeadState::Complete, "/x"},  // the server answers 400
      {"GET / HTTP/1.1\r\nHost: x\r\n", HeadState::Incomplete, ""},
      {"GET / HTTP/1.1\r\n", HeadState::Incomplete, ""},
      {"", HeadState::Incomplete, ""},
      {"GET / HTTP/2\r\n\r\n", HeadState::Bad, ""},
      {"GET  / HTTP/1.1\r\n\r\n", HeadState::Bad, ""},
      {"GET http://x/ HTTP/1.1\r\n\r\n", HeadState::Bad, ""},
      {"get / HTTP/1.1\r\n\r\n", HeadState::Bad, ""},
      {"GET / HTTP/1.1\r\nno colon\r\n\r\n", HeadState::Bad, ""},
      {"GET / HTTP/1.1\r\nBad Name: x\r\n\r\n", HeadState::Bad, ""},
      {std::string("GET /\0 HTTP/1.1\r\n\r\n", 20), HeadState::Bad, ""},
      {"\r\n\r\n", HeadState::Bad, ""},
      {"GET / HTTP/1.1\r\nX: " + std::string(kMaxRequestHead, 'a') + "\r\n\r\n", HeadState::Bad, ""},
      {std::string(kMaxRequestHead, 'a'), HeadState::Bad, ""},  // never ends
  };
  // The path is only compared for heads that came out Complete.
  for (const auto& c : cases) {
    HttpRequest request;
    EXPECT_EQ(ReadRequestHead(c.bytes, request), c.state) << c.bytes.substr(0, 60);
    if (c.state == HeadState::Complete) {
      EXPECT_EQ(request.path, c.path);
    }
  }
}

class WebServerTest : public testing::ModelTest {
 protected:
  // fSimulator belongs to the base class and so exists before fPort is initialized from it.
  WebServerTest() : fPort(fSimulator.StartWeb()) {}
  uint16_t fPort;
};

TEST_F(WebServerTest, AnswersEveryBadRequestAndLivesOn) {
  const struct {
    std::string request;
    int status;
  } cases[] = {
      {"POST / HTTP/1.1\r\nContent-Length: 3\r\n\r\nabc", 400},
      {"HEAD / HTTP/1.1\r\n\r\n", 400},
      {"garbage\r\n\r\n", 400},
      {std::string("\0\1\2\3\r\n\r\n", 8), 400},
      {std::string(kMaxRequestHead + 100, 'G'), 400},
      {"GET /nothing HTTP/1.1\r\n\r\n", 404},
      {"GET /documents/1.png HTTP/1.1\r\n\r\n", 404},  // nothing printed yet
      {"GET /documents/abc.png HTTP/1.1\r\n\r\n", 404},
      {"GET /documents/99999999999999999999.png HTTP/1.1\r\n\r\n", 404},
      {"GET /documents/.png HTTP/1.1\r\n\r\n", 404},
      {"GET /barcodes/0.png HTTP/1.1\r\n\r\n", 404},
      {"GET /../etc/passwd HTTP/1.1\r\n\r\n", 404},
  };
  // Each case uses a connection of its own, and the same server must answer every one.
  for (const auto& c : cases) EXPECT_EQ(Status(Exchange(fPort, c.request)), c.status) << c.request.substr(0, 40);

  // Clients that connect and send nothing, or half a head, lock no one out: beyond the bound
  // the one waiting longest for its request goes.
  std::vector<int> idle;
  for (int i = 0; i < 40; ++i) idle.push_back(Connect(fPort));
  send(idle[0], "GET / HT", 8, MSG_NOSIGNAL);
  // The new client is served while all 40 idle connections are still open.
  EXPECT_EQ(Status(Get(fPort, "/version")), 200);
  for (int fd : idle) close(fd);
  // After the idle clients leave, the server still answers normally.
  EXPECT_EQ(Status(Get(fPort, "/")), 200);
}

TEST_F(WebServerTest, ServesThePageTheStateAndThePictures) {
  const std::string page = Get(fPort, "/");
  EXPECT_EQ(Status(page), 200);
  EXPECT_NE(page.find("Content-Type: text/html; charset=utf-8"), std::string::npos);
  EXPECT_NE(page.find("/state.json"), std::string::npos);

  // The /version body is taken before printing and must differ afterwards, so it changes as the
  // printer works.
  const std::string before = Body(Get(fPort, "/version"));
  WholeSale();
  // PadCut fills each display row to 20 characters, which is why the JSON shows "TOTALE" and "EUR
  // 4,00" padded with spaces.
  Data("1062", "011" + PadCut("TOTALE", 20) + PadCut("EUR 4,00", 20) + "00");
  Data("1063", "01");
  Data("1064", "012BUONO");
  Data("1075", std::string(13, '0') + "92" + "https://example.com/q\"<");
  Data("1065", "01");
  EXPECT_NE(Body(Get(fPort, "/version")), before);

  const std::string state = Body(Get(fPort, "/state.json"));
  for (const char* text : {"\"lineLength\":40", "\"display\":[\"TOTALE              \",\"EUR 4,00            \"]",
                           "\"drawer\":\"closed\"", "\"kind\":\"sale\",\"title\":\"DOC.N. 0001-0001\",\"open\":false",
                           "{\"text\":\"BUONO\",\"size\":2}",
                           "\"barcode\":{\"type\":\"QRCODE\",\"value\":\"https://example.com/q\\\"\\u003c\""})
    EXPECT_NE(state.find(text), std::string::npos) << text << "\n" << state;

  // The sale and the non-fiscal print are documents 1 and 2, and the body must start with the
  // eight-byte PNG signature; document 3 does not exist, so it gets 404.
  for (const char* path : {"/documents/1.png", "/documents/2.png"}) {
    const std::string answer = Get(fPort, path);
    EXPECT_EQ(Status(answer), 200) << path;
    EXPECT_NE(answer.find("Content-Type: image/png"), std::string::npos);
    EXPECT_EQ(Body(answer).substr(0, 8), "\x89PNG\r\n\x1A\n") << path;
  }
  // The number after the first "line": key in the state (the key name is 7 characters long) is
  // used as the barcode line to ask for.
  const size_t at = state.find("\"line\":");
  ASSERT_NE(at, std::string::npos);
  const std::string barcode = Get(fPort, "/barcodes/" + std::to_string(std::atoi(state.c_str() + at + 7)) + ".png");
  EXPECT_EQ(Body(barcode).substr(0, 8), "\x89PNG\r\n\x1A\n");
  EXPECT_EQ(Status(Get(fPort, "/documents/3.png")), 404);
}

TEST_F(WebServerTest, ABarcodeItsSymbolCannotTakeIsNotAPicture) {
  Data("1063", "01");
  Data("1075", std::string(13, '0') + "67" + "12345ABC");  // no EAN-13 of letters
  Data("1065", "01");
  const PaperRoll roll = fSimulator.WithModel([](PrinterModel& m) { return m.Paper(); });
  // Keeps the number of the last paper line that carries a barcode.
  uint64_t line = 0;
  for (const PaperLine& l : roll.Lines().All())
    if (!l.barcodeType.empty()) line = l.number;
  ASSERT_NE(line, 0u);
  // A barcode the symbol cannot encode gets 404 rather than a picture.
  EXPECT_EQ(Status(Get(fPort, "/barcodes/" + std::to_string(line) + ".png")), 404);
  // The document's picture keeps the text placeholder in its place.
  EXPECT_EQ(Status(Get(fPort, "/documents/1.png")), 200);
}

// A journal print can hold the whole roll; its picture stops at a bound instead of growing with it.
TEST(WebPicture, ALongDocumentMakesABoundedPicture) {
  PaperLine line;
  line.text = "GIORNALE ELETTRONICO";
  // kMaxPictureLines + 1 lines and twenty times kMaxPictureLines lines must give the same height,
  // while half of kMaxPictureLines gives a lower one, so the height stops growing at the bound.
  const platform::RgbPicture bounded = DrawDocument(std::vector<PaperLine>(kMaxPictureLines + 1, line), 40);
  const platform::RgbPicture longer = DrawDocument(std::vector<PaperLine>(20 * kMaxPictureLines, line), 40);
  EXPECT_EQ(longer.Height, bounded.Height);
  EXPECT_GT(bounded.Height, DrawDocument(std::vector<PaperLine>(kMaxPictureLines / 2, line), 40).Height);
}

}  // namespace
}  // namespace qx::fpsim
