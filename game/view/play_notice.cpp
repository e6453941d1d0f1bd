#include "game/view/play_notice.h"

#include <cstring>

#include "net/qrx_log.h"
#include "platform/text/wire_reader.h"

namespace {

constexpr size_t kPlayOffset = 48;

}  // namespace

bool ReadPlayNotice(const void* body, size_t size, PlayNotice* out) {
  if (!out) return false;
  if (!body) size = 0;
  if (size < kPlayNoticeHeadSize) {
    QrxLog("play notice dropped: %zu bytes, %zu needed", size, kPlayNoticeHeadSize);
    return false;
  }
  plat::WireReader in(body, size);
  in.Skip(12);
  out->chair = in.I32();
  in.Skip(4);
  out->next_chair = in.I32();
  out->rank = in.I32();
  out->seconds = in.I32();
  in.Skip(kPlayOffset - 32);
  PlayUnit& play = out->play;
  play.type = in.U32();
  play.mask = in.U32();
  play.value = in.U32();
  const int32_t count = in.I32();
  for (int32_t& id : play.ids) id = -1;
  // The ids the body holds, never more than the unit's 64.
  const size_t held = (size - kPlayNoticeHeadSize) / 4;
  const int n = static_cast<int>(held < kPlayUnitIds ? held : kPlayUnitIds);
  for (int i = 0; i < n; ++i) play.ids[i] = in.I32();
  if (count < 0 || count > kPlayUnitIds)
    QrxLog("play notice of chair %d: card count %d held to 0..%d", out->chair, count, kPlayUnitIds);
  play.count = count < 0 ? 0 : count > kPlayUnitIds ? kPlayUnitIds : count;
  return true;
}

bool ReadPassNotice(const void* body, size_t size, PassNotice* out) {
  if (!out) return false;
  if (!body) size = 0;
  if (size < kPassNoticeSize) {
    QrxLog("pass notice dropped: %zu bytes, %zu needed", size, kPassNoticeSize);
    return false;
  }
  plat::WireReader in(body, size);
  in.Skip(8);
  out->chair = in.I32();
  in.Skip(4);
  out->next_chair = in.I32();
  out->new_trick = in.I32();
  out->winner = in.I32();
  in.Skip(4);
  out->seconds = in.I32();
  return true;
}
