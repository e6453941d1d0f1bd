// Sharing a picture of the game: the result box (or the whole window) saved
// as a JPEG file, uploaded to the image service, and the share page opened in
// the user's browser with the uploaded picture.
#include <algorithm>
#include <cstdlib>

#include "engine/objects/game_object.h"
#include "frame/core/app/game_frame_app.h"
#include "game/share/image_uploader.h"
#include "game/share/screen_capture.h"
#include "game/share/share_links.h"
#include "game/view/main_game_view.h"
#include "net/qrx_log.h"
#include "platform/files/files.h"
#include "platform/files/user_folders.h"

namespace {

constexpr int kShareQuality = 75;
constexpr size_t kPathSize = 260;

struct UploadTarget {
  bool secure = false;
  std::string server;
  std::string object;
  unsigned short port = 80;
};

// The parts of an http or https address; false for anything else.
bool SplitAddress(const std::string& address, UploadTarget* out) {
  size_t rest;
  if (address.rfind("http://", 0) == 0) {
    rest = 7;
  } else if (address.rfind("https://", 0) == 0) {
    rest = 8;
    out->secure = true;
    out->port = 443;
  } else {
    return false;
  }
  size_t slash = address.find('/', rest);
  std::string host = address.substr(rest, slash == std::string::npos ? std::string::npos : slash - rest);
  out->object = slash == std::string::npos ? "/" : address.substr(slash);
  size_t colon = host.find(':');
  if (colon != std::string::npos) {
    char* end = nullptr;
    long port = std::strtol(host.c_str() + colon + 1, &end, 10);
    if (!end || *end || port <= 0 || port > 65535) return false;
    out->port = static_cast<unsigned short>(port);
    host.resize(colon);
  }
  out->server = host;
  return IsPlainHost(host);
}

// A box edge as a pixel column or row; edges far outside any window stay far outside.
int EdgeToPixel(double edge) {
  constexpr double kFar = 1 << 24;
  return static_cast<int>(std::clamp(edge, -kFar, kFar));
}

ShareHosts Hosts() {
  CGameFrameApp* app = ::GetApp();
  return app ? ShareHosts::Read(app->GetGameIniPath()) : ShareHosts{};
}

}  // namespace

std::string CMainGameView::GetShareFolder() const { return plat::WritableFolder() + "tempforshare/"; }

std::string CMainGameView::GetShareFilePath() const {
  CGameFrameApp* app = ::GetApp();
  return ShareFileName(GetShareFolder(), app ? app->GetGameShortName() : "wvbn", app ? app->GetMyUserId() : 0);
}

void CMainGameView::CaptureSharePicture() {
  const std::string file = GetShareFilePath();
  if (file.size() >= kPathSize) {
    QrxLog("分享图片的路径太长");
    return;
  }
  (void)plat::CreateDirectoryTree(GetShareFolder());
  // A capture that fails must not leave the last share's picture to be sent.
  plat::RemoveFile(file);
  if (m_pResultBox)
    SaveResultBoxAsJpeg(file.c_str(), kShareQuality);
  else
    (void)SaveWindowAsJpeg(this, file.c_str(), kShareQuality);
}

int CMainGameView::SaveResultBoxAsJpeg(const char* path, int quality) {
  if (!m_pResultBox || !path) return 0;
  std::optional<CaptureBitmap> bitmap =
      CaptureBackBuffer(this, EdgeToPixel(m_pResultBox->GetLeft()), EdgeToPixel(m_pResultBox->GetTop()),
                        EdgeToPixel(m_pResultBox->GetRight()), EdgeToPixel(m_pResultBox->GetBottom()));
  return bitmap && SaveCaptureAsJpeg(*bitmap, path, quality) ? 1 : 0;
}

void CMainGameView::UploadSharePicture(int game_id, int type) {
  m_strUploadReply = AcceptWebAddress(UploadPictureFile(UploadAddress(Hosts(), game_id, type)));
}

std::string CMainGameView::UploadPictureFile(const std::string& address) {
  if (!DirectoryPathExists(GetShareFolder())) return {};
  const std::string file = GetShareFilePath();
  if (!FileExists(file.c_str())) return {};
  UploadTarget target;
  if (!SplitAddress(address, &target)) {
    QrxLog("图片上传地址无效");
    return {};
  }
  CImageUploader uploader;
  if (!uploader.SetTarget(target.server.c_str(), target.object.c_str(), target.port)) {
    QrxLog("图片上传地址太长");
    return {};
  }
  uploader.SetSecure(target.secure);
  std::string reply;
  const int status = uploader.UploadImage(&reply, file.c_str(), "filename", nullptr, nullptr, 2, 2);
  if (status != CImageUploader::kUploaded) {
    QrxLog("图片上传失败: %d", status);
    return {};
  }
  return reply;
}

int CMainGameView::DirectoryPathExists(const std::string& path) {
  std::string p = path;
  for (char& c : p)
    if (c == '\\') c = '/';
  for (size_t at; (at = p.find("//")) != std::string::npos;) p.erase(at, 1);
  // The first part (the root) is not tested; every longer prefix is.
  for (size_t at = p.find('/', p.find('/') + 1); at != std::string::npos; at = p.find('/', at + 1)) {
    if (!FileExists(p.substr(0, at).c_str())) return 0;
  }
  if (!p.empty() && p.back() != '/' && p.find('/') != std::string::npos && !FileExists(p.c_str())) return 0;
  return 1;
}

int CMainGameView::FileExists(const char* path) {
  if (!path || !*path) return 0;
  return plat::FileExists(path) || plat::DirectoryExists(path) ? 1 : 0;
}

void CMainGameView::OpenSharePage() {
  if (!OpenShareUrl(BuildShareUrl(Hosts(), m_strUploadReply))) QrxLog("分享页面无法打开");
}
