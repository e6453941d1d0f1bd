#include "tools/qp-local-server/page_server.h"

#include <chrono>
#include <cstdio>
#include <cstring>

namespace {

constexpr size_t kMaxHead = 8192;
// Beyond this many at once, new connections wait in the listen queue.
constexpr size_t kMaxConnections = 16;

const char kStyle[] =
    "<style>body{margin:0;font:12px sans-serif;background:#f6efe0;color:#402810}"
    "h1{font-size:14px;margin:0;padding:4px 6px;background:#b04818;color:#fff}"
    "a{color:#1848a0}p,ol{margin:4px 8px}li{line-height:18px}"
    ".box{display:inline-block;margin:6px 8px;padding:4px 10px;background:#fff;border:1px solid #c09060}</style>";

std::string Document(const std::string& title, const std::string& body) {
  return "<!DOCTYPE html><html><head><meta charset=\"gbk\"><title>" + title + "</title>" + kStyle + "</head><body>" +
         body + "</body></html>";
}

std::string AdvertPage() {
  return Document("琪坪栈", "<h1>琪坪栈 · 九鸦翎</h1><p>本周比赛：每晚八点开赛，前十名得银子。</p>"
                            "<a class=\"box\" href=\"qpzapp://changeclothing/\">换装</a>"
                            "<a class=\"box\" href=\"qpzapp://becomemember/\">成为会员</a>");
}

std::string RankPage(const std::string& list) {
  return Document("排名", "<h1>本桌排名</h1><ol id=\"rank\">" + list +
                              "</ol><script>function 刷新排名(){var r=new XMLHttpRequest();"
                              "r.open('GET',location.pathname.replace(/\\.htm$/,'.txt')+'?t='+Date.now());"
                              "r.overrideMimeType('text/html; charset=gbk');"
                              "r.onload=function(){document.getElementById('rank').innerHTML=r.responseText;};"
                              "r.send();}</script>");
}

std::string RankList(int serial) {
  char text[512];
  std::snprintf(text, sizeof text,
                "<li>甲 %d 分</li><li>乙 %d 分</li><li>丙 %d 分</li><li>第 %d 次刷新</li>", 1200 + serial * 10,
                1100 + serial * 5, 900, serial);
  return text;
}

std::string ExchangePage(const std::string& query) {
  return Document("奖品兑换", "<h1>奖品兑换</h1><p>活动：" + query +
                                  "</p><p>用奖券兑换奖品：</p>"
                                  "<a class=\"box\" href=\"/Activity/Exchange?prize=1\">兑换 银子 1000</a>"
                                  "<a class=\"box\" href=\"qpzapp://changeclothing/\">换装</a>"
                                  "<a class=\"box\" href=\"qpzapp://becomemember/\">成为会员</a>"
                                  "<p><a class=\"box\" href=\"qpzapp://memberclose/\">关闭</a></p>");
}

// Only plain characters of a query go back into a page.
std::string PlainQuery(const std::string& query) {
  std::string out;
  for (char c : query)
    if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '=' || c == '&' || c == '_')
      out += c;
  return out.substr(0, 64);
}

}  // namespace

struct PageServer::Connection {
  std::thread thread;
  std::atomic<bool> done{false};
};

PageServer::PageServer() = default;

PageServer::~PageServer() {
  stop_ = true;
  if (thread_.joinable()) thread_.join();
  if (listener_ != plat::kInvalidSocket) plat::SocketClose(listener_);
}

bool PageServer::Start(uint16_t port) {
  listener_ = plat::SocketCreate();
  if (listener_ == plat::kInvalidSocket) return false;
  plat::SocketAddress a;
  if (!plat::SocketBind(listener_, plat::LoopbackAddress(port)) || !plat::SocketListen(listener_, 16) ||
      !plat::SocketGetName(listener_, &a))
    return false;
  port_ = a.port;
  thread_ = std::thread([this] { Run(); });
  return true;
}

std::string PageServer::Host() const { return "127.0.0.1:" + std::to_string(port_); }

std::vector<std::string> PageServer::Requests() {
  std::lock_guard<std::mutex> lock(mu_);
  return requests_;
}

