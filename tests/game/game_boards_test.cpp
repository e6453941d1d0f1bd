// The table view's settings board and new-player guide in a real engine with
// the default skin and the game's application: the boxes read and written
// only on OK, Cancel and the labels, the sounds applied at once; the guide's
// pages, its buttons, its check box and its drags, all through the pointer.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "engine/objects/button.h"
#include "engine/objects/canvas.h"
#include "engine/objects/check_box.h"
#include "engine/objects/picture.h"
#include "game/app/game_app.h"
#include "game/frame/game_guide_board.h"
#include "game/frame/game_set_board.h"
#include "game/view/view_commands.h"
#include "platform/files/files.h"
#include "tests/engine/core/pointer_drag.h"
#include "tests/engine/objects/widget_test_env.h"
#include "tests/game/table_view_test_env.h"

namespace {

// Compares whole entries of the log. An entry is the sound's name, an x and a number, so the
// caller gives all of it, as in "SndHitButtonx1"; the bare name would not match.
bool Played(const SoundLog* sounds, const std::string& what) {
  return std::find(sounds->played.begin(), sounds->played.end(), what) != sounds->played.end();
}

// Both boards need the same start: the sound log loaded as a module, the game's application in
// place, and then a view that is opened only when the test has set its settings. The pointer
// helpers feed input_ and run the core after each message, so a test sees the finished effect of a
// press on the next line.
class GameBoardsTest : public TableViewTest {
 protected:
  void SetUp() override {
    TableViewTest::SetUp();
    sounds_ = new SoundLog;
    ASSERT_EQ(core_->LoadModule(sounds_, 1, 1), QUILLMOSS_RETURN_OK);
    // The view reaches the process's application: the game's from here on.
    game_ = UseGameApp<TableBoardGameApp>();
  }
  GameSettings& Settings() { return game_->settings(); }
  // Write the settings a test depends on before calling this. The boxes and the guide take their
  // first state from them while the view is made, and a later change to a setting does not move a
  // box by itself.
  CMainGameView* OpenView() {
    CMainGameView* view = Open(1024, 720);
    // The application's view pointer is what Image() reads from, so that helper works only after
    // this call.
    game_->view = view;
    Render();
    return view;
  }
  // Runs the core once with a step 11 higher than the last. The first call passes 200011, the
  // second 200022, so the number given to the core keeps rising through a test.
  void Deliver() {
    step_ += 11;
    core_->RunModule(objects_, step_);
  }
  // One full click in three messages, each delivered before the next is sent. The move comes first
  // because entering a button has its own effect, the touch sound, which comes before that of the
  // press. Fractions are cut off, so 512.9 presses at 512.
  void Press(double x, double y) {
    const int ix = static_cast<int>(x), iy = static_cast<int>(y);
    Render();
    input_->OnMouseMove(ix, iy);
    Deliver();
    input_->OnLButtonDown(ix, iy);
    Deliver();
    input_->OnLButtonUp(ix, iy);
    Deliver();
  }
  // Aims at the object's own position. Objects that take presses beside it, such as a label, need
  // Press with an offset.
  void Click(GameObject* object) { Press(object->GetX(), object->GetY()); }

