#pragma once
// One URL a page of the platform navigates to, classified: the platform's
// command schemes (old: opened signed in the page, new: opened in the browser,
// app: handed to the hall), blank pages and plain http.
#include <string>

class CGameHtmlCtrl;

class CGameUrl {
 public:
  // What the page does with a URL.
  enum class Route {
    kNavigate,  // not a command: the page navigates (after its checks)
    kOpen,      // old or new scheme: opened through the control's window
    kHandled,   // an app command, done here (or by the control's owner)
  };

  CGameUrl(CGameHtmlCtrl* owner, std::string url) : owner_(owner), url_(std::move(url)) {}
  virtual ~CGameUrl() = default;

  virtual bool IsOldSchemeUrl() const;
  virtual bool IsNewSchemeUrl() const;
  virtual bool IsBlankUrl() const;
  virtual bool IsHttpUrl() const;
  virtual bool IsAppSchemeUrl() const;
  bool IsChangeClothingUrl() const;
  bool IsBecomeMemberUrl() const;
  bool IsMemberCloseUrl() const;
  // The app commands post to the hall here.
  virtual Route Intercept();
  virtual void Open();
  // "http" and the URL from its first ':' on.
  virtual std::string ToHttpUrl() const;

  const std::string& url() const { return url_; }
  CGameHtmlCtrl* owner() const { return owner_; }

 private:
  bool IsAppCommand(const char* command) const;

  CGameHtmlCtrl* owner_;
  std::string url_;
};
