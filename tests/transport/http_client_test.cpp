// QX_HttpClient against real nginx (Basic) and Apache (Digest), and against a scripted server
// for the answers a real server does not give on demand.
#include <gtest/gtest.h>

#include <filesystem>

#include "transport/http_client.h"
#include "transport/http_servers.h"

namespace qx {
namespace {

using webtest::RealWebServer;
using webtest::ScriptedHttpServer;
using webtest::ServerKind;

// One call of the log callback, kept as owned Strings so the record still holds its text after the
// callback has returned.
struct LogLine {
  tQX_MessageType Type;
  String Title;
  String Message;
};

// A client with a recording log callback and short time-outs.
struct RecordingClient {
  // Both time-outs are in seconds: a read time-out of 1 is later reported as 1000 ms. The callback
  // captures this, so a RecordingClient must stay where it was built and not be copied or moved.
  RecordingClient() {
    client.SetConnectTimeout(2);
    client.SetReadTimeout(2);
    client.SetOnWriteLog([this](tQX_MessageType t, StringView title, StringView message) {
      lines.push_back({t, String(title), String(message)});
    });
  }
  // Only let_error lines count, each joined as "Title: Message", so a test compares one string per
  // error, such as "HTTP Error: 401 - ".
  std::vector<String> Errors() const {
    std::vector<String> out;
    for (const LogLine& l : lines)
      if (l.Type == let_error) out.push_back(l.Title + u": " + l.Message);
    return out;
  }
  QX_HttpClient client;
  std::vector<LogLine> lines;
};

class HttpClientTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id in the folder name keeps test processes that run at once apart; remove_all
    // first clears what an earlier run left behind.
    fRoot = std::filesystem::temp_directory_path() / ("qx-http-client-" + std::to_string(::getpid()));
    std::filesystem::remove_all(fRoot);
    // The one file in the dated folder, whose link the authentication test looks for in the
    // listing.
    webtest::WriteText(fRoot / "www/dati-rt/20250105/99MEX067890-20250105T235900_ZREPORT.txt", "TOTALE\n");
    // A body of exactly 1234 bytes, so the read size and the logged "Read [1234]" can be checked.
    webtest::WriteText(fRoot / "body.txt", std::string(1234, 'x'));
  }
  void TearDown() override { std::filesystem::remove_all(fRoot); }
  std::filesystem::path fRoot;
};

TEST_F(HttpClientTest, BasicOnNginxAndDigestOnApacheAcceptTheRightPasswordOnly) {
  struct Case {
    ServerKind Kind;
    qxHTTPAuthType Auth;
  };
  // GTEST_SKIP leaves the whole test, so a missing nginx also skips the Apache case after it.
  for (const Case c : {Case{ServerKind::Nginx, at_Basic}, Case{ServerKind::Apache, at_Digest}}) {
    const std::string missing = RealWebServer::Missing(c.Kind);
    if (!missing.empty()) GTEST_SKIP() << missing;
    RealWebServer server(c.Kind, fRoot.string(), true);
    // The folder URL ends in a slash; without it the server answers 301, as
    // GetAnswersOfARealServer shows.
    const String folder = FromUtf8(server.BaseURL()) + u"/www/dati-rt/20250105/";
    for (const char* password : {"secret", "wrong"}) {
      SCOPED_TRACE(std::string(c.Kind == ServerKind::Nginx ? "nginx " : "apache ") + password);
      // A fresh client for each password, so no session state from the right password helps the
      // wrong one.
      RecordingClient r;
      r.client.SetAuthType(c.Auth);
      r.client.SetUser(u"fp");
      r.client.SetPassword(FromUtf8(password));
      const bool ok = r.client.Get(folder);
      if (std::string(password) == "secret") {
        EXPECT_TRUE(ok);
        EXPECT_EQ(r.client.LastStatusCode(), 200);
        EXPECT_NE(r.client.Response().find(u"<a href=\"99MEX067890-20250105T235900_ZREPORT.txt\">"), String::npos)
            << ToUtf8(r.client.Response());
        EXPECT_TRUE(r.Errors().empty());
      } else {
        EXPECT_FALSE(ok);
        EXPECT_EQ(r.client.LastStatusCode(), 401);
        EXPECT_TRUE(r.client.Response().empty());
        ASSERT_EQ(r.Errors().size(), 1u);
        // A refused password leaves an empty response and exactly one error line whose status text
        // is empty.
        EXPECT_EQ(r.Errors()[0], u"HTTP Error: 401 - ");
      }
    }
  }
}

