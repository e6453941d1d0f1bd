// The sounds of plays and passes and the voice lines: which effect and which
// voice file each play, pass, voice line and quick-chat phrase asks for, by
// the player's sex and the dialect setting.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "card_names.h"
#include "engine/core/audio/music_module.h"
#include "game/view/voice_line_keys.h"
#include "game/view/voice_lines.h"
#include "rules/play_types.h"
#include "rules/rules_random.h"
#include "rules/table_records.h"
#include "tests/game/table_view_test_env.h"

using namespace qp_test::cards;

namespace {

// Stands in for the real view: the overridden hooks record what the view asks for instead of
// carrying it out, so a test can compare the exact names and their order. The two switches are
// plain fields, which lets a table of cases flip them between calls on the same view.
class SoundView : public CMainGameView {
 public:
  std::vector<std::string> sounds;
  // Each entry is the chair number, a colon and the text, so one string checks both who spoke and
  // what was shown.
  std::vector<std::string> bubbles;
  int dialect = 1;
  // Nonzero silences the knock of a pass; the spoken pass line depends on dialect instead.
  int reject_pass = 0;
  uint32_t PlaySound(const char* name, int32_t plays, const EngineEvent* notify) override {
    // Checked on every recorded sound: effects and voices alike are asked for once, with no event
    // to report back.
    EXPECT_EQ(plays, 1);
    EXPECT_EQ(notify, nullptr);
    sounds.emplace_back(name);
    return 0;
  }
  int IsDialectVoiceOn() override { return dialect; }
  int IsPassSoundRejected() override { return reject_pass; }
  void ShowChairChat(int chair, const std::string& text) override {
    bubbles.push_back(std::to_string(chair) + ":" + text);
  }
};

// Draws the numbers it is given, in turn.
class FixedRandom : public RulesRandom {
 public:
  void Seed(uint32_t) override {}
  // Wraps round at the end of the list, so a single number is repeated for ever; an empty list
  // gives 0. The position is not reset when a test assigns new draws, which does no harm while the
  // lists hold one number.
  int32_t Next() override { return draws.empty() ? 0 : draws[next++ % draws.size()]; }
  std::vector<int32_t> draws;
  size_t next = 0;
};


// Builds a play with just its leading card filled in. The remaining id slots hold -1 rather than
// the zero left by the initialiser, and a negative first card makes the count 0.
ThrowRecord Play(int chair, uint32_t type, uint32_t value, int32_t first) {
  ThrowRecord r{};
  r.chair = chair;
  r.play.type = type;
  r.play.value = value;
  r.play.count = first < 0 ? 0 : 1;
  for (int32_t& id : r.play.ids) id = -1;
  r.play.ids[0] = first;
  return r;
}

class VoiceTest : public TableViewTest {
 protected:
  // The base set-up runs first because the seating below needs app_. The random source is replaced
  // before the view opens, so nothing the view draws can vary between runs.
  void SetUp() override {
    TableViewTest::SetUp();
    SetRulesRandom(&random_);
    app_->SeatPlayers(4, 0);
    app_->MutableChairPlayer(1)->sex = 1;  // chair 1 is a woman
    view_ = OpenProbeView<SoundView>(1024, 720);
    ASSERT_NE(view_, nullptr);
  }
  void TearDown() override {
    // The random source is a member of this fixture and dies with it, so the global pointer to it
    // has to be dropped here or later draws would go through a dangling pointer.
    SetRulesRandom(nullptr);
    TableViewTest::TearDown();
  }
  // Clears the log first, so the result holds the sounds of this one play.
  std::vector<std::string> Heard(const ThrowRecord& r) {
    view_->sounds.clear();
    view_->PlayThrowSounds(&r);
    return view_->sounds;
  }
  FixedRandom random_;
  SoundView* view_ = nullptr;
};

}  // namespace

