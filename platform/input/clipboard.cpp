/*
 * Hands clipboard text to the installed backend, or to a store inside the process when none is
 * installed. Text goes in as GBK and is held as UTF-8, so each call converts once.
 */
#include "platform/input/clipboard.h"

#include <atomic>
#include <mutex>

#include "platform/text/text_codec.h"

namespace plat {
namespace {

class MemoryClipboard final : public ClipboardBackend {
 public:
  bool SetText(const std::string& utf8) override {
    std::lock_guard<std::mutex> hold(lock_);
    text_ = utf8;
    return true;
  }
  std::optional<std::string> GetText() override {
    std::lock_guard<std::mutex> hold(lock_);
    return text_;
  }

 private:
  std::mutex lock_;
  std::optional<std::string> text_;
};

MemoryClipboard& Memory() {
  static MemoryClipboard clipboard;
  return clipboard;
}

std::atomic<ClipboardBackend*> g_backend{nullptr};

ClipboardBackend& Backend() {
  // One load serves both the test and the dereference, so a backend swapped by another thread in
  // between cannot turn a checked pointer into null.
  ClipboardBackend* b = g_backend.load();
  return b ? *b : Memory();
}

}  // namespace

void SetClipboardBackend(ClipboardBackend* backend) { g_backend = backend; }

bool SetClipboardText(std::string_view gbk) { return Backend().SetText(GbkToUtf8(gbk)); }

std::optional<std::string> GetClipboardText() {
  std::optional<std::string> utf8 = Backend().GetText();
  if (!utf8) return std::nullopt;
  return Utf8ToGbk(*utf8);
}

}  // namespace plat
