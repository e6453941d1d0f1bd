/*
 * Turns the raw bytes of play and pass notices into the structs the table view works with. Both
 * readers refuse a null target first, then a body shorter than the fixed part; on a refusal the
 * target keeps what it held. A play whose id list is short or whose count is out of range is still
 * taken, with the gaps at -1 and the count clamped.
 */
#include "game/view/play_notice.h"

#include <cstring>

#include "net/qrx_log.h"
#include "net/protocol/protocol_records.h"
#include "platform/text/wire_reader.h"

bool ReadPlayNotice(const void* body, size_t size, PlayNotice* out) {
  if (!out) return false;
  if (!body) size = 0;
  if (size < kPlayNoticeHeadSize) {
    QrxLog("play notice dropped: %zu bytes, %zu needed", size, kPlayNoticeHeadSize);
    return false;
  }
  plat::WireReader in(body, size);
  proto::ThrowRecordHead head;
  in.Record(head);
  out->chair = head.chair;
  out->next_chair = head.next_chair;
  out->rank = head.rank;
  out->seconds = head.seconds;
  PlayUnit& play = out->play;
  play.type = head.type;
  play.mask = head.mask;
  play.value = head.value;
  const int32_t count = head.count;
  for (int32_t& id : play.ids) id = -1;
  // The ids the body holds, never more than the unit's 64.
  const size_t held = (size - kPlayNoticeHeadSize) / 4;
  // Only whole ids count: 10 bytes after the head give 10 / 4 = 2.
  const int n = static_cast<int>(held < kPlayUnitIds ? held : kPlayUnitIds);
  for (int i = 0; i < n; ++i) play.ids[i] = in.I32();
  if (count < 0 || count > kPlayUnitIds)
    QrxLog("play notice of chair %d: card count %d held to 0..%d", out->chair, count, kPlayUnitIds);
  // Clamped apart from the ids: a count of 5 with 3 ids held stays 5, with ids[3] and ids[4] at
  // -1.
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
  proto::PassNoticeRecord pass;
  proto::ReadPrefix(body, size, &pass);
  out->chair = pass.chair;
  out->next_chair = pass.next_chair;
  out->new_trick = pass.new_trick;
  out->winner = pass.winner;
  out->seconds = pass.seconds;
  return true;
}