  SoundLog* sounds_ = nullptr;
  TableBoardGameApp* game_ = nullptr;
  uint32_t step_ = 200000;
};

// ---- Settings board

class SettingsBoardTest : public GameBoardsTest {
 protected:
  // Fails softly with EXPECT because a function that returns a value cannot use ASSERT. The caller
  // therefore has to test the result for null before using it.
  CGameSetBoard* OpenBoard() {
    Settings().guide_remind = 1;  // the guide stays out of the way
    CMainGameView* view = OpenView();
    auto* board = dynamic_cast<CGameSetBoard*>(view->GetSetBoard());
    EXPECT_NE(board, nullptr);
    view_ = view;
    return board;
  }
  // Sends the command straight to the view instead of pressing the title button, so these tests do
  // not depend on where that button lies. It uses view_, which OpenBoard sets, so OpenBoard must
  // come first.
  void Toggle() {
    EngineEvent e{view_->GetID(), CMD_TOGGLE_SETTINGS, 0, 0};
    view_->OnEvent(&e);
  }
  // A press on the row's label, beside its box.
  void PressLabel(CheckBox* box) { Press(box->GetX() + 80, box->GetY()); }
  // The order is music, effects, dialect, pass sound, reject ask. Stored() lists the settings in
  // the same order, and the tests compare both with the same kind of list, so a change to one
  // needs the same change in the other.
  std::vector<int> States(CGameSetBoard* b) {
    return {b->GetMusicBox()->GetChecked(), b->GetEffectsBox()->GetChecked(), b->GetDialectBox()->GetChecked(),
            b->GetPassSoundBox()->GetChecked(), b->GetRejectAskBox()->GetChecked()};
  }
  // Gives the raw settings, not on and off: a sound_effect of 2 comes back as 2, while its box in
  // States() reads 1.
  std::vector<int> Stored() {
    const GameSettings& s = Settings();
    return {s.music, s.sound_effect, s.dialect, s.reject_pass_sound, s.reject_card_view};
  }
  // The offsets are counted from the face's top left corner and belong to the board's layout.
  // Cancel lies on the same line, 92 further right. If the buttons move, both helpers have to
  // follow.
  void PressOk(CGameSetBoard* board) { Press(board->GetFace()->GetLeft() + 84, board->GetFace()->GetTop() + 187); }
  void PressCancel(CGameSetBoard* board) {
    Press(board->GetFace()->GetLeft() + 176, board->GetFace()->GetTop() + 187);
  }

