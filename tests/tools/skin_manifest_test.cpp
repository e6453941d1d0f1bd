// Every name the client looks up, walked through the engine's resource and
// paint modules over the packs the builder wrote: the name resolves, and the
// picture has the frames, size, delays, alpha and slices its use needs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/core/util/name_hash.h"
#include "engine/core/resources/resource_pack.h"
#include "platform/files/files.h"
#include "platform/images/image_decoder.h"
#include "tests/tools/skin_test_env.h"
#include "tools/qp-local-store/store_characters.h"

namespace {

// Pictures with a fixed number of frames (1 unless said).
const std::vector<std::pair<const char*, int>> kImages = {
    // frame
    {"Frame_Top", 1},
    {"Frame_Bottom", 1},
    {"Frame_Left", 1},
    {"Frame_Right", 1},
    {"FramePatternLeft", 1},
    {"FramePatternMiddle", 1},
    {"FramePatternRight", 1},
    {"GameIcon", 1},
    {"TablePatten", 1},
    {"TableHalo", 1},
    {"TableCornerLT", 1},
    {"TableCornerRT", 1},
    {"TableCornerLB", 1},
    {"TableCornerRB", 1},
    {"左右分隔条_bg", 1},
    {"箭头右", 2},
    {"箭头左", 2},
    {"bit_SystemBar", 3},
    {"SystemOperateBar", 1},
    {"SystemMatchListBar", 1},
    {"bitDivision", 1},
    {"MatchListBlock", 5},
    {"SystemUserListBar", 1},
    {"SystemDivide", 1},
    {"UserListBlock", 3},
    {"bit_LookOn", 1},
    {"滚动角", 1},
    {"bitHistoryTitle", 1},
    {"jf_line", 1},
    {"SystemInputBar", 1},
    {"InputBoxBkg", 1},
    {"快速设银图标", 1},
    {"保险箱图标", 1},
    {"系统信息框模板", 2},
    {"系统通知框模板", 2},
    {"系统通知框_头像背景", 1},
    {"保险箱广告", 1},
    {"保险箱框线", 1},
    {"bit_systemboard", 1},
    {"bit_SureQuit", 1},
    {"bit_playerdetail", 1},
    {"MatchResultDlg", 1},
    {"char_第", 1},
    {"char_名", 1},
    {"Rep_bitBoard", 1},
    {"Rep_Rrogressbar", 2},
    {"Rep_ProgressKnob", 1},
    {"ScrollBar_VertBack", 1},
    {"ScrollBar_VertBtn", 3},
    {"ScrollBar_VertPattern", 1},
    {"ScrollBar_HorzBack", 1},
    {"ScrollBar_HorzBtn", 3},
    {"ScrollBar_HorzPattern", 1},
    {"word_waitmatchstart", 18},
    {"word_washturn", 6},
    {"word_resttable", 11},
    // table
    {"logo", 1},
    {"bit_BkgPattern", 1},
    {"分", 1},
    {"digitPlus", 1},
    {"str_分", 1},
    {"str_基础分", 1},
    {"str_翻牌", 1},
    {"word_zhang", 1},
    {"ScoreUnite", 1},
    {"ScoreUniteMatch", 1},
    {"slogan", 1},
    {"PlayerBoardSmall", 4},
    {"Player_MatchScore", 2},
    {"不出", 1},
    {"名次", 4},
    {"游戏信息框", 1},
    {"比赛信息框", 1},
    {"结算框", 1},
    {"结果框名次", 4},
    {"下局基础银", 1},
    {"下局基础分", 1},
    {"result_tong", 1},
    {"图标_胜败", 2},
    {"bit_gamesetboard", 1},
    {"select_top", 1},
    {"select_mid", 1},
    {"select_bottom", 1},
    {"语音框_1", 1},
    {"语音框_2", 1},
    {"语音框_3", 1},
    {"手机二维码_右上角", 1},
    {"牌角", 54},
    // chat, guide
    {"SystemChatBox1", 1},
    {"SystemChatBox2", 1},
    {"bit_gameGuideboard", 1},
    {"bit_word_0", 1},
    {"bit_word_1", 1},
    {"bit_word_2", 1},
    {"bit_word_3", 1},
    {"bit_word_4", 1},
    {"bit_word_5", 1},
    {"bit_check", 1},
};

// Pictures whose frame count only has a floor.
const std::vector<std::pair<const char*, int>> kAtLeast = {
    {"bit_Duan", 2}, {"chat", 5}, {"animation_AutoPlay", 1}, {"animation_Offline", 1}, {"animation_Ready", 1},
};

const std::vector<const char*> kButtons = {
    "btnFrameClose",
    "btnFrameFit",
    "btnFrameMax",
    "btnFrameMin",
    "btnSet2",
    "btnHelp2",
    "btnShop2",
    "btnAdvertTab",
    "btnScoreTab",
    "btnDepositTab",
    "btnQuickChat",
    "btnSendChat",
    "btnFace",
    "qp清屏按钮",
    "qp截屏按钮",
    "qp投诉按钮",
    "qp保险箱按钮",
    "系统信息框_确定",
    "系统信息框_取消",
    "系统信息框_关闭",
    "同意",
    "拒绝",
    "查看成绩",
    "退出",
    "系统通知框_按钮",
    "保险箱按钮",
    "btn_gameset_ok",
    "btn_gameset_cancel",
    "btn_redcrossEx",
    "btn_buycharacter",
    "btn_signup",
    "btn_giveup",
    "btn_Award",
    "btn_ExChange",
    "Rep_btnPlay",
    "Rep_btnStop",
    "Rep_btnReset",
    "Rep_btnPreStep",
    "Rep_btnNextStep",
    "Rep_btnOpenFile",
    "ScrollBar_VertUpBtn",
    "ScrollBar_VertDownBtn",
    "ScrollBar_HorzLeftBtn",
    "ScrollBar_HorzRightBtn",
    "btn_StartGame",
    "btnThrow",
    "btnPass",
    "btnRemaind",
    "btn_ExchAct",
    "btn_Sort1",
    "btn_Sort2",
    "btn_Sort3",
    "btn_5TK",
    "btn_SortBomb",
    "btn_SortBig",
    "btn_SortSmall",
    "btn_SortType",
    "btn_AutoPlay",
    "btn_CancelAutoPlay",
    "btn_CheckResult",
    "btn_AskCardView",
    "理牌",
    "恢复",
    "语音",
    "btn_KanFen",
    "结果框关闭按钮",
    "结果框确定",
    "分享按钮",
    "bt_35",
    "bt_44",
    "bt_x",
    "X",
    "手机二维码_按钮",
    "手机二维码_关闭",
    "手机二维码_前去官网",
    "qzf向前翻页",
    "qzf向后翻页",
    "btn_next",
    "btn_know",
    "btn_close",
};

const std::vector<const char*> kCheckBoxes = {"复选框", "btn_check"};

// Digit strips: frames 0-9 at least (and exactly this many).
const std::vector<std::pair<const char*, int>> kDigits = {
    {"digitUserRank", 10},   {"digitUserRest", 10},   {"digit_waitmatchstart", 10}, {"digit_MatchRank", 10},
    {"digiti_Clock", 10},    {"digit_Pen", 12},       {"digit_Pen2", 10},           {"分数", 10},
    {"digitScore", 10},      {"digit_basescore", 10}, {"digit_restcard", 10},       {"ScoreDigit", 10},
    {"ScoreDigitMatch", 10}, {"digit_ticket", 10},
};

// Everything that plays by frame delays, once or looped.
const std::vector<const char*> kAnimations = {
    "animation_WaitArrangeTable",
    "animation_WaitCaclRank",
    "animation_WaitFinal",
    "animation_NoSignUp",
    "bit_Washout",
    "bit_MatchEnd",
    "bit_MatchLate",
    "bit_SystemCancel",
    "bit_SelfCancel",
    "bit_WaitSignUpCheck",
    "bit_SystemRejected",
    "bit_MatchStarted",
    "animation_MatchBegin",
    "animation_MatchEnd",
    "animation_autoplaying",
    "waitsolo",
    "过牌提示",
    "中炸",
    "大炸",
    "aniGetTickets01",
    "aniGetTickets02",
    "aniGetTickets03",
    "qp系统通知",
    "qp青珀",
    "bit_movie_0",
    "bit_movie_1",
    "bit_movie_2",
};

const std::vector<const char*> kSounds = {
    "SndTouchButton", "SndHitButton", "SndSelectBlock",  "SndHi",       "SndAhoo",      "SndFa",     "Snd_msg",
    "snd_msg",        "snd_dang",     "Snd_GameStart",   "Snd_GameWin", "Snd_clap",     "Snd_Start", "Snd_DealCard",
    "Snd_HitCard",    "snd_sort",     "snd_ArrageTable", "Snd_Throw",   "Snd_Cai",      "Snd_Bomb4", "Snd_Bomb5",
    "Snd_Bomb6",      "Snd_Bomb78",   "Snd_4King",       "Snd_Pass",    "Snd_WinScore",
};

const char* const kFaceNames[] = {
    "嗯哈", "白眼", "坏笑", "抽烟", "呲牙", "大哭", "调皮", "发怒", "飞吻", "流汗", "惊吓", "囧囧", "耍酷",
    "犯困", "鼻血", "拍砖", "爱钱", "好色", "好衰", "呕吐", "微笑", "委屈", "疑问", "头晕", "再见", "安静",
    "鄙视", "害羞", "魂魄", "加油", "抠鼻", "佩服", "睡觉", "捂耳", "邪恶", "不行", "好的", "爱心", "安慰",
    "抱歉", "闭嘴", "便便", "财神", "打牌", "大兵", "呆住", "电话", "凋谢", "恭喜", "鼓掌", "胡牌", "饥饿",
    "惊愕", "礼物", "没钱", "玫瑰", "敲打", "庆祝", "弱小", "生病", "生气", "胜利", "时间", "太阳", "偷笑",
    "投降", "握手", "无聊", "无奈", "羡慕", "心碎", "摇头", "有钱", "月亮", "炸弹", "咒骂", "猪头"};

// The 64 voice keys of the skin's resource list, each spoken in a woman's and a
// man's voice: written out, not built the way the builder builds them.
const char* const kVoiceKeys[] = {
    // a single card, "2" to the big joker
    "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12", "13", "14", "15", "16",
    // a pair of them
    "对_2", "对_3", "对_4", "对_5", "对_6", "对_7", "对_8", "对_9", "对_10", "对_11", "对_12", "对_13", "对_14",
    "对_15", "对_16",
    // the other plays, passes and the first two out
    "单龙", "双龙", "炸0", "炸1", "510k", "王炸", "正510k_1", "正510k_2", "正510k_3", "正510k_4", "正510k", "过0",
    "过1", "过2", "大皇", "二皇",
    // the voice-line menu and the quick-chat phrases
    "单", "对", "你管", "我管", "上分", "霸道！", "牌打的细碎，滋滋臭", "这小牌儿，呱呱滴啊",
    "快点，出个牌磨磨唧唧的", "小样，这下就给你整趴下", "跟你一伙儿，咱俩儿稳赢啊", "你们蹦跶的还挺欢",
    "你这牌打的也太烂了啊", "这牌打的太熊了", "完了，打错了！", "等困了，睡着了", "不要走，决战到天亮",
    "真不好意思，我要离开一下"};
static_assert(std::size(kVoiceKeys) == 64);

const char* const kCardSizes[] = {"50x68", "71x96", "82x110", "98x132", "118x160"};

class SkinManifest : public SkinTest {
 protected:
  // The image of `name` with `frames` frames (-n: at least n), checked for
  // what every picture of the skin must be.
  ImageDesc Expect(const std::string& name, int frames) {
    ImageDesc d = viewer_->Image(name);
    EXPECT_NE(d.image, nullptr) << name << " does not resolve";
    if (!d.image) return d;
    if (frames > 0) {
      EXPECT_EQ(d.image->frame_count, frames) << name;
    } else {
      EXPECT_GE(d.image->frame_count, -frames) << name;
    }
    EXPECT_TRUE(d.image->flags & IMAGE_ALPHA) << name << " has no alpha";
    if (d.image->frame_count > 1) {
      EXPECT_TRUE(d.image->flags & IMAGE_TRANSPARENT) << name;
    }
    EXPECT_EQ(d.width, d.image->width) << name;
    EXPECT_EQ(d.height, d.image->height) << name;
    EXPECT_GT(d.width, 0) << name;
    EXPECT_GT(d.height, 0) << name;
    // No visible pixel may carry the canvases' transparent key.
    const uint32_t* p = reinterpret_cast<const uint32_t*>(d.image->pixels);
    size_t keyed = 0;
    for (size_t i = 0; i < size_t(d.image->width) * d.image->height * d.image->frame_count; ++i)
      keyed += (p[i] >> 24) != 0 && (p[i] & 0xFFFFFF) == 0xFF00FF;
    EXPECT_EQ(keyed, 0u) << name;
    return d;
  }
  uint32_t At(const ImageDesc& d, int frame, int x, int y) {
    return reinterpret_cast<const uint32_t*>(
        d.image->pixels)[(size_t(frame) * d.image->height + y) * d.image->width + x];
  }
  bool FramesDiffer(const ImageDesc& d, int a, int b) {
    for (int y = 0; y < d.image->height; ++y)
      for (int x = 0; x < d.image->width; ++x)
        if (At(d, a, x, y) != At(d, b, x, y)) return true;
    return false;
  }
  bool HasSound(const std::string& title, std::string* magic = nullptr) {
    const uint8_t* bytes = viewer_->Resources().GetBytes(MakeNameHashKey(title + ".sound"));
    ResourceRecord* r = viewer_->Resources().GetRecord(MakeNameHashKey(title + ".sound"));
    if (!bytes || !r || r->size < 12) return false;
    if (magic) *magic = std::string(reinterpret_cast<const char*>(bytes), 4);
    return true;
  }
};

TEST_F(SkinManifest, AllPacksLoadInTheClientsOrder) {
  EXPECT_EQ(packs_loaded_, 8);
  for (const std::string& pack : skin::PackLoadOrder())
    EXPECT_TRUE(plat::FileExists(plat::JoinPath(plat::JoinPath(SkinFolder(), "skins"), pack))) << pack;
}

TEST_F(SkinManifest, PicturesHaveTheirFrames) {
  for (auto [name, frames] : kImages) Expect(name, frames);
  for (auto [name, frames] : kAtLeast) Expect(name, -frames);
}

TEST_F(SkinManifest, ButtonsHaveFourDistinctStatesAndCheckBoxesTwo) {
  for (const char* name : kButtons) {
    ImageDesc d = Expect(name, 4);
    if (!d.image || d.image->frame_count != 4) continue;
    EXPECT_TRUE(FramesDiffer(d, 0, 1)) << name << ": hover looks like normal";
    EXPECT_TRUE(FramesDiffer(d, 0, 2)) << name << ": pressed looks like normal";
    EXPECT_TRUE(FramesDiffer(d, 0, 3)) << name << ": disabled looks like normal";
    // Table buttons take clicks only where alpha is not 0: the corner must be clear.
    EXPECT_EQ(At(d, 0, 0, 0) >> 24, 0u) << name;
    EXPECT_EQ(At(d, 0, d.width / 2, d.height / 2) >> 24, 255u) << name;
  }
  for (const char* name : kCheckBoxes) {
    ImageDesc d = Expect(name, 2);
    if (d.image && d.image->frame_count == 2) {
      EXPECT_TRUE(FramesDiffer(d, 0, 1)) << name;
    }
  }
}

TEST_F(SkinManifest, DigitStripsAndTheGlyphsBesideThem) {
  for (auto [name, frames] : kDigits) {
    ImageDesc d = Expect(name, frames);
    if (!d.image) continue;
    for (int a = 0; a < d.image->frame_count; ++a)
      for (int b = a + 1; b < d.image->frame_count; ++b) EXPECT_TRUE(FramesDiffer(d, a, b)) << name << " " << a << b;
  }
  // A double-byte glyph beside a fixed-cell number is two digits wide.
  const std::pair<const char*, const char*> pairs[] = {{"word_zhang", "digit_restcard"},
                                                       {"ScoreUnite", "ScoreDigit"},
                                                       {"ScoreUniteMatch", "ScoreDigitMatch"},
                                                       {"char_第", "digit_MatchRank"},
                                                       {"char_名", "digit_MatchRank"}};
  for (auto [glyph, digits] : pairs) {
    ImageDesc g = viewer_->Image(glyph), d = viewer_->Image(digits);
    ASSERT_TRUE(g.image && d.image) << glyph;
    EXPECT_EQ(g.width, 2 * d.width) << glyph;
    EXPECT_EQ(g.height, d.height) << glyph;
  }
  // Glyph strings: frame n is the n-th character, so no two frames alike
  // except the repeated "时" (frames 4 and 7).
  for (auto [name, frames] : {std::pair{"word_waitmatchstart", 18}, {"word_washturn", 6}, {"word_resttable", 11}}) {
    ImageDesc d = viewer_->Image(name);
    ASSERT_TRUE(d.image) << name;
    for (int a = 0; a < frames; ++a)
      for (int b = a + 1; b < frames; ++b)
        if (!(std::string(name) == "word_waitmatchstart" && a == 4 && b == 7)) {
          EXPECT_TRUE(FramesDiffer(d, a, b)) << name << " " << a << " " << b;
        }
  }
}

TEST_F(SkinManifest, AnimationsEndByThemselves) {
  std::vector<std::string> names(kAnimations.begin(), kAnimations.end());
  for (const char* face : kFaceNames) names.push_back(std::string("qzf") + face);
  for (const std::string& name : names) {
    ImageDesc d = Expect(name, -2);
    if (!d.image) continue;
    ASSERT_TRUE(d.image->flags & IMAGE_DELAYS) << name;
    ASSERT_NE(d.image->delays, nullptr) << name;
    for (int f = 0; f < d.image->frame_count; ++f) EXPECT_GT(d.image->delays[f], 0u) << name << " frame " << f;
    EXPECT_TRUE(FramesDiffer(d, 0, 1)) << name << " does not move";
  }
}

TEST_F(SkinManifest, CardsHaveTheSizeInTheirNames) {
  for (const char* size : kCardSizes) {
    int w = 0, h = 0;
    ASSERT_EQ(std::sscanf(size, "%dx%d", &w, &h), 2);
    ImageDesc faces = Expect(std::string("牌正面") + size, 54);
    ImageDesc back = Expect(std::string("牌背面") + size, 1);
    if (!faces.image || !back.image) continue;
    EXPECT_EQ(faces.width, w);
    EXPECT_EQ(faces.height, h);
    EXPECT_EQ(back.width, w);
    EXPECT_EQ(back.height, h);
    for (int a = 0; a < 54; ++a)
      for (int b = a + 1; b < 54; ++b) EXPECT_TRUE(FramesDiffer(faces, a, b)) << size << " " << a << " " << b;
  }
}

TEST_F(SkinManifest, FacesComeInBothSizes) {
  for (const char* face : kFaceNames) {
    ImageDesc big = Expect(std::string("qzf") + face, -2);
    ImageDesc small = Expect(std::string("qzfs") + face, 1);
    ASSERT_TRUE(big.image && small.image) << face;
    EXPECT_EQ(big.width, 48) << face;
    EXPECT_EQ(big.height, 48) << face;
    EXPECT_EQ(small.width, 32) << face;
    EXPECT_EQ(small.height, 32) << face;
  }
}

TEST_F(SkinManifest, StretchedPartsCarryTheirCaps) {
  for (const char* name : {"ScrollBar_VertBack", "ScrollBar_VertBtn", "ScrollBar_HorzBack", "ScrollBar_HorzBtn"}) {
    ImageDesc d = viewer_->Image(name);
    ASSERT_TRUE(d.image) << name;
    ASSERT_TRUE(d.image->flags & IMAGE_SLICES) << name;
    EXPECT_EQ(d.image->slice_x, d.image->slice_y) << name;
    const bool vertical = std::string(name).find("Vert") != std::string::npos;
    const int length = vertical ? d.height : d.width;
    const int cap = d.image->slice_y + (length + 1) / 2;
    EXPECT_GT(cap, 0) << name;
    EXPECT_LT(2 * cap, length) << name << ": nothing left to stretch";
  }
  // The horizontal track's height is the frame's horizontal-bar metric.
  EXPECT_GT(viewer_->Image("ScrollBar_HorzBack").height, 0);
}

TEST_F(SkinManifest, BoxTemplatesHaveABorderAroundAClearHole) {
  for (const char* name : {"系统信息框模板", "系统通知框模板"}) {
    ImageDesc d = Expect(name, 2);
    if (!d.image) continue;
    const int w = d.width, h = d.height;
    EXPECT_EQ(At(d, 0, w / 2, h / 2) >> 24, 0u) << name << ": no hole";
    for (auto [x, y] : {std::pair{w / 2, 1}, {w / 2, h - 2}, {1, h / 2}, {w - 2, h / 2}})
      EXPECT_EQ(At(d, 0, x, y) >> 24, 255u) << name << " at " << x << "," << y;
    // The hole is reached from the centre along the centre row and column.
    int top = h / 2;
    while (top > 0 && (At(d, 0, w / 2, top - 1) >> 24) == 0) --top;
    EXPECT_GE(top, std::string(name) == "系统信息框模板" ? 22 : 1) << name << ": the title band";
    EXPECT_EQ(At(d, 1, w / 2, h / 2) >> 24, 255u) << name << ": the body is frame 1";
  }
  EXPECT_GT(viewer_->Image("SystemChatBox2").height, 0);
}

TEST_F(SkinManifest, SoundsVoicesAndMusic) {
  for (const char* name : kSounds) {
    std::string magic;
    EXPECT_TRUE(HasSound(name, &magic)) << name;
    EXPECT_EQ(magic, "RIFF") << name;
  }
  std::string magic;
  EXPECT_TRUE(HasSound("default", &magic));
  EXPECT_EQ(magic, "MThd") << "the music is played by the MIDI player";
  EXPECT_EQ(viewer_->Resources().GetRecord(MakeNameHashKey("default.sound"))->kind, ResourceKindCode(".mid"));

  // Every voice key in both voices, and no two clips of one voice alike.
  std::set<std::string> clips;
  for (const std::string key : kVoiceKeys)
    for (const char* voice : {"woman_pj_", "man_pj_"}) {
      const NameHashKey k = MakeNameHashKey(voice + key + ".sound");
      ResourceRecord* r = viewer_->Resources().GetRecord(k);
      ASSERT_NE(r, nullptr) << voice << key;
      EXPECT_TRUE(clips.insert(std::string(r->data.begin(), r->data.begin() + r->size)).second) << voice << key;
    }
  EXPECT_EQ(clips.size(), 128u);
}

TEST_F(SkinManifest, FaceIndexTextNamesEveryFace) {
  ResourceRecord* r = viewer_->Resources().GetRecord(MakeNameHashKey("表情索引.text"));
  ASSERT_NE(r, nullptr);
  std::string text(r->data.begin(), r->data.begin() + r->size);
  std::vector<std::string> entries;
  for (size_t start = 0; start <= text.size();) {
    size_t bar = text.find('|', start);
    if (bar == std::string::npos) bar = text.size();
    if (bar > start) entries.push_back(text.substr(start, bar - start));
    start = bar + 1;
  }
  ASSERT_EQ(entries.size(), 77u);
  for (int i = 0; i < 77; ++i) EXPECT_EQ(entries[i], std::string(kFaceNames[i]) + "=" + std::to_string(i));
}

TEST_F(SkinManifest, NoNameIsStoredTwice) {
  std::map<std::tuple<uint32_t, uint32_t, uint32_t>, std::string> seen;
  size_t total = 0;
  for (const std::string& pack : skin::PackLoadOrder()) {
    ResourcePackFile file(plat::JoinPath(plat::JoinPath(SkinFolder(), "skins"), pack));
    ASSERT_TRUE(file.IsOpen()) << pack << ": " << file.Error();
    file.First();
    for (uint32_t i = 0; i < file.EntryCount(); ++i, file.Next(0)) {
      auto e = file.GetEntry();
      ASSERT_TRUE(e);
      auto [it, fresh] = seen.emplace(std::tuple{e->h1, e->h2, e->h3}, pack);
      EXPECT_TRUE(fresh) << "a key of " << pack << " is in " << it->second << " already";
      ++total;
    }
  }
  // Every name above, the cards, the faces and the voices.
  EXPECT_EQ(total, 546u);
}

// The default skin's sizes leave no overlap where the client places its
// pictures by fixed positions.
TEST_F(SkinManifest, SizesLeaveTheFixedPlacesClear) {
  auto opaque_rows = [&](const ImageDesc& d, int x0, int x1, int y0, int y1) {
    int n = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) n += (At(d, 0, x, y) >> 24) > 0x20;
    return n;
  };
  // The board's name (seven 14-pixel characters, centred) clears the 32-pixel portrait at x = 80.
  const ImageDesc board = Expect("PlayerBoardSmall", 4);
  ASSERT_TRUE(board.image);
  EXPECT_GT(board.width / 2 - 49, 80 + 32);
  // A side seat's ready mark, centred 200 pixels in from the edge, clears the
  // 135-pixel figure standing beside the board (h/2 + h/2 - 1 from the edge).
  const ImageDesc ready = Expect("animation_Ready", -1);
  ASSERT_TRUE(ready.image);
  EXPECT_LT(board.height / 2 + (board.height / 2 - 1) + 135, 200 - ready.width / 2);
  // The result box's rank medal at x = 18 ends before the row portrait centred at x = 55.
  const ImageDesc medal = Expect("结果框名次", 4);
  ASSERT_TRUE(medal.image);
  EXPECT_LE(18 + medal.width, 55 - 16);
  // The share and OK buttons at the result box's bottom stand under the outcome icon at y 238.
  const ImageDesc result = Expect("结算框", 1), outcome = Expect("图标_胜败", 2);
  const ImageDesc share = Expect("分享按钮", 4), ok = Expect("结果框确定", 4);
  ASSERT_TRUE(result.image && outcome.image && share.image && ok.image);
  EXPECT_GE(result.height - 32 - share.height / 2, 238 + outcome.height);
  EXPECT_GE(result.height - 31 - ok.height / 2, 238 + outcome.height);
  // The figures the pen draws into the result box have headings over them:
  // a side's card points at x 280 and its bonus at 374 (the own side's at
  // y 107, across rows 0 and 1, the other's at 187), a player's silver or
  // score at 476. The heading row's ink (light on the dark box) above each.
  auto ink = [&](const ImageDesc& d, int x0, int x1, int y0, int y1) {
    int n = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) {
        const uint32_t c = At(d, 0, x, y);
        n += ((c >> 16) & 0xFF) + ((c >> 8) & 0xFF) + (c & 0xFF) > 3 * 0xA0;
      }
    return n;
  };
  for (int x : {280, 374, 476}) EXPECT_GT(ink(result, x - 8, x + 30, 58, 78), 20) << "no heading over the figures at x " << x;
  // No row line runs through a side's figures between its two rows.
  auto lined = [&](int y) {
    int n = 0;
    for (int x = 270; x < 400; ++x) {
      const uint32_t a = At(result, 0, x, y), b = At(result, 0, x, y - 2);
      int d = 0;
      for (int shift = 0; shift < 24; shift += 8) d += std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF));
      n += d > 24;
    }
    return n;
  };
  EXPECT_GT(lined(161), 100) << "the line between the sides";
  for (int y : {121, 201}) EXPECT_EQ(lined(y), 0) << "a row line through the side figures at y " << y;
  // The keypad's keys are 34 x 30 and scale the caption canvas that their
  // picture's size gave with them: at that size "确定" is not squeezed.
  const ImageDesc key = Expect("系统通知框_按钮", 4);
  ASSERT_TRUE(key.image);
  EXPECT_EQ(key.width, 34);
  EXPECT_EQ(key.height, 30);
  // The right column's buttons stand 25 pixels apart.
  for (const char* name : {"理牌", "恢复", "btn_KanFen", "语音", "btn_AutoPlay"}) {
    const ImageDesc b = Expect(name, 4);
    if (b.image) {
      EXPECT_LE(b.height, 25) << name;
    }
  }
  // The chat's first line is drawn at the strip's top: no heading in it.
  const ImageDesc strip = Expect("SystemChatBox1", 1);
  ASSERT_TRUE(strip.image);
  for (int y = 0; y < strip.height; ++y)
    for (int x = 0; x < strip.width; ++x) ASSERT_EQ(At(strip, 0, x, y), At(strip, 0, 0, y)) << x << "," << y;
  // Nor ruled lines under the rows: the rows are as high as what they hold.
  // The tile below the strip is one colour, and the strip ends in it.
  const ImageDesc tile = Expect("SystemChatBox2", 1);
  ASSERT_TRUE(tile.image);
  for (int y = 0; y < tile.height; ++y)
    for (int x = 0; x < tile.width; ++x) ASSERT_EQ(At(tile, 0, x, y), At(tile, 0, 0, 0)) << "tile " << x << "," << y;
  EXPECT_EQ(At(strip, 0, 0, strip.height - 1), At(tile, 0, 0, 0));
  // The title canvas (200 wide) lies over the left title pattern.
  const ImageDesc pattern = Expect("FramePatternLeft", 1);
  ASSERT_TRUE(pattern.image);
  EXPECT_EQ(opaque_rows(pattern, 0, std::min(200, pattern.width), 0, pattern.height), 0);
  // The logo is centred at 3/7 of the table's height, the decks and trick
  // points stand 48 pixels above the middle (H/14 = 40 below the logo's
  // centre on a 560-high table): its words end above its centre.
  const ImageDesc logo = Expect("logo", 1);
  ASSERT_TRUE(logo.image);
  EXPECT_EQ(opaque_rows(logo, 0, logo.width, logo.height / 2 - 8, logo.height), 0);

  // The table at the screens a user has, by the table's own placements: a
  // 800 x 600 screen's table with the side panel open and a 1024 x 768 one's.
  // First and last rows of a frame-0 picture that show anything.
  auto shown_rows = [&](const ImageDesc& d) {
    int first = -1, last = -1;
    for (int y = 0; y < d.height; ++y)
      if (opaque_rows(d, 0, d.width, y, y + 1) > 0) {
        if (first < 0) first = y;
        last = y;
      }
    return std::pair{first, last};
  };
  const auto [ready_first, ready_last] = shown_rows(ready);
  const auto [logo_first, logo_last] = shown_rows(logo);
  // The character figure, a picture of the hall's.
  plat::DecodedImage figure;
  std::string error;
  const auto figure_file = plat::ReadWholeFile(plat::JoinPath(SkinFolder(), "hall/Share/Image/Character/2/135x270.png"));
  ASSERT_TRUE(figure_file);
  ASSERT_TRUE(plat::DecodeImage(figure_file->data(), figure_file->size(), plat::kImagePng, figure, error)) << error;
  ASSERT_EQ(figure.height, 270);
  int figure_last = -1;
  for (int y = 0; y < figure.height; ++y)
    for (int x = 0; x < figure.width; ++x)
      if (figure.Pixel(0, x, y)[3] > 0x20) figure_last = y;
  // The match-end banner stays at a third of the table's height; the match
  // result dialog is centred at three fifths, its rewards in rows 90-190 and
  // its button 10 pixels above its bottom.
  const ImageDesc end_banner = Expect("animation_MatchEnd", -2), dialog = Expect("MatchResultDlg", 1);
  const ImageDesc exchange = Expect("btn_ExChange", 4), award = Expect("btn_Award", 4);
  ASSERT_TRUE(end_banner.image && dialog.image && exchange.image && award.image);
  const auto [banner_first, banner_last] = shown_rows(end_banner);
  const auto [dialog_first, dialog_last] = shown_rows(dialog);
  for (const ImageDesc& button : {exchange, award}) EXPECT_GE(dialog.height - 10 - button.height, 190);
  struct Table {
    int w, h;
  };
  for (Table t : {Table{542, 525}, Table{760, 690}}) {
    SCOPED_TRACE(std::to_string(t.w) + " x " + std::to_string(t.h));
    // Two piles of small cards (50 x 68) beside the middle, the first card's
    // centre half a card above it, each fourth card 2 pixels lower.
    const int deck_top = t.h / 2 - 68 / 2 - 68 / 2, deck_bottom = t.h / 2 - 68 / 2 + 2 * (53 / 4) + 68 / 2;
    const int deck_left = t.w / 2 - (50 / 2 + 4) - 50 / 2, deck_right = t.w / 2 + (50 / 2 + 4) + 50 / 2;
    // Ready marks 200 pixels in from their seat's edge: the top seat's ends
    // above the decks, the own seat's starts below them, the side seats'
    // stand left and right of them.
    EXPECT_LT(200 - ready.height / 2 + ready_last, deck_top);
    EXPECT_GT(t.h - 200 - ready.height / 2 + ready_first, deck_bottom);
    EXPECT_LE(200 + ready.width / 2, deck_left);
    EXPECT_GE(t.w - 200 - ready.width / 2, deck_right);
    // The top seat's figure hangs from one pixel below its board; the logo
    // is centred at 3/7 of the height: the figure ends above the logo's
    // words, which end above the decks.
    const int logo_top = 3 * t.h / 7 - logo.height / 2;
    EXPECT_LT(board.height + 1 + figure_last, logo_top + logo_first);
    EXPECT_LT(logo_top + logo_last, deck_top);
    EXPECT_LT(t.h / 3 - end_banner.height / 2 + banner_last, 3 * t.h / 5 - dialog.height / 2 + dialog_first);
  }
  // A whole hand of 27 cards of 71 pixels, 22 apart and centred, ends left
  // of the right column's buttons, centred 37 pixels in from the right edge.
  const int table_w = 760, hand_right = table_w / 2 + 22 * 26 + 71 / 2 - (22 * 26 + 71) / 2 + 71 / 2;
  for (const char* name : {"理牌", "恢复", "btn_KanFen", "语音", "btn_AutoPlay", "btn_CancelAutoPlay"}) {
    const ImageDesc b = Expect(name, 4);
    if (b.image) {
      EXPECT_LE(hand_right, table_w - 37 - b.width / 2) << name;
    }
  }
  // "Nothing beats the last play" stands between the turn buttons and the
  // hand (raised cards too), with 71 x 96 cards: the buttons' centre is a
  // card's, a board's height and 30 more and half a button above the
  // bottom; the hint is centred 28 pixels below it.
  const ImageDesc hint = Expect("过牌提示", -2), turn = Expect("btnThrow", 4);
  ASSERT_TRUE(hint.image && turn.image);
  const auto [hint_first, hint_last] = shown_rows(hint);
  const int y0 = -96 - board.height - 30, buttons_centre = y0 - turn.height / 2;
  const int hint_top = buttons_centre + 28 - hint.height / 2;
  EXPECT_GE(hint_top + hint_first, buttons_centre + turn.height / 2);
  EXPECT_LT(hint_top + hint_last, -96 - 44 - 10);
}

