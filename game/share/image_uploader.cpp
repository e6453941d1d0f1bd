/*
 * Posts one picture file as a multipart form over HTTP or HTTPS and hands back the reply.
 * SetTarget has to supply an object path starting with "/" before UploadImage will send.
 * UploadImage builds the headers, the file part's head and the closing part into members, joins
 * them around the file's bytes, and maps the outcome to a result code. The conversion helpers
 * leave their output in shared members that the next conversion overwrites.
 */
#include "game/share/image_uploader.h"

#include <cstdio>
#include <cstring>
#include <optional>
#include <utility>
#include <vector>

#include "game/share/share_links.h"
#include "platform/files/files.h"
#include "platform/sockets/http_client.h"
#include "platform/text/text_codec.h"

namespace {

// Only a to z change, so the extension test does not depend on the locale.
std::string Upper(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

// The file's own name: the service has no business with the local folders.
std::string BaseName(const std::string& path) {
  size_t slash = path.find_last_of("\\/");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A name inside the form's quotes: no quote or line end may end it early.
std::string QuotedSafe(std::string s) {
  for (char& c : s)
    if (c == '"' || c == '\r' || c == '\n') c = '_';
  return s;
}

// Empty lines are dropped, so the blank line that ends the header block does not become a header:
// "A: 1\r\nB: 2\r\n\r\n" gives two entries.
std::vector<std::string> HeaderLines(const std::string& block) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < block.size()) {
    size_t end = block.find("\r\n", start);
    if (end == std::string::npos) end = block.size();
    if (end > start) lines.push_back(block.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

}  // namespace

CImageUploader::CImageUploader() {
  const std::string host = ShareHosts{}.image_host;
  std::snprintf(server_, sizeof(server_), "%s", host.c_str());
}

CImageUploader::~CImageUploader() = default;

bool CImageUploader::SetTarget(const char* server, const char* object, unsigned short port) {
  // Both fields are emptied before the checks, so a refused target leaves none behind and
  // UploadImage answers kNoConnection. A length equal to kFieldSize is refused too, as the closing
  // zero needs a byte.
  server_[0] = '\0';
  object_[0] = '\0';
  if (!server || !object || std::strlen(server) >= kFieldSize || std::strlen(object) >= kFieldSize) return false;
  std::memcpy(server_, server, std::strlen(server) + 1);
  std::memcpy(object_, object, std::strlen(object) + 1);
  port_ = port;
  return true;
}

std::string CImageUploader::TargetUrl() const {
  std::string url = secure_ ? "https://" : "http://";
  url += server_;
  // The port is written only when it differs from the scheme's default: 443 is left out with https
  // but written as ":443" with http.
  if (port_ != (secure_ ? 443 : 80)) url += ":" + std::to_string(port_);
  url += object_;
  return url;
}

uint32_t CImageUploader::GetFileSize(const char* path) {
  if (!path) return 0;
  std::optional<uint64_t> size = plat::FileSize(path);
  // A size that cannot be read counts as 0. A size beyond 32 bits keeps only its low part, so the
  // limit has to be tested on the full value elsewhere.
  return size ? static_cast<uint32_t>(*size) : 0;
}

void CImageUploader::BuildRequestHeaders() {
  headers_ =
      "Accept: image/gif, image/x-xbitmap, image/jpeg, image/pjpeg, application/xaml+xml,*/*\r\n"
      "Accept-Language: zh-cn\r\n"
      "Content-Type: multipart/form-data; boundary=" +
      boundary_ + "\r\nCache-Control: no-cache\r\n\r\n";
}

void CImageUploader::BuildFilePartHead(const char* field_name, const char* file_path) {
  if (!field_name) return;
  const std::string path = file_path ? file_path : "";
  file_part_head_ += "--" + boundary_ + "\r\nContent-Disposition: form-data; name=\"" + QuotedSafe(field_name) +
                     "\"; filename=\"" + QuotedSafe(BaseName(path)) + "\"\r\n";
  size_t dot = path.rfind('.');
  // Without a dot the whole path is compared, so "photo" ends up as octet-stream. A dot in a
  // folder name alone gives a piece with the slash in it, which matches no picture type either.
  const std::string ext = Upper(dot == std::string::npos ? path : path.substr(dot + 1));
  if (ext == "JPG" || ext == "JPEG")
    file_part_head_ += "Content-Type: image/pjpeg\r\n\r\n";
  else if (ext == "GIF")
    file_part_head_ += "Content-Type: image/gif\r\n\r\n";
  else if (ext == "PNG")
    file_part_head_ += "Content-Type: image/x-png\r\n\r\n";
  else
    file_part_head_ += "Content-Type: application/octet-stream\r\n\r\n";
}

void CImageUploader::BuildClosingPart() {
  // The leading line break ends the file's bytes, and the two dashes after the last boundary close
  // the form.
  closing_part_ = "\r\n--" + boundary_ + "\r\nContent-Disposition: form-data; name=\"Submit\"\r\n\r\nsubmit\r\n--" +
                  boundary_ + "--";
}

void CImageUploader::AnsiToUtf8(const char* bytes, size_t n) { utf8_ = plat::GbkToUtf8(std::string_view(bytes, n)); }

void CImageUploader::Utf8ToAnsi(const char* bytes, size_t n) { ansi_ = plat::Utf8ToGbk(std::string_view(bytes, n)); }

void CImageUploader::CopyBytes(const char* bytes, size_t n) { ansi_.assign(bytes, n); }

// Returns kNoConnection without a server and kNoRequest for a bad object path or a file over the
// limit, all before anything is sent. A missing or empty file is not refused: the form goes out
// with no file bytes.
int CImageUploader::UploadImage(std::string* reply, const char* file_path, const char* field_name,
                                const char** reply_bytes, uint32_t* reply_count, int send_mode, int receive_mode) {
  if (!server_[0]) return kNoConnection;
  if (!object_[0] || object_[0] != '/') return kNoRequest;
  // The whole size, not its low word, decides whether the file may go.
  const std::optional<uint64_t> whole = file_path ? plat::FileSize(file_path) : std::nullopt;
  if (whole && *whole > kMaxFileBytes) return kNoRequest;
  const uint32_t file_size = GetFileSize(file_path);
  BuildRequestHeaders();
  BuildFilePartHead(field_name, file_path);
  BuildClosingPart();

  std::string head = file_part_head_, closing = closing_part_;
  // Only the form's text is converted; the picture's bytes are joined later, unchanged. Each
  // result is copied out at once because the second conversion reuses utf8_.
  if (send_mode == 2) {
    AnsiToUtf8(head.data(), head.size());
    head = utf8_;
    AnsiToUtf8(closing.data(), closing.size());
    closing = utf8_;
  }
  std::string body = std::move(head);
  // The cut keeps the body within the limit even if the file has grown since its size was read. If
  // reading fails, the form goes without the bytes.
  if (file_size > 0)
    if (auto bytes = plat::ReadWholeFile(file_path)) body += bytes->substr(0, kMaxFileBytes);
  body += closing;

  plat::HttpGetLimits limits;
  limits.max_bytes = kMaxReplyBytes;
  limits.connect_timeout_ms = kConnectTimeoutMs;
  limits.total_timeout_ms = kTotalTimeoutMs;
  plat::HttpGetResult result = plat::HttpPost(TargetUrl(), HeaderLines(headers_), body, limits);
  // The order sets the code: no status means the transport failed, any status but 200 is
  // kBadStatus whatever ok says, and a 200 that is not ok counts as a transport failure.
  if (result.status == 0) return kTransportFailed;
  if (result.status != 200) return kBadStatus;
  if (!result.ok) return kTransportFailed;

  // Lines are added to what the caller's string already holds, each ending in "\r\n" whatever the
  // server used: "a\nb" becomes "a\r\nb\r\n".
  if (reply) {
    size_t start = 0;
    while (start < result.body.size()) {
      size_t end = result.body.find('\n', start);
      if (end == std::string::npos) end = result.body.size();
      std::string line = result.body.substr(start, end - start);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      *reply += line + "\r\n";
      start = end + 1;
    }
  }
  // Mode 1 hands the body over as it came, mode 2 turns it from UTF-8 into GBK. With other modes
  // reply_bytes and reply_count are not written.
  if (receive_mode == 1 || receive_mode == 2) {
    if (receive_mode == 1)
      CopyBytes(result.body.data(), result.body.size());
    else
      Utf8ToAnsi(result.body.data(), result.body.size());
    // The pointer leads into ansi_, so it holds only until that member changes or the uploader is
    // destroyed; a caller that needs the bytes longer has to copy them.
    if (reply_bytes) *reply_bytes = ansi_.c_str();
    if (reply_count) *reply_count = static_cast<uint32_t>(ansi_.size());
  }
  return kUploaded;
}
