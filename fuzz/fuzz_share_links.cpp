// Addresses and notices from outside: the QR-code notice's fields, an upload
// reply taken as the picture's address, and the share page built over it.
// Whatever is accepted must be an address the browser may be given.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "game/frame/qr_code_module.h"
#include "game/share/share_links.h"
#include "platform/system/process.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

void CheckAddress(const std::string& text) {
  const std::string accepted = AcceptWebAddress(text);
  if (accepted.empty()) return;
  Check(plat::IsOpenableUrl(accepted));
  Check(plat::IsOpenableUrl(BuildShareUrl(ShareHosts{}, accepted)));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::unique_ptr<uint8_t[]> body(size ? new uint8_t[size] : nullptr);
  if (size) std::memcpy(body.get(), data, size);
  CheckAddress(std::string(reinterpret_cast<const char*>(data), size));
  QRCodeNotice notice;
  if (ReadQRCodeNotice(body.get(), size, &notice)) {
    Check(notice.text.size() < QRCodeNotice::kTextSize);
    Check(notice.address.size() <= size - QRCodeNotice::kAddressOffset);
    CheckAddress(notice.address);
  }
  return 0;
}
