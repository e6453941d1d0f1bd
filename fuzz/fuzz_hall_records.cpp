// What reaches the client from the hall outside the table data: the command
// line, a sign answer, and URL hosts checked against the allow list.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "frame/core/hall/hall_command_line.h"
#include "frame/core/hall/hall_sign_requests.h"
#include "frame/core/pages/url_helpers.h"
#include "net/qrx_log.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool quiet = [] {
    QrxLogInit("fuzz", kQrxLogLineEnd);  // no file
    return true;
  }();
  (void)quiet;
  std::string_view text(reinterpret_cast<const char*>(data), size);
  if (auto line = HallCommandLine::Parse(text, 21264)) {
    auto again = HallCommandLine::Parse(line->Format(), 21264);
    if (!again || again->Format() != line->Format()) __builtin_trap();
  }
  static CHallSignRequests requests;
  uint32_t cookie = requests.Begin(static_cast<int>(size));
  (void)requests.Answer(data, size);
  if (requests.Wait(cookie, 0).size() > 255) __builtin_trap();
  std::string host = UrlHost(text);
  IsHostOnAllowList(host, {"qp.example", "example.com"});
  return 0;
}
