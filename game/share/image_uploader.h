#pragma once
// One local image file sent to the platform's image service as a
// multipart/form-data POST, and the service's reply. One uploader serves one
// upload, on the calling thread.
#include <cstdint>
#include <string>

class CImageUploader {
 public:
  static constexpr size_t kFieldSize = 100;  // server and object, with their NUL
  // A file larger than this is not sent.
  static constexpr uint64_t kMaxFileBytes = 8u << 20;
  static constexpr size_t kMaxReplyBytes = 64 * 1024;
  static constexpr uint32_t kConnectTimeoutMs = 5000;
  static constexpr uint32_t kTotalTimeoutMs = 30000;

  // What UploadImage answers.
  static constexpr int kUploaded = 100;
  static constexpr int kNoConnection = 101;
  static constexpr int kNoRequest = 102;
  static constexpr int kBadStatus = 104;
  static constexpr int kTransportFailed = 500;

  CImageUploader();
  virtual ~CImageUploader();

  // False (and no target) when either text does not fit its field.
  bool SetTarget(const char* server, const char* object, unsigned short port);
  // The request goes over https.
  void SetSecure(bool secure) { secure_ = secure; }

  // Send mode 1 sends the two text parts as they are, 2 as UTF-8; receive mode
  // 1 hands out the reply's bytes as they are, 2 converted from UTF-8. `reply`
  // gets every line of the answer followed by "\r\n"; the out pointer stays
  // valid until the next conversion or the uploader's end.
  int UploadImage(std::string* reply, const char* file_path, const char* field_name, const char** reply_bytes,
                  uint32_t* reply_count, int send_mode, int receive_mode);

  // The file's size, 0 when it does not exist.
  static uint32_t GetFileSize(const char* path);
  void BuildRequestHeaders();
  void BuildFilePartHead(const char* field_name, const char* file_path);
  void BuildClosingPart();
  // Conversions into the uploader's buffers.
  void AnsiToUtf8(const char* bytes, size_t n);
  void Utf8ToAnsi(const char* bytes, size_t n);
  void CopyBytes(const char* bytes, size_t n);

  const std::string& boundary() const { return boundary_; }
  const std::string& headers() const { return headers_; }
  const std::string& file_part_head() const { return file_part_head_; }
  const std::string& closing_part() const { return closing_part_; }
  const char* server() const { return server_; }
  const char* object() const { return object_; }
  unsigned short port() const { return port_; }
  // The URL the request goes to.
  std::string TargetUrl() const;

 private:
  std::string boundary_ = "------Boundray&Defined&by&QPZ------";
  std::string headers_;
  std::string file_part_head_;
  std::string closing_part_;
  unsigned short port_ = 80;
  char object_[kFieldSize] = "/img/upload?gameid=0&type=1";
  char server_[kFieldSize] = {};
  bool secure_ = false;
  std::string utf8_;
  std::string ansi_;
};