TEST_F(VoiceTest, EachPlayTypeSoundsItsEffectAndSpeaksItsKey) {
  random_.draws = {7};  // odd: the bomb lines take "炸1"
  struct Case {
    const char* what;
    int chair;
    uint32_t type, value;
    int32_t first;
    int dialect;
    std::vector<std::string> sounds;
  };
  // In the rows for singles and pairs the spoken number is one above the play's value: 15 gives
  // 16, 1 gives 2, 13 gives 14. For a same-suit 510K the suffix counts down as the value goes up,
  // 10004 giving 1 and 10001 giving 4, and 10005 falls back to the name without a suffix. A chair
  // of 4 or -1 has no player to take the sex from, yet the effect is still heard.
  const Case cases[] = {
      {"single big joker, woman", 1, kPlaySingle, 15, 53, 1, {"Snd_Throw", "woman_pj_16.ogg"}},
      {"single 2, man", 2, kPlaySingle, 1, Card(kTwo, 0), 1, {"Snd_Throw", "man_pj_2.ogg"}},
      {"single ace, man", 0, kPlaySingle, 13, Card(kAce, 3), 1, {"Snd_Throw", "man_pj_14.ogg"}},
      {"pair of fives, man", 2, kPlayPair, 4, Card(kFive, 1), 1, {"Snd_Throw", "man_pj_对_5.ogg"}},
      {"single run", 1, kPlaySingleRun, 7, Card(kFour, 0), 1, {"Snd_Throw", "woman_pj_单龙.ogg"}},
      {"pair run", 3, kPlayPairRun, 7, Card(kFour, 0), 1, {"Snd_Throw", "man_pj_双龙.ogg"}},
      {"bomb", 1, kPlayBomb, 40008, Card(kNine, 0), 1, {"Snd_Bomb4", "woman_pj_炸1.ogg"}},
      {"several of one value", 0, kPlayGroup, 8, Card(kNine, 0), 1, {"Snd_Bomb4", "man_pj_炸1.ogg"}},
      {"mixed 510K", 0, kPlayMixed510K, 10000, Card(kFive, 0), 1, {"Snd_Cai", "man_pj_510k.ogg"}},
      {"joker pair", 1, kPlayJokerPair, 15, 53, 1, {"Snd_Bomb4", "woman_pj_王炸.ogg"}},
      {"same-suit 510K 10004", 0, kPlaySameSuit510K, 10004, Card(kFive, 3), 1, {"Snd_Cai", "man_pj_正510k_1.ogg"}},
      {"same-suit 510K 10003", 1, kPlaySameSuit510K, 10003, Card(kFive, 2), 1, {"Snd_Cai", "woman_pj_正510k_2.ogg"}},
      {"same-suit 510K 10002", 0, kPlaySameSuit510K, 10002, Card(kFive, 1), 1, {"Snd_Cai", "man_pj_正510k_3.ogg"}},
      {"same-suit 510K 10001", 0, kPlaySameSuit510K, 10001, Card(kFive, 0), 1, {"Snd_Cai", "man_pj_正510k_4.ogg"}},
      {"same-suit 510K other value", 0, kPlaySameSuit510K, 10005, Card(kFive, 0), 1, {"Snd_Cai", "man_pj_正510k.ogg"}},
      {"a type without a voice", 0, 512, 0, Card(kFive, 0), 1, {"Snd_Bomb4"}},
      {"dialect off: the effect only", 1, kPlaySingle, 15, 53, 0, {"Snd_Throw"}},
      {"dialect off, 510K", 1, kPlayMixed510K, 10000, Card(kFive, 0), 0, {"Snd_Cai"}},
      {"a chair outside the table speaks nothing", 4, kPlayPair, 4, Card(kFive, 1), 1, {"Snd_Throw"}},
      {"a negative chair speaks nothing", -1, kPlayPair, 4, Card(kFive, 1), 1, {"Snd_Throw"}},
  };
  for (const Case& c : cases) {
    view_->dialect = c.dialect;
    EXPECT_EQ(Heard(Play(c.chair, c.type, c.value, c.first)), c.sounds) << c.what;
  }
  // An even draw picks the other bomb line: 7 above gave the ending 1, 4 gives 0.
  random_.draws = {4};
  view_->dialect = 1;
  EXPECT_EQ(Heard(Play(0, kPlayBomb, 40008, Card(kNine, 0))), (std::vector<std::string>{"Snd_Bomb4", "man_pj_炸0.ogg"}));

  // A null record must be ignored without even the effect.
  view_->sounds.clear();
  view_->PlayThrowSounds(nullptr);
  EXPECT_TRUE(view_->sounds.empty());
}

