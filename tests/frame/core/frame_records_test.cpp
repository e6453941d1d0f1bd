/*
 * Pins the byte layout of the fixed-size frame records. A test writes known values at fixed
 * offsets into a buffer of the record's full length, reads it through plat::WireReader into the
 * struct and compares the fields, so a field that is moved, added or resized shows up as a wrong
 * value or a wrong size. Read is the shared path for this; the last test goes round it because it
 * needs a read that fails.
 */
#include "frame/core/app/frame_records.h"

#include <gtest/gtest.h>

#include "platform/text/wire_reader.h"
#include "record_bytes.h"

namespace {

// Checks the length first, so a changed struct is reported as such and not only as odd field
// values. EXPECT_ is used because ASSERT_ works only in functions returning void.
template <class T>
T Read(const RecordBytes& bytes) {
  EXPECT_EQ(bytes.Size(), sizeof(T));
  plat::WireReader in(bytes.Data(), bytes.Size());
  T out;
  EXPECT_TRUE(in.Record(out));
  return out;
}

TEST(FrameRecords, PlayerRecordFieldsSitAtTheirOffsets) {
  RecordBytes b(320);
  // Where a word holds its own offset, as 72 at 72 or 112 at 112, a field read from the wrong
  // place tells which place it was. The negative score shows that the field is signed.
  b.Word(0, 1001).Word(4, 0x1001).Word(8, 12).Text(20, "张三").Text(52, "nick").Word(68, 1);
  b.Word(72, 72).Word(76, 9).Word(80, 5000).Word(84, 3).Text(88, "level").Word(104, -20);
  b.Word(108, 2).Word(112, 112).Word(116, 116).Word(120, 1).Word(124, 2).Word(128, 3);
  b.Word(132, 6).Word(136, 150).Word(140, 7).Word(144, 2).Word(148, 1).Word(164, 164).Word(316, 77);
  PlayerRecord p = Read<PlayerRecord>(b);
  EXPECT_EQ(p.user_id, 1001);
  EXPECT_EQ(p.flags, 0x1001u);
  EXPECT_EQ(p.status, 12);
  EXPECT_STREQ(p.name, "张三");
  EXPECT_STREQ(p.nickname, "nick");
  EXPECT_EQ(p.sex, 1);
  EXPECT_EQ(p.value72, 72);
  EXPECT_EQ(p.character_id, 9);
  EXPECT_EQ(p.silver, 5000);
  EXPECT_EQ(p.level_index, 3);
  EXPECT_STREQ(p.level_name, "level");
  EXPECT_EQ(p.score, -20);
  EXPECT_EQ(p.value108, 2);
  EXPECT_EQ(p.value112, 112);
  EXPECT_EQ(p.value116, 116);
  EXPECT_EQ(p.games_won, 1);
  EXPECT_EQ(p.games_lost, 2);
  EXPECT_EQ(p.games_drawn, 3);
  EXPECT_EQ(p.games_played, 6);
  EXPECT_EQ(p.value136, 150);
  EXPECT_EQ(p.table_no, 7);
  EXPECT_EQ(p.chair, 2);
  EXPECT_EQ(p.look_on, 1);
  EXPECT_EQ(p.value164, 164);
  // Index 316 - 168 = 148 is byte 316 of the record, the low byte of the little-endian word 77
  // written there.
  EXPECT_EQ(p.reserved168[316 - 168], 77) << "unread bytes are carried";
}

TEST(FrameRecords, WirePlayerRecordFieldsSitAtTheirOffsets) {
  RecordBytes b(136);
  // Fields shared with PlayerRecord stand elsewhere here: table_no is at 12, not 140, and silver
  // at 84, not 80.
  b.Word(0, 5).Word(4, 1).Word(8, 2).Word(12, 3).Word(16, 4).Word(20, 1).Word(24, 24).Word(28, 28);
  b.Word(32, 32).Text(36, "name").Text(68, "nick").Word(84, 84).Word(88, 88).Word(92, 92);
  b.Word(96, 96).Word(100, 100).Word(104, 104).Word(108, 108).Word(112, 112).Word(116, 116);
  WirePlayerRecord w = Read<WirePlayerRecord>(b);
  EXPECT_EQ(w.user_id, 5);
  EXPECT_EQ(w.flags, 1u);
  EXPECT_EQ(w.status, 2);
  EXPECT_EQ(w.table_no, 3);
  EXPECT_EQ(w.chair, 4);
  EXPECT_EQ(w.sex, 1);
  EXPECT_EQ(w.value24, 24);
  EXPECT_EQ(w.value28, 28);
  EXPECT_EQ(w.character_id, 32);
  EXPECT_STREQ(w.name, "name");
  EXPECT_STREQ(w.nickname, "nick");
  EXPECT_EQ(w.silver, 84);
  EXPECT_EQ(w.level_index, 88);
  EXPECT_EQ(w.score, 92);
  EXPECT_EQ(w.value96, 96);
  EXPECT_EQ(w.games_won, 100);
  EXPECT_EQ(w.games_lost, 104);
  EXPECT_EQ(w.games_drawn, 108);
  EXPECT_EQ(w.games_played, 112);
  EXPECT_EQ(w.value116, 116);
}

TEST(FrameRecords, RoomAndTableRecordFieldsSitAtTheirOffsets) {
  RecordBytes b(444);
  b.Word(0, 31).Word(12, 12).Word(16, 0x4004).Text(20, "新手房").Text(84, "ad.host");
  b.Text(148, "notice.host").Text(212, "某地").Word(288, 60).Word(292, 0x1000048);
  b.Word(296, 296).Word(304, 304).Word(308, 0x20000).Word(320, 1).Word(328, 3);
  RoomRecord r = Read<RoomRecord>(b);
  EXPECT_EQ(r.room_id, 31);
  EXPECT_EQ(r.notice_file_tag, 12);
  EXPECT_EQ(r.options, 0x4004u);
  EXPECT_STREQ(r.name, "新手房");
  EXPECT_STREQ(r.advert_host, "ad.host");
  EXPECT_STREQ(r.notice_host, "notice.host");
  EXPECT_STREQ(r.location, "某地");
  EXPECT_EQ(r.notice_period, 60);
  EXPECT_EQ(r.type_flags, 0x1000048u);
  // These names count words, not bytes: 296 / 4 = 74 and 304 / 4 = 76.
  EXPECT_EQ(r.word74, 296);
  EXPECT_EQ(r.word76, 304);
  EXPECT_EQ(r.extra_options, 0x20000u);
  EXPECT_EQ(r.level_names_follow, 1);
  EXPECT_EQ(r.room_list_count, 3);

  TableRecord t = Read<TableRecord>(RecordBytes(176).Word(0, 4).Word(8, 3).Word(12, 2));
  EXPECT_EQ(t.table_no, 4);
  EXPECT_EQ(t.seated_count, 3);
  EXPECT_EQ(t.looker_count, 2);
}

TEST(FrameRecords, ResultAndGameResultFieldsSitAtTheirOffsets) {
  RecordBytes b(288);
  b.Word(0, 9).Word(4, 4).Word(8, 8).Word(12, 12).Word(16, 16).Text(20, "name").Text(52, "nick");
  b.Word(88, 1).Word(96, 96).Word(184, 184).Word(188, 188).Word(192, 192).Word(196, 196);
  b.Word(200, 200).Word(204, 204).Word(208, 208).Word(212, 212).Word(216, 216).Word(264, 264);
  ResultRecord r = Read<ResultRecord>(b);
  EXPECT_EQ(r.user_id, 9);
  EXPECT_EQ(r.value16, 16);
  EXPECT_STREQ(r.nickname, "nick");
  EXPECT_EQ(r.result_flag, 1);
  EXPECT_EQ(r.result_value, 96);
  EXPECT_EQ(r.rank, 184);
  EXPECT_EQ(r.match_score, 188);
  EXPECT_EQ(r.match_silver, 192);
  EXPECT_EQ(r.games_won, 196);
  EXPECT_EQ(r.games_played, 208);
  EXPECT_EQ(r.value212, 212);
  EXPECT_EQ(r.value216, 216);
  EXPECT_EQ(r.value264, 264);

  RecordBytes g(432);
  // An offset is array start plus element: a to d start 32 bytes apart, so 192 + 28 is d[7], while
  // level_name entries take 16 bytes, so 288 + 16 is level_name[1].
  g.Word(8, 4).Word(96 + 4, 1).Word(128 + 8, 2).Word(160 + 12, 3).Word(192 + 28, 4);
  g.Word(256 + 4, 5).Text(288 + 16, "lv1").Word(420, 0x5);
  GameResultRecord gr = Read<GameResultRecord>(g);
  EXPECT_EQ(gr.entry_count, 4);
  EXPECT_EQ(gr.a[1], 1);
  EXPECT_EQ(gr.b[2], 2);
  EXPECT_EQ(gr.c[3], 3);
  EXPECT_EQ(gr.d[7], 4);
  EXPECT_EQ(gr.level_index[1], 5);
  EXPECT_STREQ(gr.level_name[1], "lv1");
  EXPECT_EQ(gr.chair_mask, 0x5u);
}

TEST(FrameRecords, ShortRecordsReadAsShort) {
  // One byte short of a PlayerRecord. The filler is 1, not 0, so a partly copied record would show
  // a user_id of 0x01010101 instead of 0.
  plat::WireReader in(std::string(319, '\x01'));
  PlayerRecord p;
  EXPECT_FALSE(in.Record(p));
  EXPECT_TRUE(in.Short());
  EXPECT_EQ(p.user_id, 0) << "a short read leaves zeros";
}

}  // namespace
