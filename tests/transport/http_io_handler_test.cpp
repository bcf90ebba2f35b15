// kIOHandler_HTTP: the URL from the connection, the POST with its headers, the answer, the
// error state with the status texts, and the operations it does not support.
#include <gtest/gtest.h>

#include "transport/http_servers.h"
#include "transport/io_handler_http.h"
#include "transport/transport_fixtures.h"

namespace qx {
namespace {

using webtest::ScriptedHttpServer;

// Builds an HTTP connection that always carries the same user, password and Basic authentication,
// so each test can check they reach the handler and the request; the address and port default to
// empty and 0.
kConnection HttpConnection(StringView aURL, StringView aAddress = u"", int32_t aPort = 0) {
  kConnection c;
  c.SetConnectionType(qxConnectionType::HTTP);
  c.SetURL(aURL);
  c.SetAddress(aAddress);
  c.SetPort(aPort);
  c.SetUser(u"fp");
  c.SetPassword(u"secret");
  c.SetAuthType(at_Basic);
  return c;
}

TEST(HttpIOHandler, TheURLComesFromTheConnection) {
  struct Case {
    const char16_t* URL;
    const char16_t* Address;
    int32_t Port;
    const char16_t* Expected;
  };
  // The case order matters: an empty URL gives address and port joined by a colon, port 0 drops
  // the ":port" part, and a non-empty URL is used as it stands whatever address and port are set.
  for (const Case c : {Case{u"", u"192.168.1.10", 8080, u"192.168.1.10:8080"}, Case{u"", u"192.168.1.10", 0, u"192.168.1.10"},
                       Case{u"http://h/x", u"192.168.1.10", 8080, u"http://h/x"}}) {
    const kConnection connection = HttpConnection(c.URL, c.Address, c.Port);
    kIOHandler_HTTP http(&connection, u"", u"");
    EXPECT_EQ(http.URL(), c.Expected);
    EXPECT_EQ(http.AuthType(), at_Basic);
    EXPECT_EQ(http.User(), u"fp");
  }
  // With no connection there is nothing to copy, so the URL stays empty and the authentication
  // type stays at_None.
  kIOHandler_HTTP bare(nullptr, u"", u"");
  EXPECT_TRUE(bare.URL().empty());
  EXPECT_EQ(bare.AuthType(), at_None);
}

TEST(HttpIOHandler, WritePostsTheTextWithItsHeadersAndKeepsTheAnswer) {
  // The Content-Length of 10 counts bytes: "<ok>" is 4, the è is 2 in UTF-8 and "</ok" is 4, so
  // the handler must decode the body as UTF-8 to get the 9-character answer below.
  ScriptedHttpServer server("HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\n<ok>è</ok");
  const kConnection connection = HttpConnection(FromUtf8(server.URL("/rt")));
  kIOHandler_HTTP http(&connection, u"", u"");
  http.SetContentType(u"text/xml");
  http.SetParameter(u"X-Till", u"1");
  http.SetParameter(u"x-till", u"2");  // replaces the earlier value
  EXPECT_TRUE(http.Connect());
  EXPECT_TRUE(http.Write(u"<a>è</a>"));
  EXPECT_FALSE(http.ErrorFound());
  EXPECT_EQ(http.ResponseCode(), 200);
  EXPECT_EQ(http.Response(), u"<ok>è</ok");
  const std::string request = server.Requests().at(0);
  EXPECT_EQ(request.rfind("POST /rt HTTP/1.1\r\n", 0), 0u) << request;
  EXPECT_NE(request.find("Content-Type: text/xml\r\n"), std::string::npos) << request;
  EXPECT_NE(request.find("X-Till: 2\r\n"), std::string::npos) << request;
  EXPECT_EQ(request.find("X-Till: 1"), std::string::npos) << request;
  EXPECT_NE(request.find("Authorization: Basic ZnA6c2VjcmV0\r\n"), std::string::npos) << request;
  // The body is the last 9 bytes because the 8-character text turns into 9 bytes once è is sent as
  // UTF-8.
  EXPECT_EQ(request.substr(request.size() - 9), "<a>\xc3\xa8</a>");
  // The answer is kept only in Response(); the stream reads find nothing after a POST.
  EXPECT_EQ(http.ReadUpTo({0x03}), u"");
  EXPECT_EQ(http.ReadChars(5), u"");
}

TEST(HttpIOHandler, FailedPostsSetTheErrorStateWithTheStatusText) {
  struct Case {
    std::string Answer;
    int32_t Code;
    const char16_t* Text;
  };
  // The error text is the status line, a space, and then DecodeError's text for the code, so the
  // reason phrase appears twice.
  for (const Case& c : {Case{"HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n", 404,
                             u"HTTP/1.1 404 Not Found Not Found"},
                        Case{"HTTP/1.1 500 Internal Server Error\r\nContent-Length: 0\r\n\r\n", 500,
                             u"HTTP/1.1 500 Internal Server Error Internal Server Error"}}) {
    ScriptedHttpServer server(c.Answer);
    const kConnection connection = HttpConnection(FromUtf8(server.URL()));
    kIOHandler_HTTP http(&connection, u"", u"");
    EXPECT_FALSE(http.Write(u"x"));
    EXPECT_TRUE(http.ErrorFound());
    EXPECT_EQ(http.ErrorCode(), c.Code);
    EXPECT_EQ(http.ErrorMessage(), c.Text);
    EXPECT_EQ(http.ResponseCode(), c.Code);
  }
  // A 2xx status line whose answer then breaks off: 999 with the library's own text.
  ScriptedHttpServer broken("HTTP/1.1 200 OK\r\nContent-Length: 50\r\n\r\nshort");
  const kConnection connection = HttpConnection(FromUtf8(broken.URL()));
  kIOHandler_HTTP http(&connection, u"", u"");
  EXPECT_FALSE(http.Write(u"x"));
  EXPECT_EQ(http.ErrorCode(), 999);
  EXPECT_EQ(http.ResponseCode(), 999);
  EXPECT_FALSE(http.ErrorMessage().empty());
  EXPECT_EQ(http.DecodeError(999), u"Unknown");
}

// A POST that reaches no server names the URL after the library's text, without the user and
// password a URL may carry; one that got a status line does not (above).
TEST(HttpIOHandler, APostThatReachesNoServerNamesTheURL) {
  // Nothing listens on an unused port, so the POST is refused before any status line comes, and
  // the handler reports code -1.
  const String port = IntToStr(testing::UnusedPort());
  struct Case {
    String URL;
    String Shown;
  };
  const String host = u"127.0.0.1:" + port;
  // The second case puts an '@' in the query as well; only the user and password before the host
  // are removed from the URL shown, and the query's '@' stays.
  for (const Case& c : {Case{u"http://" + host + u"/cgi-bin/fpmate.cgi", u"http://" + host + u"/cgi-bin/fpmate.cgi"},
                        Case{u"http://fp:secret@" + host + u"/x?y=a@b", u"http://" + host + u"/x?y=a@b"},
                        Case{host, host}}) {
    const kConnection connection = HttpConnection(c.URL);
    kIOHandler_HTTP http(&connection, u"", u"");
    EXPECT_FALSE(http.Write(u"x"));
    EXPECT_EQ(http.ErrorCode(), -1);
    const String suffix = u" Unknown (" + c.Shown + u")";
    const String& text = http.ErrorMessage();
    ASSERT_GT(text.size(), suffix.size()) << ToUtf8(text);
    EXPECT_EQ(text.substr(text.size() - suffix.size()), suffix) << ToUtf8(text);
    EXPECT_EQ(text.find(u"secret"), String::npos) << ToUtf8(text);
  }
}

TEST(HttpIOHandler, StatusTextsAndUnsupportedOperations) {
  kIOHandler_HTTP http(nullptr, u"", u"");
  struct Case {
    int32_t Code;
    const char16_t* Text;
  };
  // 207 and 208 share one text, 305's text ends with a space, and codes outside the table (509, 0)
  // give "Unknown".
  for (const Case c : {Case{200, u"OK"}, Case{207, u"Multi-Status (WebDAV)"}, Case{208, u"Multi-Status (WebDAV)"},
                       Case{305, u"Use Proxy "}, Case{404, u"Not Found"}, Case{418, u"I'm a teapot"},
                       Case{511, u"Network Authentication Required"}, Case{509, u"Unknown"}, Case{0, u"Unknown"}})
    EXPECT_EQ(http.DecodeError(c.Code), c.Text) << c.Code;
  // These operations throw instead of returning; MessageOf captures the text of what was thrown.
  EXPECT_EQ(testing::MessageOf([&] { http.ReadAll(); }), u"ReadAll Unsupported");
  EXPECT_EQ(testing::MessageOf([&] { http.InputBufferContainsData(); }), u"InputBufferContainsData Unsupported");
}

}  // namespace
}  // namespace qx
