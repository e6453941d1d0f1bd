/*
 * Builds and checks the addresses used for sharing pictures. Hosts come from the ini over built-in
 * defaults, and the address builders join them with fixed paths and percent-encoded texts. Text
 * received from outside goes through AcceptWebAddress, whose result can serve as the picture for
 * BuildShareUrl; OpenShareUrl then hands a finished page address to the launcher or the
 * application. The launcher is the one piece of state shared between calls.
 */
#include "game/share/share_links.h"

#include <strings.h>

#include <cstdint>
#include <cstdio>

#include "frame/core/app/game_frame_app.h"
#include "platform/files/ini_file.h"
#include "platform/text/text_codec.h"

namespace {

plat::ProcessLauncher g_launcher;

constexpr const char* kShareDesc = "本地最新最好玩最精彩的游戏在这里，大家还等什么？快来一起玩吧！";
constexpr const char* kShareSummary =
    "岫棠九鸦翎是盛行于澄湘省岫棠市的一种扑克玩法。九鸦翎一共使用2副扑克牌108张，四人游戏，面对面的两家互为朋友...";
constexpr const char* kShareTitle = "我在岫棠琪坪栈玩九鸦翎，快来跟我一起玩吧！";

std::string ReadHost(const std::string& ini, const char* key, const std::string& def) {
  std::string value = plat::GetProfileText(ShareHosts::kSection, key, "", ini);
  return IsPlainHost(value) ? value : def;
}

// The share texts are GBK in the program; the page takes UTF-8.
std::string QueryValue(std::string_view gbk) { return PercentEncode(plat::GbkToUtf8(gbk)); }

}  // namespace

// The length limit covers the port as well. Only letters, digits, dots and hyphens pass in the
// name, so a slash, an @ or a question mark cannot turn a configured host into a different
// address.
bool IsPlainHost(std::string_view host) {
  if (host.empty() || host.size() > 253) return false;
  size_t colon = host.find(':');
  std::string_view name = host.substr(0, colon);
  if (name.empty() || name.front() == '.' || name.front() == '-') return false;
  for (char c : name)
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-'))
      return false;
  if (colon == std::string_view::npos) return true;
  // A second colon ends up in this part and fails the digit test. Five digits reach at most 99999,
  // which fits the number; 70000 is then refused by the range check.
  std::string_view port = host.substr(colon + 1);
  if (port.empty() || port.size() > 5) return false;
  uint32_t number = 0;
  for (char c : port) {
    if (c < '0' || c > '9') return false;
    number = number * 10 + uint32_t(c - '0');
  }
  return number >= 1 && number <= 65535;
}

bool IsHttpsUrl(std::string_view url) {
  // The size test comes first because a string_view need not end in NUL, and it also demands at
  // least one character after the scheme.
  return url.size() > 8 && strncasecmp(url.data(), "https://", 8) == 0 && plat::IsOpenableUrl(url);
}

ShareHosts ShareHosts::Read(const std::string& ini_path) {
  ShareHosts hosts;
  hosts.image_host = ReadHost(ini_path, "ImageHost", hosts.image_host);
  hosts.site_host = ReadHost(ini_path, "SiteHost", hosts.site_host);
  hosts.share_host = ReadHost(ini_path, "ShareHost", hosts.share_host);
  // Unlike the hosts, this setting is a full URL with its scheme, so it is checked as one; a
  // refused value leaves the default base.
  std::string base = plat::GetProfileText(kSection, "ExchangeUrl", "", ini_path);
  if (plat::IsOpenableUrl(base)) {
    // The page's path follows the base: a bare host gets its slash, or the
    // path would run into the host name.
    if (base.find('/', base.find("://") + 3) == std::string::npos) base += '/';
    hosts.exchange_base = base;
  }
  return hosts;
}

std::string UploadAddress(const ShareHosts& hosts, int game_id, int type) {
  // Two ints of 11 characters each make the longest text 47 characters plus NUL, so 64 bytes
  // always hold it.
  char object[64];
  std::snprintf(object, sizeof(object), "/img/upload?gameid=%d&type=%d", game_id, type);
  return "http://" + hosts.image_host + object;
}

std::string AcceptWebAddress(std::string_view text) {
  size_t begin = 0, end = text.size();
  while (begin < end && (text[begin] == '\r' || text[begin] == '\n')) ++begin;
  while (end > begin && (text[end - 1] == '\r' || text[end - 1] == '\n')) --end;
  std::string_view url = text.substr(begin, end - begin);
  // A second line, a space or any other control byte makes it no URL.
  if (!plat::IsOpenableUrl(url)) return {};
  return std::string(url);
}

std::string PercentEncode(std::string_view bytes) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(bytes.size() * 3);
  for (char ch : bytes) {
    // Without the cast a byte above 127 could be negative, and the shift below would index outside
    // the hex table. Byte 0xE5 becomes "%E5".
    auto c = static_cast<unsigned char>(ch);
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
        c == '.' || c == '~') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

std::string BuildShareUrl(const ShareHosts& hosts, std::string_view uploaded_picture) {
  const std::string page = "http://" + hosts.site_host + "/game/wvbn.html";
  const std::string picture = "http://" + hosts.site_host + "/game/pic/wvbn_108.png";
  // The uploaded picture goes first and the stock one stays as the second entry. The separator is
  // encoded along with the list, as %7C.
  std::string pics = uploaded_picture.empty() ? picture : std::string(uploaded_picture) + "|" + picture;
  return "http://" + hosts.share_host + "/cgi-bin/snsshare/cgi_snsshare_onekey?url=" + PercentEncode(page) +
         "&showcount=1&desc=" + QueryValue(kShareDesc) + "&summary=" + QueryValue(kShareSummary) +
         "&title=" + QueryValue(kShareTitle) + "&site=" + PercentEncode(page) + "&pics=" + PercentEncode(pics);
}

std::string ShareFileName(std::string_view folder, std::string_view short_name, int user_id) {
  // The folder must bring its own closing separator: "pics/", "abc" and 42 give "pics/abc_42.jpg".
  return std::string(folder) + std::string(short_name) + "_" + std::to_string(user_id) + ".jpg";
}

void SetShareUrlLauncher(plat::ProcessLauncher launcher) { g_launcher = std::move(launcher); }

bool OpenShareUrl(const std::string& url) {
  if (g_launcher) return plat::OpenUrl(url, g_launcher);
  CGameFrameApp* app = GetApp();
  if (!app) return plat::OpenUrl(url);
  // The application's opener watches the browser start and tells the user,
  // with the address and why, when the page did not open.
  if (!plat::IsOpenableUrl(url)) return false;
  // True from here on means that the address was handed over, not that the page opened.
  app->OpenUrlInBrowser(url, 0);
  return true;
}
