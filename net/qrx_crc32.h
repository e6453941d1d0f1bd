#pragma once
// The standard reflected CRC-32 (IEEE 802.3) of every packet, and a variant
// that works on a copy in its own thread and reports progress to a window.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

// Where the progress variant posts: the progress bar (the window) and its
// parent. The window layer implements it; tests record the calls.
class CrcProgressWindow {
 public:
  virtual ~CrcProgressWindow() = default;
  virtual bool IsWindow() = 0;
  virtual void Post(uint32_t msg, uintptr_t wparam, intptr_t lparam) = 0;
  virtual void PostToParent(uint32_t msg, uintptr_t wparam, intptr_t lparam) = 0;
};

class CQrxCrc32 {
 public:
  static constexpr uint32_t kMsgSetPos = 1026;     // PBM_SETPOS
  static constexpr uint32_t kMsgSetRange = 1030;   // PBM_SETRANGE32
  static constexpr uint32_t kMsgDone = 0xADB1;     // to the parent: wParam handle, lParam CRC
  static constexpr size_t kPiece = 102400;

  CQrxCrc32();

  // The running value over n more bytes (no initial or final complement).
  uint32_t Update(const void* bytes, size_t n, uint32_t value) const;
  // The CRC-32 of the bytes; null bytes or n = 0 give 0.
  uint32_t Compute(const void* bytes, size_t n) const;
  // The progress variant: copies the bytes, starts a worker on the copy and
  // returns its handle (above 0) at once; 0 when nothing was started.
  uint32_t Compute(const void* bytes, size_t n, std::shared_ptr<CrcProgressWindow> window) const;
  // The same over a file read in pieces; 0 when the file cannot be opened.
  uint32_t ComputeFile(const std::string& path, std::shared_ptr<CrcProgressWindow> window) const;

  const uint32_t* Table() const { return table_[0]; }

 private:
  uint32_t table_[16][256];
};

// One shared instance for the packet path.
const CQrxCrc32& QrxCrc32();
