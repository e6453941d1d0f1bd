/*
 * Checks the URL helpers on literal inputs: joining a query, taking the host out of a URL, and
 * reading and matching a host allow list. The allow-list test chains its helpers, since
 * EncodeAllowListRecord makes the file's bytes, LoadHostAllowList reads them back under the same
 * key, and the resulting list goes to IsHostOnAllowList.
 */
#include "frame/core/pages/url_helpers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/files/files.h"
#include "temp_dir.h"

namespace {

TEST(UrlHelpers, JoinUrlQuery) {
  // The separator depends on the URL: "?" when it has no query yet, "&" when it has one. An empty
  // query must not leave a dangling "?".
  EXPECT_EQ(JoinUrlQuery("http://a/b", "uid=1&sign=x"), "http://a/b?uid=1&sign=x");
  EXPECT_EQ(JoinUrlQuery("http://a/b?c=1", "uid=1"), "http://a/b?c=1&uid=1");
  EXPECT_EQ(JoinUrlQuery("http://a/b", ""), "http://a/b");
}

TEST(UrlHelpers, HostOfHttpUrlsOnly) {
  // The host comes back in lower case without user part, port, path or fragment, while an IPv6
  // address keeps its brackets. Schemes other than http and https, and text with no scheme, give
  // an empty host.
  struct Case {
    const char* url;
    const char* host;
  } cases[] = {
      {"http://Pay.Example.com/x?y", "pay.example.com"},
      {"HTTPS://pay.example.com:8443/x", "pay.example.com"},
      {"http://evil.com@pay.example.com/", "pay.example.com"},
      {"http://pay.example.com.evil.net/", "pay.example.com.evil.net"},
      {"http://pay.example.com#frag", "pay.example.com"},
      {"http://[::1]:80/", "[::1]"},
      {"http://", ""},
      {"ftp://pay.example.com/", ""},
      {"javascript:alert(1)", ""},
      {"file:///etc/passwd", ""},
      {"pay.example.com", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(UrlHost(c.url), c.host) << c.url;
}

TEST(UrlHelpers, AllowListFileAndItsMatchingRules) {
  TempDir dir;
  std::array<uint8_t, 16> key = {9, 8, 7, 6, 5, 4, 3, 2, 1, 0, 1, 2, 3, 4, 5, 6};
  std::string file =
      EncodeAllowListRecord("Example.com", key) + EncodeAllowListRecord("shop.qp.cn", key) + std::string(63, 'x');
  ASSERT_TRUE(plat::WriteWholeFile(dir.File("domain.dat"), file));
  std::vector<std::string> list = LoadHostAllowList(dir.File("domain.dat"), key);
  ASSERT_EQ(list, (std::vector<std::string>{"example.com", "shop.qp.cn"})) << "the short tail is ignored";
  EXPECT_NE(file.substr(0, 11), "Example.com") << "the records are not in the clear";
  EXPECT_TRUE(LoadHostAllowList(dir.File("none.dat"), key).empty());
  std::array<uint8_t, 16> other{};
  EXPECT_NE(LoadHostAllowList(dir.File("domain.dat"), other), list);

  // A host matches if it equals an entry, ignoring case, or ends in a dot plus the entry. So
  // "a.b.example.com" passes, "evilexample.com" fails for want of the dot, and "qp.cn" fails
  // because it is the parent of the entry "shop.qp.cn".
  struct Case {
    const char* host;
    bool allowed;
  } cases[] = {
      {"example.com", true},
      {"EXAMPLE.com", true},
      {"www.example.com", true},
      {"a.b.example.com", true},
      {"shop.qp.cn", true},
      {"x.shop.qp.cn", true},
      {"qp.cn", false},
      {"example.com.evil", false},
      {"evilexample.com", false},
      {"", false},
      {"com", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsHostOnAllowList(c.host, list), c.allowed) << c.host;
}

}  // namespace