TEST_F(HttpClientTest, GetAnswersOfARealServer) {
  const std::string missing = RealWebServer::Missing(ServerKind::Nginx);
  if (!missing.empty()) GTEST_SKIP() << missing;
  RealWebServer server(ServerKind::Nginx, fRoot.string(), false);
  const String base = FromUtf8(server.BaseURL());
  {
    RecordingClient r;
    EXPECT_TRUE(r.client.Get(base + u"/body.txt"));
    EXPECT_EQ(r.client.Response().size(), 1234u);
    // A good GET logs exactly two lines: the request, then the read with its byte count.
    ASSERT_EQ(r.lines.size(), 2u);
    EXPECT_EQ(r.lines[0].Title, u"GET");
    EXPECT_EQ(r.lines[1].Title, u"Read [1234]");
  }
  {
    // A missing file: false, nothing kept, and one error line with the empty status text of a
    // fresh client.
    RecordingClient r;
    EXPECT_FALSE(r.client.Get(base + u"/missing.txt"));
    EXPECT_EQ(r.client.LastStatusCode(), 404);
    EXPECT_TRUE(r.client.Response().empty());
    EXPECT_EQ(r.Errors(), std::vector<String>{u"HTTP Error: 404 - "});
  }
  {
    // A folder without its trailing slash is redirected; the redirect is not followed.
    RecordingClient r;
    EXPECT_FALSE(r.client.Get(base + u"/www/dati-rt/20250105"));
    EXPECT_EQ(r.client.LastStatusCode(), 301);
    EXPECT_EQ(r.Errors(), std::vector<String>{u"HTTP Error: 301 - "});
  }
}

TEST_F(HttpClientTest, SilentAndRefusingServersEndWithTheLibrarysReasonAndLeaveNothingBehind) {
  // Counted before any server exists, so the checks at the end show what the scoped servers and
  // clients left open.
  const int threads = webtest::ThreadCount();
  const int descriptors = webtest::DescriptorCount();
  {
    ScriptedHttpServer silent("", true);
    {
      RecordingClient r;
      r.client.SetReadTimeout(1);
      EXPECT_FALSE(r.client.Get(FromUtf8(silent.URL("/x"))));
      // With no answer the code is the library's own, not an HTTP status, and the text names the
      // time-out in milliseconds.
      EXPECT_NE(r.client.LastStatusCode(), 0);
      EXPECT_EQ(r.client.LastStatusText(), u"No answer within the read time-out of 1000 ms");
      ASSERT_EQ(r.Errors().size(), 1u);
    }
    {
      RecordingClient r;
      // A port with nothing listening on it, so connecting fails at once instead of timing out.
      const int port = webtest::FreePort();
      EXPECT_FALSE(r.client.Get(u"http://127.0.0.1:" + IntToStr(port) + u"/"));
      EXPECT_EQ(r.client.LastStatusCode(), 7);  // the library's "could not connect"
      EXPECT_NE(r.client.LastStatusText().find(u"Couldn't connect to server"), String::npos)
          << ToUtf8(r.client.LastStatusText());
    }
  }
  // The server's thread and sockets are gone with it; the clients left nothing of their own.
  EXPECT_EQ(webtest::DescriptorCount(), descriptors);
  EXPECT_EQ(webtest::ThreadCount(), threads);
}

