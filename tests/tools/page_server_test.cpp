// The server's platform pages: each page by its path, the command links of
// the exchange page, the ranking that changes with each fetch, and the pages
// answered over loopback, also while another connection sends nothing.
#include "tools/qp-local-server/page_server.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/sockets/sockets.h"

namespace {

uint16_t PortOf(const PageServer& pages) { return static_cast<uint16_t>(std::stoi(pages.Host().substr(10))); }

// Sends a request for the ranking text and reads the answer until the server closes.
std::string Fetch(plat::SOCKET s, const PageServer& pages) {
  const std::string request = "GET /rank/301.txt HTTP/1.1\r\nHost: " + pages.Host() + "\r\n\r\n";
  if (plat::SocketSend(s, request.data(), static_cast<int>(request.size())) != static_cast<int>(request.size()))
    return "(not sent)";
  std::string text;
  char buf[4096];
  while (plat::SocketWait(s, false, 30000)) {
    const int r = plat::SocketRecv(s, buf, sizeof buf);
    if (r <= 0) break;
    text.append(buf, static_cast<size_t>(r));
  }
  return text;
}

TEST(PageServer, EachPageByItsPath) {
  struct Case {
    std::string path;
    int status;
    std::string holds;
  } cases[] = {
      {"/advert/window/77/qz.htm", 200, "qpzapp://changeclothing/"},
      {"/rank/301.htm", 200, "function 刷新排名()"},
      {"/rank/301.txt?t=5", 200, "第 3 次刷新"},
      {"/Activity/Index?activityId=7&_t=100&<script>", 200, "activityId=7&_t=100&script"},
      {"/Activity/Index?activityId=7", 200, "href=\"qpzapp://memberclose/\">关闭</a>"},
      {"/Activity/Index?activityId=7", 200, "qpzapp://becomemember/"},
      {"/Activity/Exchange?prize=1", 200, "兑换成功"},
      // What the shop, complaint and award buttons open, as the settings name them.
      {"/shop", 200, "琪坪栈商城"},
      {"/shop/?clothesid=12", 200, "clothesid=12"},
      {"/advice.aspx?gameid=7", 200, "投诉与建议"},
      {"/Match/Award?from=hall&act=lj&awardid=3", 200, "awardid=3"},
      {"/etc/passwd", 404, "没有这个网页"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    std::string body;
    EXPECT_EQ(PageServer::Answer(c.path, &body, 3), c.status);
    EXPECT_NE(body.find(c.holds), std::string::npos) << body;
    if (c.path.find(".txt") == std::string::npos) {
      EXPECT_NE(body.find("charset=\"gbk\""), std::string::npos);
    }
  }
}

TEST(PageServer, AnswersOverLoopback) {
  PageServer pages;
  ASSERT_TRUE(pages.Start());
  for (int round = 1; round <= 2; ++round) {
    plat::SOCKET s = plat::SocketCreate();
    ASSERT_TRUE(plat::SocketConnectWait(s, plat::LoopbackAddress(PortOf(pages)), 5000));
    const std::string text = Fetch(s, pages);
    plat::SocketClose(s);
    EXPECT_EQ(text.rfind("HTTP/1.1 200 OK\r\n", 0), 0u) << text;
    EXPECT_NE(text.find("第 " + std::to_string(round) + " 次刷新"), std::string::npos) << text;
  }
  EXPECT_EQ(pages.Requests().size(), 2u);
}

// A browser opens a connection ahead of need and sends nothing on it; the
// request on the next one is answered while that one is still open, not
// after the server gives up on it.
TEST(PageServer, AConnectionThatSendsNothingHoldsNoOtherBack) {
  PageServer pages;
  ASSERT_TRUE(pages.Start());
  plat::SOCKET silent = plat::SocketCreate();
  ASSERT_TRUE(plat::SocketConnectWait(silent, plat::LoopbackAddress(PortOf(pages)), 5000));
  plat::SOCKET s = plat::SocketCreate();
  ASSERT_TRUE(plat::SocketConnectWait(s, plat::LoopbackAddress(PortOf(pages)), 5000));
  const std::string text = Fetch(s, pages);
  plat::SocketClose(s);
  EXPECT_EQ(text.rfind("HTTP/1.1 200 OK\r\n", 0), 0u) << text;
  // Still open: nothing to read and no end from the server.
  char byte;
  EXPECT_EQ(plat::SocketRecv(silent, &byte, 1), plat::kSocketError);
  EXPECT_EQ(plat::GetLastSocketError(), plat::WSAEWOULDBLOCK);
  plat::SocketClose(silent);
  EXPECT_EQ(pages.Requests().size(), 1u);
}

}  // namespace