  CMainGameView* view_ = nullptr;
};

TEST_F(SettingsBoardTest, TheBoardIsMadeHiddenWithTheStoredValuesInItsRows) {
  Settings().sound_effect = 2;  // any nonzero value is on
  Settings().music = 0;
  Settings().dialect = 1;
  Settings().reject_pass_sound = 0;
  Settings().reject_card_view = 1;
  CGameSetBoard* board = OpenBoard();
  ASSERT_NE(board, nullptr);
  EXPECT_FALSE(board->IsShown());
  // Music 0, effects 1, dialect 1, pass sound 0, reject ask 1: the stored 2 for the effects has
  // become a plain 1 in the box.
  EXPECT_EQ(States(board), (std::vector<int>{0, 1, 1, 0, 1}));
  GameObject* face = board->GetFace();
  // The face is an object of its own. Position is read from the face below, while the depth is
  // read from the board.
  ASSERT_NE(face, board);
  EXPECT_EQ(board->GetZ(), 80000.0);
  // On the table view's centre, rows 25 apart from the top left.
  EXPECT_EQ(face->GetX(), 512);
  // Half of the 1024 by 720 that OpenView asks for.
  EXPECT_EQ(face->GetY(), 360);
  CheckBox* rows[] = {board->GetMusicBox(), board->GetEffectsBox(), board->GetDialectBox(),
                      board->GetPassSoundBox(), board->GetRejectAskBox()};
  // The first row is expected 45 below the face's top and the last, with k at 4, 145 below it. One
  // pixel either way is allowed.
  for (int k = 0; k < 5; ++k) {
    EXPECT_NEAR(rows[k]->GetX(), face->GetLeft() + 40, 1) << k;
    EXPECT_NEAR(rows[k]->GetY(), face->GetTop() + 45 + 25 * k, 1) << k;
  }
  Toggle();
  EXPECT_TRUE(board->IsShown());
  EXPECT_TRUE(board->GetMusicBox()->IsShown());
  // Showing the board leaves its depth as it was made.
  EXPECT_EQ(board->GetZ(), 80000.0);
  Toggle();
  EXPECT_FALSE(board->IsShown());
}

// Takes the rows one at a time from an all-zero start, so a label wired to a neighbour's box, or a
// box wired to another setting, shows up as a 1 in the wrong place.
TEST_F(SettingsBoardTest, EachLabelTogglesItsOwnBoxAndOkWritesOnlyThatSetting) {
  CGameSetBoard* board = OpenBoard();
  ASSERT_NE(board, nullptr);
  struct Row {
    const char* label;
    CheckBox* box;
    // A pointer to the member lets the loop read the one setting this row is meant to change,
    // whatever its place in the lists.
    int32_t GameSettings::*field;
  } rows[] = {
      {"打开背景音乐", board->GetMusicBox(), &GameSettings::music},
      {"打开游戏音效", board->GetEffectsBox(), &GameSettings::sound_effect},
      {"播放方言", board->GetDialectBox(), &GameSettings::dialect},
      {"屏蔽放弃敲桌声", board->GetPassSoundBox(), &GameSettings::reject_pass_sound},
      {"不接受看牌请求", board->GetRejectAskBox(), &GameSettings::reject_card_view},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    GameSettings& s = Settings();
    // Zeroes the settings behind the board's back. From the second row on, the previous row's box
    // is still ticked from its OK, which is why the board is opened and cancelled next: Cancel
    // loads the boxes from the settings again.
    s.music = s.sound_effect = s.dialect = s.reject_pass_sound = s.reject_card_view = 0;
    Toggle();
    PressCancel(board);  // the boxes as stored
    ASSERT_FALSE(board->IsShown());
    Toggle();
    PressLabel(row.box);
    EXPECT_EQ(row.box->GetChecked(), 1);
    EXPECT_EQ(Stored(), (std::vector<int>{0, 0, 0, 0, 0}));  // nothing until OK
    // Three presses in all take the box through 1, 0 and 1, so OK is pressed with the box ticked
    // and toggling has been seen in both directions.
    PressLabel(row.box);
    EXPECT_EQ(row.box->GetChecked(), 0);
    PressLabel(row.box);
    PressOk(board);
    EXPECT_FALSE(board->IsShown());
    // One 1 among zeros, at this row's place. For the third row, the dialect, that is 0, 0, 1, 0,
    // 0.
    std::vector<int> expected(5, 0);
    for (size_t k = 0; k < 5; ++k)
      if (rows[k].box == row.box) expected[k] = 1;
    EXPECT_EQ(Stored(), expected);
    // Checks the setting by its member as well, so the result does not rest on the list order
    // alone.
    EXPECT_EQ(s.*row.field, 1);
  }
}

TEST_F(SettingsBoardTest, OkStartsTheMusicAtOnceAndLeavesTheIniAlone) {
  CGameSetBoard* board = OpenBoard();
  ASSERT_NE(board, nullptr);
  // The path is taken before anything is pressed, and the last check looks for a file there:
  // applying the settings must not create it.
  const std::string ini = game_->GetGameIniPath();
  Toggle();
  // A press on the box itself toggles it too.
  Click(board->GetMusicBox());
  EXPECT_EQ(board->GetMusicBox()->GetChecked(), 1);
  // Ticking the box alone starts no music.
  EXPECT_FALSE(Played(sounds_, "defaultx10000"));
  // Emptied so that the entries checked below can only come from the press on OK: the music and
  // the button's two sounds.
  sounds_->played.clear();
  PressOk(board);
  EXPECT_EQ(Settings().music, 1);
  EXPECT_TRUE(Played(sounds_, "defaultx10000"));
  // The table's button sounds: the pointer entering, then the press.
  EXPECT_TRUE(Played(sounds_, "SndTouchButtonx1"));
  EXPECT_TRUE(Played(sounds_, "SndHitButtonx1"));
  EXPECT_FALSE(plat::FileExists(ini));
}

TEST_F(SettingsBoardTest, CancelPutsTheBoxesBackAndHidingKeepsTheUnappliedStates) {
  Settings().dialect = 1;
  Settings().reject_card_view = 1;
  CGameSetBoard* board = OpenBoard();
  ASSERT_NE(board, nullptr);
  // Music, effects, dialect, pass sound and reject ask are 0, 0, 1, 0, 1 here. One press on each
  // label turns every value over, giving 1, 1, 0, 1, 0 in the boxes, while this copy stays the
  // measure for the settings.
  const std::vector<int> stored = Stored();
  Toggle();
  for (CheckBox* box : {board->GetMusicBox(), board->GetEffectsBox(), board->GetDialectBox(),
                        board->GetPassSoundBox(), board->GetRejectAskBox()})
    PressLabel(box);
  EXPECT_EQ(States(board), (std::vector<int>{1, 1, 0, 1, 0}));
  // Hidden by the title button and shown again: still the toggled states.
  Toggle();
  // The second toggle shows the board again. Hiding is not Cancel: neither hiding nor showing
  // reloads the boxes from the settings.
  Toggle();
  EXPECT_EQ(States(board), (std::vector<int>{1, 1, 0, 1, 0}));
  PressCancel(board);
  EXPECT_FALSE(board->IsShown());
  // Only Cancel brings the stored values back into the boxes.
  EXPECT_EQ(States(board), (std::vector<int>{0, 0, 1, 0, 1}));
  EXPECT_EQ(Stored(), stored);
  // The music box was ticked for a while, but without OK nothing was applied.
  EXPECT_FALSE(Played(sounds_, "defaultx10000"));
}

// ---- New-player guide

class GuideBoardTest : public GameBoardsTest {
 protected:
  // With remind at 0 the guide opens together with the view; with 1 it is made but stays closed.
  // The setting is written first because the view decides this while opening. As in OpenBoard, the
  // caller checks for null.
  CGameGuideBoard* OpenGuide(int remind) {
    Settings().guide_remind = remind;
    CMainGameView* view = OpenView();
    auto* guide = dynamic_cast<CGameGuideBoard*>(view->FindObjectByName("GameGuideBoard"));
    EXPECT_NE(guide, nullptr);
    return guide;
  }
  // The description starts empty, so nothing left over can be mistaken for an image. It needs the
  // view that OpenGuide opens.
  ImageDesc Image(const std::string& name) {
    ImageDesc d{};
    game_->view->GetImageDesc(&d, name.c_str(), 0);
    return d;
  }
  // The word picture shows that page's caption.
  bool ShowsWord(CGameGuideBoard* g, int page) {
    // Pages are counted from 0 here and in the image names, but from 1 in GetPage(), where 0 means
    // closed. Caption bit_word_0 therefore goes with GetPage() 1, and bit_word_5 with 6. The
    // images are compared by identity, not by their pixels.
    ImageDesc shown{}, wanted = Image("bit_word_" + std::to_string(page));
    g->GetWord()->GetFrameInfo(&shown);
    return shown.image == wanted.image && g->GetWord()->IsShown();
  }
};

TEST_F(GuideBoardTest, AFreshGuideOpensAtItsFirstPageAndTheNextButtonReachesTheLast) {
  CGameGuideBoard* guide = OpenGuide(0);
  ASSERT_NE(guide, nullptr);
  EXPECT_TRUE(guide->IsShown());
  EXPECT_EQ(guide->GetPage(), 1);
  EXPECT_TRUE(ShowsWord(guide, 0));
  ASSERT_NE(guide->GetMovie(), nullptr);
  EXPECT_TRUE(guide->GetMovie()->IsShown());
  ImageDesc movie{};
  guide->GetMovie()->GetFrameInfo(&movie);
  EXPECT_EQ(movie.image, Image("bit_movie_0").image);
  EXPECT_TRUE(guide->GetNextButton()->IsShown());
  EXPECT_FALSE(guide->GetKnowButton()->IsShown());
  // Both answer the keyboard; only the know button is silent on entering.
  for (Button* b : {guide->GetNextButton(), guide->GetKnowButton()}) {
    EXPECT_EQ(b->GetStyle(), Button::kKeyboard);
    EXPECT_EQ(b->GetSound(2), "SndHitButton");
  }
  EXPECT_EQ(guide->GetNextButton()->GetSound(1), "SndTouchButton");
  EXPECT_EQ(guide->GetKnowButton()->GetSound(1), "");
  // Centred on the table board, above the table's own objects.
  GameObject* face = guide->GetFace();
  EXPECT_EQ(face->GetX(), 512);
  EXPECT_EQ(face->GetY(), 360);
  EXPECT_EQ(guide->GetZ(), 80000.0);

  // The animation loops: its frames move on with the clock.
  const int32_t first = guide->GetMovie()->GetFrameIndex();
  // Waits for any other frame instead of a certain one, so the test does not depend on the
  // animation's speed. It gives up after 100 rounds of 50, that is 5000 on the clock.
  for (int i = 0; i < 100 && guide->GetMovie()->GetFrameIndex() == first; ++i) {
    clock_.Advance(50);
    Deliver();
  }
  EXPECT_NE(guide->GetMovie()->GetFrameIndex(), first);

  // Five presses lead from page 1 to page 6. The animation goes with captions 0 to 2 and is hidden
  // from caption 3 on, so the third press is the one that takes it away.
  for (int page = 1; page <= 5; ++page) {
    SCOPED_TRACE(page);
    Click(guide->GetNextButton());
    EXPECT_EQ(guide->GetPage(), page + 1);
    EXPECT_TRUE(ShowsWord(guide, page));
    EXPECT_EQ(guide->GetMovie()->IsShown() != 0, page < 3);
  }
  // The last three captions fill the page area's centre.
  EXPECT_EQ(guide->GetWord()->GetX(), guide->GetPageArea()->GetX());
  EXPECT_EQ(guide->GetWord()->GetY(), guide->GetPageArea()->GetY());
  EXPECT_FALSE(guide->GetNextButton()->IsShown());
  EXPECT_TRUE(guide->GetKnowButton()->IsShown());

  // A further next changes nothing; the know button closes.
  EngineEvent next{guide->GetID(), CMD_GUIDE_NEXT, 0, 0};
  // The command still counts as handled on the last page, though the page and its caption stay.
  EXPECT_EQ(guide->OnEvent(&next), 1);
  EXPECT_EQ(guide->GetPage(), 6);
  EXPECT_TRUE(ShowsWord(guide, 5));
  Click(guide->GetKnowButton());
  EXPECT_FALSE(guide->IsShown());
  // Closing resets the page to 0, and the next opening relies on that to begin at page 1.
  EXPECT_EQ(guide->GetPage(), 0);
}

TEST_F(GuideBoardTest, ClosedOnAMiddlePageItOpensAgainAtTheFirst) {
  CGameGuideBoard* guide = OpenGuide(0);
  ASSERT_NE(guide, nullptr);
  guide->ShowNextPage();
  guide->ShowNextPage();
  guide->ShowNextPage();
  // Page 4 is the first without the animation, so reopening has to bring back the picture and the
  // caption's place as well as the number.
  EXPECT_EQ(guide->GetPage(), 4);
  EXPECT_FALSE(guide->GetMovie()->IsShown());
  // The close button in the corner.
  GameObject* face = guide->GetFace();
  // The offsets are from the face's top right corner, 16 inwards and 32 down.
  Press(face->GetRight() - 16, face->GetTop() + 32);
  EXPECT_FALSE(guide->IsShown());
  // The buttons go with the guide and must not stay behind on the table.
  EXPECT_FALSE(guide->GetNextButton()->IsShown());
  guide->ShowNextPage();
  // The same call that turns a page also opens a closed guide: from 0 it goes to 1, not from 4 to
  // 5.
  EXPECT_EQ(guide->GetPage(), 1);
  EXPECT_TRUE(ShowsWord(guide, 0));
  // Beside the animation the caption stands 80 right of the area's centre; on page 4 it had the
  // centre to itself.
  EXPECT_EQ(guide->GetWord()->GetX(), guide->GetPageArea()->GetX() + 80);
  EXPECT_TRUE(guide->GetMovie()->IsShown());
  EXPECT_TRUE(guide->GetNextButton()->IsShown());
}

TEST_F(GuideBoardTest, BackAtARunningGameTheGuideStaysClosed) {
  CGameGuideBoard* guide = OpenGuide(0);
  ASSERT_NE(guide, nullptr);
  ASSERT_TRUE(guide->IsShown()) << "a new player's table, before its first game";
  // The entry finds the game running (a client started again after a crash).
  EngineEvent rejoined{0, CMD_ENTER_GAME_IN_PROGRESS, 0, 0};
  game_->view->OnEvent(&rejoined);
  // The event went to the view, not to the guide, so it is the view that has to close it.
  EXPECT_FALSE(guide->IsShown());
  EXPECT_EQ(Settings().guide_remind, 0) << "it opens again at a table that has not begun";
}

TEST_F(GuideBoardTest, TheCheckAreaAndTheBoxKeepTheSettingWithTheBox) {
  CGameGuideBoard* guide = OpenGuide(0);
  ASSERT_NE(guide, nullptr);
  CheckBox* box = guide->GetCheckBox();
  Canvas* area = guide->GetCheckArea();
  ASSERT_NE(box, nullptr);
  ASSERT_NE(area, nullptr);
  EXPECT_EQ(box->GetChecked(), 0);
  // The area starts at the box's left edge, so it lies under the box as well as the label. A press
  // on the box must still count once: if both answered, the tick would be set and taken away
  // again.
  EXPECT_EQ(area->GetLeft(), box->GetLeft());
  // Over the label: on, then off again.
  const double label_x = box->GetRight() + 30;
  Press(label_x, box->GetY());
  EXPECT_EQ(box->GetChecked(), 1);
  // Unlike the settings board there is no OK here; the setting follows with the press itself.
  EXPECT_EQ(Settings().guide_remind, 1);
  Press(label_x, box->GetY());
  EXPECT_EQ(box->GetChecked(), 0);
  EXPECT_EQ(Settings().guide_remind, 0);
  // On the box itself.
  Click(box);
  EXPECT_EQ(box->GetChecked(), 1);
  EXPECT_EQ(Settings().guide_remind, 1);
}

TEST_F(GuideBoardTest, ATickedBoxKeepsTheGuideClosedAndIsShownTicked) {
  CGameGuideBoard* guide = OpenGuide(1);
  ASSERT_NE(guide, nullptr);
  EXPECT_FALSE(guide->IsShown());
  EXPECT_EQ(guide->GetPage(), 0);
  EXPECT_EQ(guide->GetCheckBox()->GetChecked(), 1);
}

// The guide's parts are separate objects with their own positions, so the drag must carry each of
// them by the same amount.
TEST_F(GuideBoardTest, DraggingTheBackgroundMovesTheWholeGuide) {
  CGameGuideBoard* guide = OpenGuide(0);
  ASSERT_NE(guide, nullptr);
  GameObject* face = guide->GetFace();
  GameObject* parts[] = {face, guide->GetNextButton(), guide->GetCheckBox(), guide->GetCheckArea(),
                         guide->GetPageArea(), guide->GetWord(), guide->GetMovie(), guide->GetKnowButton()};
  // Positions before the drag, in the order of parts, so that index i means the same object in
  // both.
  std::vector<std::pair<double, double>> before;
  for (GameObject* p : parts) before.emplace_back(p->GetX(), p->GetY());
  // On the background near its top left, away from every part.
  const int x = static_cast<int>(face->GetLeft()) + 12, y = static_cast<int>(face->GetTop()) + 12;
  Render();
  DragPointer(input_, x, y, 30, 15, 3, [&] { Deliver(); });
  for (size_t i = 0; i < std::size(parts); ++i) {
    SCOPED_TRACE(i);
    // Expects the full drag, 30 right and 15 down, with half a pixel for rounding.
    EXPECT_NEAR(parts[i]->GetX(), before[i].first + 30, 0.5);
    EXPECT_NEAR(parts[i]->GetY(), before[i].second + 15, 0.5);
  }
  // The next layout puts it back on the table's centre.
  Resize(1024, 720);
  // The size is the one the view already had. Laying out again is enough to drop the dragged
  // position, and 1024 halved is 512.
  EXPECT_EQ(face->GetX(), 512);
}

}  // namespace
