// Replay files as the board reads them: the header checks, the inflated body,
// the table and player records restored into a model, and every step record.
// The first byte chooses the variant (bit 0) and whether the rest is a whole
// file or a header and an uncompressed body that is packed first (bit 1), so
// that the records behind the zlib stream are reached too.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/resources/zlib_buffer.h"
#include "frame/core/replay/replay_file.h"
#include "frame/core/replay/replay_records.h"
#include "frame/core/app/table_state_model.h"
#include "net/qrx_log.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool quiet = [] {
    QrxLogInit("fuzz", kQrxLogLineEnd);  // no file
    return true;
  }();
  (void)quiet;
  if (size < 1) return 0;
  ReplayVariant variant = (data[0] & 1) ? ReplayVariant::kB : ReplayVariant::kA;
  std::string file(reinterpret_cast<const char*>(data + 1), size - 1);
  const ReplayLayout& l = ReplayLayoutOf(variant);
  if ((data[0] & 2) && file.size() >= l.header_size) {
    std::string body = file.substr(l.header_size);
    auto packed = CompressBuffer(body.data(), body.size());
    if (!packed) return 0;
    file.resize(l.header_size);
    file.append(reinterpret_cast<const char*>(packed->data()), packed->size());
  }
  ReplayReadResult r = ReadReplayFile(file, variant, "wvbn");
  if (r.error != ReplayError::kNone) return 0;
  const ReplayImage& img = r.image;
  if (img.step_count > img.stated_steps || img.steps_offset > img.stream.size()) __builtin_trap();
  CTableStateModel model;
  RestoreReplayRecords(img, &model);
  size_t at = img.steps_offset;
  for (uint32_t i = 0; i < img.step_count; ++i) {
    auto step = ReadReplayStep(img.stream, at);
    if (!step) __builtin_trap();  // the reader counted it as complete
    if (step->data < img.stream.data() || step->data + step->length > img.stream.data() + img.stream.size())
      __builtin_trap();
    at = step->next_offset;
  }
  if (img.snapshot_offset != kReplayNoSnapshot && !ReadReplayStep(img.stream, img.snapshot_offset))
    __builtin_trap();
  return 0;
}