TEST_F(VoiceTest, APassKnocksUnlessSwitchedOffAndSpeaksWithTheDialect) {
  struct Case {
    const char* what;
    int chair, dialect, reject;
    int32_t draw;
    std::vector<std::string> sounds;
  };
  const Case cases[] = {
      {"knock and voice", 1, 1, 0, 5, {"Snd_Pass", "woman_pj_过2.ogg"}},
      {"knock silenced, voice kept", 2, 1, 1, 3, {"man_pj_过0.ogg"}},
      {"dialect off", 1, 0, 0, 1, {"Snd_Pass"}},
      {"both off", 1, 0, 1, 1, {}},
      {"bad chair: knock only", 9, 1, 0, 1, {"Snd_Pass"}},
  };
  for (const Case& c : cases) {
    view_->dialect = c.dialect;
    view_->reject_pass = c.reject;
    // The draw picks one of three pass lines by its remainder: 5 leaves 2 and asks for 过2, 3
    // leaves 0 and asks for 过0.
    random_.draws = {c.draw};
    view_->sounds.clear();
    view_->PlayPassSounds(c.chair);
    EXPECT_EQ(view_->sounds, c.sounds) << c.what;
  }
}

// The rank line comes third, after the effect and the voice of the card itself. Place 3 adds
// nothing, and with the dialect off the rank goes unspoken too.
TEST_F(VoiceTest, APlayThatEmptiesAHandFirstOrSecondSpeaksItsRank) {
  struct Case {
    int chair, rank, dialect;
    std::vector<std::string> sounds;
  };
  const Case cases[] = {
      {1, 1, 1, {"Snd_Throw", "woman_pj_4.ogg", "woman_pj_大皇.ogg"}},
      {2, 2, 1, {"Snd_Throw", "man_pj_4.ogg", "man_pj_二皇.ogg"}},
      {2, 3, 1, {"Snd_Throw", "man_pj_4.ogg"}},
      {1, 1, 0, {"Snd_Throw"}},
  };
  for (const Case& c : cases) {
    ThrowRecord r = Play(c.chair, kPlaySingle, 3, Card(kFour, 0));
    r.finishPlace = c.rank;
    r.nextChair = (c.chair + 1) % 4;
    view_->dialect = c.dialect;
    view_->sounds.clear();
    // Goes through the whole play handler rather than PlayThrowSounds, since the finishing place
    // is announced there.
    view_->OnPlay(&r, sizeof(r));
    // Keeps the throw effect and the voice files in the order they were asked for, so any other
    // sound the handler makes does not upset the comparison.
    std::vector<std::string> voices;
    for (const std::string& name : view_->sounds)
      if (name.rfind("Snd_Throw", 0) == 0 || name.find(".ogg") != std::string::npos) voices.push_back(name);
    EXPECT_EQ(voices, c.sounds) << c.chair << " " << c.rank;
  }
}

TEST_F(VoiceTest, VoiceLinesSpeakTheirKeyOnlyWithTheDialect) {
  const int32_t line[2] = {1, 2};
  view_->OnVoiceLineNotify(line, sizeof(line));
  const int32_t last[2] = {3, 10};
  view_->OnVoiceLineNotify(last, sizeof(last));
  const int32_t bad[2] = {1, 11};
  view_->OnVoiceLineNotify(bad, sizeof(bad));
  EXPECT_EQ(view_->sounds, (std::vector<std::string>{"woman_pj_单龙.ogg", "man_pj_快点，出个牌磨磨唧唧的.ogg"}));
  view_->sounds.clear();
  view_->dialect = 0;
  view_->OnVoiceLineNotify(line, sizeof(line));
  EXPECT_TRUE(view_->sounds.empty());
}

