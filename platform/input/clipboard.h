#pragma once
// The system clipboard as plain GBK text. The display service installs the
// backend that reaches the real one; the null backend keeps the text in the
// process, which is what tests and machines without a display get.
#include <optional>
#include <string>
#include <string_view>

namespace plat {

class ClipboardBackend {
 public:
  virtual ~ClipboardBackend() = default;
  // UTF-8 both ways.
  virtual bool SetText(const std::string& utf8) = 0;
  [[nodiscard]] virtual std::optional<std::string> GetText() = 0;
};

// Installs `backend` (nullptr: back to the process's own). Not owned.
void SetClipboardBackend(ClipboardBackend* backend);

bool SetClipboardText(std::string_view gbk);
// nullopt when the clipboard holds no text.
[[nodiscard]] std::optional<std::string> GetClipboardText();

}  // namespace plat