TEST_F(SkinManifest, LooseFilesBesideThePacks) {
  const std::string& root = SkinFolder();
  for (const char* file :
       {"skins/skin.ini", "skins/CommDlgBK.bmp", "skins/skin1/skin.ini", "skins/skin1/ExchAct_Top.bmp",
        "skins/skin1/ExchAct_Bottom.bmp", "skins/skin1/ExchAct_Left.bmp", "skins/skin1/ExchAct_Right.bmp", "wvbn.ini",
        "hall/Share/Image/Character/0/32x32.png", "hall/Share/Image/Character/0/48x48.png",
        "hall/Share/Image/Character/0/135x270.png"})
    EXPECT_TRUE(plat::FileExists(plat::JoinPath(root, file))) << file;
  // The pictures of every look the stand-ins' store hands out.
  for (int32_t c = 0; c < kStoreCharacters; ++c)
    for (const char* file : {"32x32.png", "48x48.png", "135x270.png"}) {
      const std::string path = "hall/Share/Image/Character/" + std::to_string(c) + "/" + file;
      EXPECT_TRUE(plat::FileExists(plat::JoinPath(root, path))) << path;
    }
  // The exchange dialog draws its frame bitmaps into fixed rectangles.
  auto top = plat::ReadWholeFile(plat::JoinPath(root, "skins/skin1/ExchAct_Top.bmp"));
  ASSERT_TRUE(top && top->size() > 26);
  EXPECT_EQ(uint8_t((*top)[18]) | uint8_t((*top)[19]) << 8, 580);
  EXPECT_EQ(uint8_t((*top)[22]) | uint8_t((*top)[23]) << 8, 30);
}

}  // namespace