int PageServer::Answer(const std::string& target, std::string* body, int rank_serial) {
  const size_t q = target.find('?');
  const std::string path = target.substr(0, q), query = q == std::string::npos ? "" : target.substr(q + 1);
  const auto ends = [&](const char* tail) {
    const size_t n = std::strlen(tail);
    return path.size() >= n && path.compare(path.size() - n, n, tail) == 0;
  };
  if (path.rfind("/advert/window/", 0) == 0 && ends("/qz.htm")) {
    *body = AdvertPage();
  } else if (path.rfind("/rank/", 0) == 0 && ends(".htm")) {
    *body = RankPage(RankList(rank_serial));
  } else if (path.rfind("/rank/", 0) == 0 && ends(".txt")) {
    *body = RankList(rank_serial);
  } else if (path == "/Activity/Index") {
    *body = ExchangePage(PlainQuery(query));
  } else if (path == "/shop" || path == "/shop/") {
    *body = Document("商城", "<h1>琪坪栈商城</h1><p>" + PlainQuery(query) + "</p><p>本地商城只供浏览，没有商品出售。</p>");
  } else if (path == "/advice.aspx") {
    *body = Document("投诉与建议", "<h1>投诉与建议</h1><p>" + PlainQuery(query) +
                                   "</p><p>本地平台不收投诉，请把问题告诉这台机器的管理员。</p>");
  } else if (path == "/Match/Award") {
    *body = Document("比赛奖励", "<h1>比赛奖励</h1><p>" + PlainQuery(query) + "</p><p>奖励已记入您的账户。</p>");
  } else if (path == "/Activity/Exchange") {
    *body = Document("奖品兑换", "<h1>奖品兑换</h1><p>兑换成功。</p><p><a class=\"box\" "
                                 "href=\"qpzapp://memberclose/\">关闭</a></p>");
  } else {
    *body = Document("404", "<p>没有这个网页。</p>");
    return 404;
  }
  return 200;
}

void PageServer::Run() {
  while (!stop_) {
    for (auto it = connections_.begin(); it != connections_.end();) {
      if ((*it)->done) {
        (*it)->thread.join();
        it = connections_.erase(it);
      } else {
        ++it;
      }
    }
    if (connections_.size() >= kMaxConnections) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      continue;
    }
    if (!plat::SocketWait(listener_, false, 50)) continue;
    plat::SOCKET c = plat::SocketAccept(listener_);
    if (c == plat::kInvalidSocket) continue;
    auto connection = std::make_unique<Connection>();
    Connection* served = connection.get();
    served->thread = std::thread([this, c, served] {
      Serve(c);
      plat::SocketClose(c);
      served->done = true;
    });
    connections_.push_back(std::move(connection));
  }
  for (auto& connection : connections_) connection->thread.join();
  connections_.clear();
}

void PageServer::Serve(plat::SOCKET c) {
  std::string head;
  for (int waits = 0; head.find("\r\n\r\n") == std::string::npos; ) {
    if (stop_ || head.size() > kMaxHead || waits > 100) return;  // a slow or endless head is dropped
    if (!plat::SocketWait(c, false, 50)) {
      ++waits;
      continue;
    }
    char buf[2048];
    const int r = plat::SocketRecv(c, buf, sizeof buf);
    if (r <= 0) return;
    head.append(buf, static_cast<size_t>(r));
  }
  const std::string line = head.substr(0, head.find("\r\n"));
  const size_t sp1 = line.find(' '), sp2 = sp1 == std::string::npos ? sp1 : line.find(' ', sp1 + 1);
  int status = 400;
  std::string body = "bad request";
  int serial = 0;
  {
    std::lock_guard<std::mutex> lock(mu_);
    requests_.push_back(line);
    if (line.find("/rank/") != std::string::npos) serial = ++rank_serial_;
  }
  if (sp2 != std::string::npos && (line.compare(0, sp1, "GET") == 0 || line.compare(0, sp1, "POST") == 0))
    status = Answer(line.substr(sp1 + 1, sp2 - sp1 - 1), &body, serial);
  std::string answer = "HTTP/1.1 " + std::to_string(status) + (status == 200 ? " OK" : " Not Found") +
                       "\r\nContent-Type: text/html; charset=gbk\r\nCache-Control: no-store\r\nContent-Length: " +
                       std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
  size_t off = 0;
  for (int waits = 0; off < answer.size() && !stop_ && waits < 100;) {
    const int r = plat::SocketSend(c, answer.data() + off, static_cast<int>(answer.size() - off));
    if (r > 0)
      off += static_cast<size_t>(r);
    else if (!plat::SocketWait(c, true, 50))
      ++waits;
  }
}
