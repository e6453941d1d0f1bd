#pragma once
// The web addresses of picture sharing and of the prize exchange: the three
// hosts and the exchange page's base (settings of the game ini), the upload
// address, the share page with its texts, and the checks every address from
// outside passes (the upload's reply, the server's notice address) before the
// browser gets it.
#include <string>
#include <string_view>

#include "platform/system/process.h"

struct ShareHosts {
  std::string image_host = "img.qipingzhan.com";      // the platform's image upload service
  std::string site_host = "www.qipingzhan.com";       // the regional web site: the game's page and picture
  std::string share_host = "share.qipingzhan.com";    // the social network's share service
  std::string exchange_base = "https://act.qipingzhan.com/";  // the prize exchange pages

  static constexpr const char* kSection = "SHARE";

  // Keys ImageHost, SiteHost, ShareHost and ExchangeUrl; a missing key, or a
  // host that is not a plain host name (with an optional port), keeps its
  // default. An exchange base of a bare host gets its closing slash.
  static ShareHosts Read(const std::string& ini_path);
};

// A plain host name, optionally with ":port" (1 to 65535).
bool IsPlainHost(std::string_view host);
bool IsHttpsUrl(std::string_view url);

// "http://<image host>/img/upload?gameid=<id>&type=<type>".
std::string UploadAddress(const ShareHosts& hosts, int game_id, int type);

// An address from outside (an upload's reply, a notice): accepted only as one
// http or https URL that the browser may be given, once the line ends around
// it are trimmed; anything else gives the empty text.
std::string AcceptWebAddress(std::string_view text);

// Every byte but the unreserved ones as %XX.
std::string PercentEncode(std::string_view bytes);

// The share page for the uploaded picture (the empty text when there is
// none), with the game's texts; every query value percent-encoded as UTF-8.
std::string BuildShareUrl(const ShareHosts& hosts, std::string_view uploaded_picture);

// The share file: "<folder><short name>_<user id>.jpg".
std::string ShareFileName(std::string_view folder, std::string_view short_name, int user_id);

// How share pages reach the browser (tests replace it; an empty launcher is
// the application's opener, which tells the user when the page did not open).
void SetShareUrlLauncher(plat::ProcessLauncher launcher);
[[nodiscard]] bool OpenShareUrl(const std::string& url);
