// The game's side-panel layer under the game's own frame board, beside the
// real table view: the input bar's quick-chat phrases and what picking one
// sends, faces sent at once or put into the edit (with the table's cards
// redrawn), and the input bar laid out as wide as the panel.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/objects/richtext/rich_text_edit.h"
#include "engine/objects/widgets/menu_item_object.h"
#include "engine/objects/widgets/menu_object.h"
#include "frame/ui/chat/input_bar.h"
#include "frame/ui/side_panel/side_panel_commands.h"
#include "game/cards/card_view_base.h"
#include "game/frame/game_frame.h"
#include "game/frame/game_system_bar_layer.h"
#include "game/view/main_game_view.h"
#include "game/view/voice_line_keys.h"
#include "tests/frame/ui/side_panel_test_env.h"

namespace {

// The game's frame board; the test engine has the skin's packs already.
class PanelGameFrame : public CGameFrame {
 public:
  void LoadResourcePacks() override {}
};

class GameSidePanelTest : public SidePanelTest {
 protected:
  void StartGame(int w = 1100, int h = 700) {
    services_.work_area = plat::RECT{0, 0, w, h};
    StartEngine(w, h);
    game_frame_ = StartBoard<PanelGameFrame>();
    layer_ = dynamic_cast<GameSystemBarLayer*>(game_frame_->GetSystemBarLayer());
    ASSERT_NE(layer_, nullptr);
    bar_ = layer_->GetInputBar();
    ASSERT_NE(bar_, nullptr);
    view_ = dynamic_cast<CMainGameView*>(game_frame_->FindObjectByName("MainGame"));
    ASSERT_NE(view_, nullptr);
  }
  void Pick(uint32_t code, const char* face) {
    const EngineEvent e{layer_->GetID(), code, reinterpret_cast<uintptr_t>(face), 0};
    layer_->OnEvent(&e);
  }

  PanelGameFrame* game_frame_ = nullptr;
  GameSystemBarLayer* layer_ = nullptr;
  InputBar* bar_ = nullptr;
  CMainGameView* view_ = nullptr;
};

TEST(QuickChatPhrasesTest, TheTablesShareTheirFirstPhrase) {
  EXPECT_STREQ(VoiceLineKeys[7], QuickChatPhrases[0]);
  EXPECT_STREQ(QuickChatPhrases[0], "霸道！");
  EXPECT_STREQ(QuickChatPhrases[12], "真不好意思，我要离开一下");
}

TEST_F(GameSidePanelTest, TheQuickChatListHoldsTheGamesPhrasesAndAPickSendsOne) {
  StartGame();
  MenuObject* menu = bar_->GetQuickChatMenu();
  ASSERT_NE(menu, nullptr);
  ASSERT_EQ(menu->GetItemCount(), kQuickChatPhraseCount);
  for (int i = 0; i < kQuickChatPhraseCount; ++i) EXPECT_EQ(menu->GetItem(i)->GetCaption(), QuickChatPhrases[i]) << i;

  // The row's own click reaches the layer, which sends the phrase and closes the list.
  bar_->ToggleQuickChat();
  EXPECT_TRUE(menu->IsShown());
  menu->GetItem(5)->OnClick();
  EXPECT_EQ(panel_.sent, std::vector<std::string>{QuickChatPhrases[5]});
  EXPECT_FALSE(menu->IsShown());
}

TEST_F(GameSidePanelTest, AFaceIsSentAtOnceUnlessALineIsBeingWrittenWhereItGoesInAndTheCardsAreRedrawn) {
  StartGame();
  RichTextEdit* edit = bar_->GetEdit();
  ASSERT_NE(edit, nullptr);
  CCardViewBase* card = view_->GetCardView(0);
  ASSERT_NE(card, nullptr);
  // A card whose state changed without a redraw yet: a redraw flips its visibility.
  auto stale = [&] {
    const bool shown = card->IsShown() != 0;
    card->state = shown ? CARD_HIDDEN : CARD_DECK;
    return shown;
  };

  bool was = stale();
  edit->Hide();
  Pick(CMD_FACE_PICKED, "/:01");
  EXPECT_EQ(panel_.sent, std::vector<std::string>{"/:01"});
  EXPECT_EQ(edit->GetText(), "");
  EXPECT_EQ(card->IsShown() != 0, was);

  // Open but empty: the face is a chat of its own too.
  edit->Show();
  clock_.Advance(SystemBarLayer::kChatGapMs);
  Pick(CMD_FACE_PICKED, "/:02");
  EXPECT_EQ(panel_.sent, (std::vector<std::string>{"/:01", "/:02"}));
  EXPECT_EQ(edit->GetText(), "");

  // A line being written: the face joins it.
  was = stale();
  bar_->AppendInput("hi");
  clock_.Advance(SystemBarLayer::kChatGapMs);
  Pick(CMD_FACE_PICKED, "/:03");
  EXPECT_EQ(panel_.sent.size(), 2u);
  EXPECT_EQ(edit->GetText(), "hi/:03");
  EXPECT_NE(card->IsShown() != 0, was);

  // The picker's insert command goes into the edit even while it is closed.
  was = stale();
  edit->Hide();
  Pick(CMD_FACE_INTO_EDIT, "/:04");
  EXPECT_EQ(panel_.sent.size(), 2u);
  EXPECT_EQ(edit->GetText(), "hi/:03/:04");
  EXPECT_NE(card->IsShown() != 0, was);
}

TEST_F(GameSidePanelTest, TheInputBarIsAsWideAsThePanelOnItsBottomEdge) {
  for (int w : {1100, 1301}) {
    SCOPED_TRACE(w);
    StartGame(w, 700);
    Rect r{};
    layer_->GetRect(&r);
    const int width = r.right - r.left;
    ASSERT_GT(width, 0);
    const int height = static_cast<int>(bar_->GetHeight());
    ASSERT_GT(height, 0);
    EXPECT_EQ(bar_->GetWidth(), width);
    EXPECT_DOUBLE_EQ(bar_->GetLeft(), r.left);
    EXPECT_DOUBLE_EQ(bar_->GetRight(), r.right);
    EXPECT_DOUBLE_EQ(bar_->GetY(), r.bottom - height / 2);
    GameObject* face = bar_->GetFace();
    ASSERT_NE(face, bar_);
    EXPECT_EQ(face->GetWidth(), width);
    EXPECT_EQ(face->GetHeight(), height);
    core_.reset();
  }
}

}  // namespace