TEST_F(VoiceTest, QuickChatPhrasesAreSpokenAndEveryLineOfASeatedPlayerBubbles) {
  struct Case {
    const char* what;
    int32_t sender, kind;
    std::string text;
    std::vector<std::string> sounds, bubbles;
  };
  // Chair 3 becomes a looker-on, so sender 1004 below is known at the table but must neither speak
  // nor bubble.
  app_->MutableChairPlayer(3)->look_on = 1;
  // Senders 1002 and 1003 sit at chairs 1 and 2. The leading mark-up and the closing line break
  // are stripped before the text is compared and shown. A phrase has to match whole: one extra ！
  // leaves the bubble but no voice. Text without mark-up is dropped altogether.
  const Case cases[] = {
      {"a phrase from a woman", 1002, 8, "<c=255>霸道！\r\n", {"woman_pj_霸道！.ogg"}, {"1:霸道！"}},
      {"a phrase from a man", 1003, 8, "<b>真不好意思，我要离开一下\r\n", {"man_pj_真不好意思，我要离开一下.ogg"},
       {"2:真不好意思，我要离开一下"}},
      {"not a phrase: bubble only", 1002, 8, "<x>你好\r\n", {}, {"1:你好"}},
      {"a phrase with more after it", 1002, 8, "<x>霸道！！\r\n", {}, {"1:霸道！！"}},
      {"another kind of line", 1002, 1, "<x>霸道！\r\n", {}, {}},
      {"a looker-on", 1004, 8, "<x>霸道！\r\n", {}, {}},
      {"an unknown sender", 4711, 8, "<x>霸道！\r\n", {}, {}},
      {"no mark-up", 1002, 8, "霸道！\r\n", {}, {}},
  };
  for (const Case& c : cases) {
    view_->sounds.clear();
    view_->bubbles.clear();
    const std::vector<uint8_t> body = ChatBody(c.sender, c.kind, c.text);
    view_->OnQuickChatNotify(body.data(), body.size());
    EXPECT_EQ(view_->sounds, c.sounds) << c.what;
    EXPECT_EQ(view_->bubbles, c.bubbles) << c.what;
  }
  // With the dialect off the phrase only bubbles; a short or unterminated
  // body reads no further than it goes.
  view_->dialect = 0;
  view_->sounds.clear();
  view_->bubbles.clear();
  std::vector<uint8_t> body = ChatBody(1002, 8, "<x>霸道！\r\n");
  view_->OnQuickChatNotify(body.data(), body.size());
  EXPECT_TRUE(view_->sounds.empty());
  EXPECT_EQ(view_->bubbles, std::vector<std::string>{"1:霸道！"});
  view_->dialect = 1;
  view_->bubbles.clear();
  body.pop_back();  // no terminating NUL
  // Three damaged bodies in a row: one without its terminator, one cut to 20 bytes, and a null
  // pointer with a nonzero size. Together they must leave exactly one bubble, carrying the whole
  // phrase.
  view_->OnQuickChatNotify(body.data(), body.size());
  view_->OnQuickChatNotify(body.data(), 20);
  view_->OnQuickChatNotify(nullptr, 64);
  EXPECT_EQ(view_->bubbles, std::vector<std::string>{"1:霸道！"});
}

// Every name the choice can make is a sound of the default skin.
TEST_F(VoiceTest, EveryChosenSoundIsInTheSkin) {
  std::vector<std::string> keys;
  // Listed by hand, so a new play type with a voice has to be added here to be covered. Type 512
  // from the first test is left out, as it has an effect but no voice.
  const uint32_t types[] = {kPlaySingle, kPlayPair, kPlaySingleRun, kPlayPairRun, kPlayBomb,
                            kPlayGroup,  kPlayMixed510K, kPlayJokerPair, kPlaySameSuit510K};
  std::vector<std::string> effects = {kPassSound};
  for (uint32_t type : types) {
    effects.emplace_back(PlaySoundEffect(type));
    // Values 1 to 15 cover the spoken numbers 2 to 16, and both coin values cover the two bomb
    // lines. Many combinations repeat a key, which costs nothing but time.
    for (int32_t value = 1; value <= 15; ++value)
      for (uint32_t play_value : {10000u, 10001u, 10002u, 10003u, 10004u})
        for (int coin : {0, 1}) keys.push_back(PlayVoiceKey(type, play_value, value, coin));
  }
  for (int pick = 0; pick < 3; ++pick) keys.push_back(PassVoiceKey(pick));
  keys.emplace_back(kFirstOutVoiceKey);
  keys.emplace_back(kSecondOutVoiceKey);
  for (const char* key : VoiceLineKeys) keys.emplace_back(key);
  for (const char* phrase : QuickChatPhrases) keys.emplace_back(phrase);
  // Effects have one name for everybody, while each voice key below is looked up twice, once for
  // each sex.
  for (const std::string& effect : effects)
    EXPECT_TRUE(resources_->HasResource(MusicModule::SoundKey(effect))) << effect;
  for (const std::string& key : keys)
    for (int32_t sex : {0, 1}) {
      const std::string name = VoiceFileName(sex, 1, key);
      EXPECT_TRUE(resources_->HasResource(MusicModule::SoundKey(name))) << name;
    }
}