TEST_F(HttpClientTest, PostKindsHeadersRedirectsAndCookies) {
  struct Case {
    const char16_t* ContentType;
    const char* SentType;
  };
  // An empty content type makes the client send form encoding, and XML gets a UTF-8 charset added.
  for (const Case c : {Case{u"application/json", "Content-Type: application/json\r\n"},
                       Case{u"application/xml", "Content-Type: application/xml; charset=utf-8\r\n"},
                       Case{u"", "Content-Type: application/x-www-form-urlencoded\r\n"}}) {
    ScriptedHttpServer server("HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: 2\r\n\r\nok");
    RecordingClient r;
    r.client.SetContentType(c.ContentType);
    r.client.SetRequestHeader(u"X-Till", u"7");
    EXPECT_TRUE(r.client.Post(FromUtf8(server.URL("/post")), u"{\"a\":1}"));
    EXPECT_EQ(r.client.Response(), u"ok");
    EXPECT_EQ(r.client.ResponseContentType(), u"text/plain");
    EXPECT_EQ(r.client.LastStatusText(), u"OK");
    const std::string request = server.Requests().at(0);
    EXPECT_NE(request.find(c.SentType), std::string::npos) << request;
    EXPECT_NE(request.find("X-Till: 7\r\n"), std::string::npos) << request;
    // The body sent ends the request: {"a":1} is 7 bytes, the same 7 that the second log title
    // counts.
    EXPECT_EQ(request.substr(request.size() - 7), "{\"a\":1}");
    EXPECT_EQ(r.lines[0].Title, u"Write");
    EXPECT_EQ(r.lines[1].Title, u"Write [7]");
  }
  {
    // A 302 is not followed: Post returns true, and the server sees a single request.
    ScriptedHttpServer server("HTTP/1.1 302 Found\r\nLocation: /elsewhere\r\nContent-Length: 0\r\n\r\n");
    RecordingClient r;
    EXPECT_TRUE(r.client.Post(FromUtf8(server.URL()), u"x"));
    EXPECT_EQ(r.client.LastStatusCode(), 302);
    EXPECT_EQ(server.Requests().size(), 1u);  // not followed
  }
  {
    // A 300 counts as a failure, and its reason phrase goes into the error line, unlike the empty
    // texts of the real-server cases.
    ScriptedHttpServer server("HTTP/1.1 300 Multiple Choices\r\nContent-Length: 0\r\n\r\n");
    RecordingClient r;
    EXPECT_FALSE(r.client.Post(FromUtf8(server.URL()), u"x"));
    EXPECT_EQ(r.Errors(), std::vector<String>{u"HTTP Error: 300 - Multiple Choices"});
  }
  {
    // With cookies managed, the first request carries no Cookie header and each later one sends
    // back the till=7 the server set.
    ScriptedHttpServer server("HTTP/1.1 200 OK\r\nSet-Cookie: till=7; Path=/\r\nContent-Length: 0\r\n\r\n");
    RecordingClient r;
    EXPECT_TRUE(r.client.ManageCookies());
    r.client.Post(FromUtf8(server.URL()), u"1");
    r.client.Post(FromUtf8(server.URL()), u"2");
    r.client.Post(FromUtf8(server.URL()), u"3");
    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[0].find("Cookie:"), std::string::npos);
    for (size_t i = 1; i < requests.size(); ++i)
      EXPECT_NE(requests[i].find("Cookie: till=7\r\n"), std::string::npos) << requests[i];
  }
  {
    // Nothing listens: false with the library's reason and text, one error line.
    RecordingClient r;
    EXPECT_FALSE(r.client.Post(u"http://127.0.0.1:" + IntToStr(webtest::FreePort()) + u"/", u""));
    EXPECT_EQ(r.client.LastStatusCode(), 7);
    EXPECT_FALSE(r.client.LastStatusText().empty());
    EXPECT_EQ(r.Errors().size(), 1u);
  }
}

TEST_F(HttpClientTest, AnAnswerLargerThanTheLimitIsRefused) {
  // A listing of any size must not fill the memory: the body stops at the session's limit.
  ScriptedHttpServer server("HTTP/1.1 200 OK\r\nContent-Length: 40000000\r\n\r\n" + std::string(34u << 20, 'x'));
  RecordingClient r;
  // Five seconds leaves room to receive the first 32 MiB before the limit ends the read.
  r.client.SetReadTimeout(5);
  EXPECT_FALSE(r.client.Get(FromUtf8(server.URL())));
  // Nothing of the cut-off body is kept; the limit shows only in the status text.
  EXPECT_TRUE(r.client.Response().empty());
  EXPECT_EQ(r.client.LastStatusText(), u"The answer is larger than 33554432 bytes");
}

}  // namespace
}  // namespace qx
