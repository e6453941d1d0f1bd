/*
 * Works on URLs as text and checks hosts against an encrypted allow list. NavigationHost or
 * UrlHost yields a lower-cased host, LoadHostAllowList yields the names, also lower-cased, and
 * IsHostOnAllowList compares the two exactly. An empty host means none could be read, and it is
 * never on the list.
 */
#include "frame/core/pages/url_helpers.h"

#include <algorithm>
#include <cstring>

#include "net/qrx_aes.h"
#include "platform/files/files.h"

namespace {

std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

}  // namespace

std::string JoinUrlQuery(std::string_view url, std::string_view query) {
  std::string out(url);
  if (query.empty()) return out;
  out += url.find('?') == std::string_view::npos ? '?' : '&';
  out += query;
  return out;
}

std::string UrlHost(std::string_view url) {
  std::string lower = Lower(url.substr(0, 8));
  size_t start;
  if (lower.rfind("http://", 0) == 0)
    start = 7;
  else if (lower.rfind("https://", 0) == 0)
    start = 8;
  else
    return {};
  std::string_view rest = url.substr(start);
  rest = rest.substr(0, rest.find_first_of("/?#\\"));
  if (size_t at = rest.rfind('@'); at != std::string_view::npos) rest = rest.substr(at + 1);
  // A bracketed IPv6 address holds colons itself, so it is kept up to its ']' and not cut at the
  // first ':'; without a ']' there is no host.
  if (!rest.empty() && rest.front() == '[') {
    size_t close = rest.find(']');
    return close == std::string_view::npos ? std::string() : Lower(rest.substr(0, close + 1));
  }
  rest = rest.substr(0, rest.find(':'));
  return Lower(rest);
}

std::vector<std::string> LoadHostAllowList(std::string_view path, const std::array<uint8_t, 16>& key) {
  std::vector<std::string> hosts;
  auto bytes = plat::ReadWholeFile(path);
  if (!bytes) return hosts;
  CQrxAes aes;
  if (!aes.SetKey(key.data(), 128)) return hosts;
  for (size_t at = 0; at + kAllowListRecordSize <= bytes->size(); at += kAllowListRecordSize) {
    // The extra byte stays 0 and ends the string even when a decrypted record holds no NUL.
    uint8_t record[kAllowListRecordSize + 1] = {};
    aes.DecryptBlocks(reinterpret_cast<const uint8_t*>(bytes->data() + at), record,
                      kAllowListRecordSize / CQrxAes::kBlock);
    hosts.push_back(Lower(reinterpret_cast<const char*>(record)));
  }
  return hosts;
}

std::string EncodeAllowListRecord(std::string_view host, const std::array<uint8_t, 16>& key) {
  uint8_t record[kAllowListRecordSize] = {};
  // A longer name is cut to 63 bytes, which leaves a closing NUL in the record.
  std::memcpy(record, host.data(), std::min(host.size(), kAllowListRecordSize - 1));
  CQrxAes aes;
  aes.SetKey(key.data(), 128);
  aes.EncryptBlocks(record, record, kAllowListRecordSize / CQrxAes::kBlock);
  return std::string(reinterpret_cast<const char*>(record), sizeof(record));
}

bool IsHostOnAllowList(std::string_view host, const std::vector<std::string>& list) {
  if (host.empty()) return false;
  std::string h = Lower(host);
  auto listed = [&list](std::string_view s) {
    return !s.empty() && std::find(list.begin(), list.end(), s) != list.end();
  };
  // "a.b.example.com" is tried whole, then as "b.example.com", then as "example.com".
  if (listed(h)) return true;
  size_t first = h.find('.');
  if (first == std::string::npos) return false;
  if (listed(std::string_view(h).substr(first + 1))) return true;
  size_t last = h.rfind('.');
  // With the only dot in front, last - 1 would wrap round and the search would find the same dot
  // again.
  size_t second_last = last == 0 ? std::string::npos : h.rfind('.', last - 1);
  return second_last != std::string::npos && listed(std::string_view(h).substr(second_last + 1));
}

std::string NavigationHost(std::string_view url) {
  std::string lower = Lower(url.substr(0, 8));
  if (lower.rfind("http://", 0) == 0 || lower.rfind("https://", 0) == 0) return UrlHost(url);
  // A ':' before any '/' starts a scheme, unless digits follow it (a host and its port).
  size_t colon = url.find(':');
  // "localhost:8080/x" has a digit after the colon and counts as a host with a port; "about:blank"
  // has none and gives an empty host.
  if (colon != std::string_view::npos && colon < url.find_first_of("/?#\\")) {
    bool port = colon + 1 < url.size() && url[colon + 1] >= '0' && url[colon + 1] <= '9';
    if (!port) return {};
  }
  return UrlHost("http://" + std::string(url));
}
