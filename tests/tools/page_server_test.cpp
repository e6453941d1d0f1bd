// The server's platform pages: each page by its path, the command links of
// the exchange page, the ranking that changes with each fetch, and the pages
// answered over loopback.
#include "tools/qp-local-server/page_server.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/sockets/sockets.h"

namespace {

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
  std::string text;
  for (int round = 1; round <= 2; ++round) {
    plat::SOCKET s = plat::SocketCreate();
    const std::string host = pages.Host();
    ASSERT_TRUE(plat::SocketConnectWait(s, plat::LoopbackAddress(static_cast<uint16_t>(std::stoi(host.substr(10)))), 5000));
    const std::string request = "GET /rank/301.txt HTTP/1.1\r\nHost: " + host + "\r\n\r\n";
    ASSERT_EQ(plat::SocketSend(s, request.data(), static_cast<int>(request.size())), static_cast<int>(request.size()));
    text.clear();
    char buf[4096];
    while (plat::SocketWait(s, false, 5000)) {
      const int r = plat::SocketRecv(s, buf, sizeof buf);
      if (r <= 0) break;
      text.append(buf, static_cast<size_t>(r));
    }
    plat::SocketClose(s);
    EXPECT_EQ(text.rfind("HTTP/1.1 200 OK\r\n", 0), 0u) << text;
    EXPECT_NE(text.find("第 " + std::to_string(round) + " 次刷新"), std::string::npos) << text;
  }
  EXPECT_EQ(pages.Requests().size(), 2u);
}

}  // namespace
