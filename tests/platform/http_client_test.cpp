/*
 * Runs HttpGet and HttpPost against a LoopbackHttpServer that is given one canned answer, then
 * checks the result and, where it matters, the request the server recorded. The server has to
 * exist before the request is made, since its Host() supplies the address. Failure tests expect ok
 * to be false and mostly an error text as well. One test looks instead at when libcurl gets mapped
 * into the process.
 */
#include "platform/sockets/http_client.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>

#include "loopback_http_server.h"

#include "mapped_library.h"

namespace {

// In a process of its own (the test program started again for this test
// alone), so that no earlier test has made a request.
TEST(HttpClient, CurlIsOpenedWithTheFirstRequestOnly) {
  // The "fast" style only forks, so the child would inherit a libcurl that an earlier test had
  // already mapped.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The child's findings reach the parent only through stderr and the exit code, so it prints all
  // three in one line for the pattern to match.
  EXPECT_EXIT(
      {
        const bool before = Mapped("libcurl");
        LoopbackHttpServer server(LoopbackHttpServer::Answer(200, "<notify>hello"));
        const bool ok = plat::HttpGet("http://" + server.Host() + "/a.txt").ok;
        std::fprintf(stderr, "mapped before %d, after %d, answered %d\n", before, Mapped("libcurl"), ok);
        std::fflush(stderr);
        _exit(0);
      },
      testing::ExitedWithCode(0), "mapped before 0, after 1, answered 1");
}

TEST(HttpClient, GetsAPageWhole) {
  LoopbackHttpServer server(LoopbackHttpServer::Answer(200, "<notify>hello"));
  plat::HttpGetResult r = plat::HttpGet("http://" + server.Host() + "/notify/game/7.txt");
  EXPECT_TRUE(r.ok) << r.error;
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(r.body, "<notify>hello");
  ASSERT_EQ(server.RequestLines().size(), 1u);
  EXPECT_EQ(server.RequestLines()[0], "GET /notify/game/7.txt HTTP/1.1");
}

TEST(HttpClient, FailuresAreReported) {
  struct Case {
    const char* name;
    std::string answer;
    plat::HttpGetLimits limits;
  };
  // One large answer announces 101 bytes, so its length alone is over the limit of 100; the other
  // gives no length, so the limit can only be noticed while bytes arrive.
  plat::HttpGetLimits small;
  small.max_bytes = 100;
  plat::HttpGetLimits quick;
  quick.total_timeout_ms = 200;
  const Case cases[] = {
      {"not found", LoopbackHttpServer::Answer(404, "<notify>no"), {}},
      {"a redirect is not followed", "HTTP/1.1 302 X\r\nLocation: http://example.com/\r\nContent-Length: 0\r\n\r\n", {}},
      {"larger than allowed, by its length", LoopbackHttpServer::Answer(200, std::string(101, 'x')), small},
      {"larger than allowed, without a length", "HTTP/1.0 200 X\r\n\r\n" + std::string(5000, 'x'), small},
      {"a server that never answers", "", quick},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LoopbackHttpServer server(c.answer);
    plat::HttpGetResult r = plat::HttpGet("http://" + server.Host() + "/a.txt", c.limits);
    EXPECT_FALSE(r.ok);
    EXPECT_FALSE(r.error.empty());
    EXPECT_LE(r.body.size(), c.limits.max_bytes);
  }
}

TEST(HttpClient, OnlyWebUrls) {
  for (const char* url : {"file:///etc/passwd", "ftp://127.0.0.1/x", "gopher://127.0.0.1/", ""}) {
    plat::HttpGetResult r = plat::HttpGet(url);
    EXPECT_FALSE(r.ok) << url;
    // The exact text shows that the URL check refused it, not a failed connection.
    EXPECT_EQ(r.error, "not an http or https URL") << url;
  }
}

TEST(HttpClient, NothingListening) {
  uint16_t port;
  {
    // Scoped so that the server is gone before the request and only its port number is left.
    LoopbackHttpServer gone(LoopbackHttpServer::Answer(200, ""));
    port = gone.port;
  }
  plat::HttpGetResult r = plat::HttpGet("http://127.0.0.1:" + std::to_string(port) + "/");
  EXPECT_FALSE(r.ok);
  // Status 0 means that no HTTP answer came at all.
  EXPECT_EQ(r.status, 0);
}

}  // namespace

namespace {

TEST(HttpClient, PostsTheBodyAsItStands) {
  LoopbackHttpServer server(LoopbackHttpServer::Answer(200, "done"));
  // The explicit length keeps the zero byte; without it the string would end after the "a".
  const std::string body("a\0b\r\n--c", 8);
  plat::HttpGetResult r = plat::HttpPost("http://" + server.Host() + "/up?x=1",
                                         {"Content-Type: multipart/form-data; boundary=zz", "X-Bad: a\r\nX-Injected: 1"},
                                         body);
  EXPECT_TRUE(r.ok) << r.error;
  EXPECT_EQ(r.body, "done");
  ASSERT_EQ(server.Requests().size(), 1u);
  const std::string request = server.Requests()[0];
  EXPECT_EQ(server.RequestLines()[0], "POST /up?x=1 HTTP/1.1");
  EXPECT_NE(request.find("\r\nContent-Type: multipart/form-data; boundary=zz\r\n"), std::string::npos);
  EXPECT_NE(request.find("\r\nContent-Length: 8\r\n"), std::string::npos);
  // A header with a line end of its own is not sent at all.
  EXPECT_EQ(request.find("X-Injected"), std::string::npos);
  EXPECT_EQ(request.find("Expect:"), std::string::npos);
  // The first empty line ends the headers; the 4 skips its own two line ends.
  EXPECT_EQ(request.substr(request.find("\r\n\r\n") + 4), body);
  EXPECT_FALSE(plat::HttpPost("file:///tmp/x", {}, body).ok);
}

}  // namespace
