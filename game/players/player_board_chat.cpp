// The game board's chat bubble: a seated player's text beside the board for
// five seconds, laid out as mark-up text, or run by run with animated
// emoticons when it holds a code.
#include <memory>
#include <string>

#include "engine/objects/canvas.h"
#include "engine/objects/markup_text_renderer.h"
#include "engine/objects/picture.h"
#include "frame/ui/board/game_frame_board.h"
#include "game/players/chat_bubble_text.h"
#include "game/players/player_board_small.h"
#include "platform/text/text_codec.h"

namespace {

// Follows the bubble text's position and shows and hides with it.
constexpr uint32_t kLinkFollowShown = 0x1900A2;
constexpr int32_t kLineWidth = 160;
constexpr int32_t kEmoticonSize = 48;
constexpr int32_t kPenStartY = 34;
constexpr int32_t kTallLine = 48, kShortLine = 14;

}  // namespace

int PlayerBoardSmall::HasEmoticonCode(std::string_view text) { return FindEmoticonCode(text) >= 0 ? 1 : 0; }

// Replaces whatever the bubble shows: the old text, emoticons and timer go first, then frame and
// text are drawn while the bubble is hidden, and a new wait is started. Without the canvases, or
// on a table under 600 high, the call returns before touching anything, so an earlier bubble keeps
// its timer.
void PlayerBoardSmall::ShowChat(std::string text) {
  if (!bubble_ || !bubble_text_) return;
  const Rect table = GetTableBoardRect();
  if (table.bottom - table.top < kMinTableHeight) return;
  bubble_->Hide();
  bubble_->Refresh();
  ClearChatBubble();
  // A wait left running from the previous message would reach OnEvent and hide this one before its
  // five seconds are over.
  if (chat_timeout_) CancelAction(static_cast<uint32_t>(chat_timeout_));
  chat_timeout_ = 0;
  bubble_->Clear();

  const ImageDesc frame = ImageOf("chat", seat_ == 1 ? 3 : seat_ == 2 ? 4 : 0);
  bubble_->DrawImage(&frame, (kBubbleWidth - frame.width) / 2, (kBubbleHeight - frame.height) / 2, -1, -1, 0, 1.0);

  bubble_text_->Clear();
  bubble_text_->SetTextColour(0x01CFFB, 1.0);
  bubble_text_->SetFont(15, 400, "宋体");
  if (HasEmoticonCode(text)) {
    LayoutRichChat(text);
  } else {
    // Another player's words: drawn as they came, never as tags.
    bubble_text_->DrawPlainText(0, 0, text.c_str());
  }
  bubble_text_->Refresh();

  PlaceChatBubble();
  bubble_->Show();
  bubble_->Refresh();
  const EngineEvent timeout{GetID(), CMD_BOARD_CHAT_TIMEOUT, 0, 0};
  chat_timeout_ = StartWait(kChatShowMs, &timeout);
}

// Sets the bubble's position from the seat's table edge, the board height and half the bubble's
// size. On a table at (0, 0) of 1024 x 768 with a board height of 100, seat 0 gets x = 512 - 250 =
// 262 and y = 768 - 100 - 70 - 150 = 448. An unknown seat leaves it where it was.
void PlayerBoardSmall::PlaceChatBubble() {
  if (!bubble_) return;
  const Rect r = GetTableBoardRect();
  const int32_t L = r.left, T = r.top, W = r.right - r.left, H = r.bottom - r.top;
  if (H < kMinTableHeight) {
    HideAndRefresh(bubble_);
    return;
  }
  const double h = BoardHeight();
  const double bw = kBubbleWidth, bh = kBubbleHeight;
  double x = 0, y = 0;
  switch (seat_) {
    case 0:
      x = L + W / 2 - 250;
      y = static_cast<int32_t>(T + H - h - bh / 2 - 150);
      break;
    case 1:
      x = static_cast<int32_t>(L + h + bw / 2 + 130);
      y = T + H / 2 - 100;
      break;
    case 2:
      x = L + W / 2 - 200;
      y = static_cast<int32_t>(T + h + bh / 2 + 28);
      break;
    case 3:
      x = static_cast<int32_t>(L + W - h - bw / 2 - 130);
      y = T + H / 2 - 95;
      break;
    default:
      return;
  }
  bubble_->MoveTo(x, y);
  bubble_->Refresh();
}

// The links go before the pictures, so the text canvas holds no child that has already been
// destroyed.
void PlayerBoardSmall::ClearChatBubble() {
  if (bubble_text_) bubble_text_->ClearChildLinks();
  for (Picture* p : emoticons_) DestroyObject(p, 0);
  emoticons_.clear();
}

// Walks the text with one pen (x, y) shared by text and emoticons, so each piece starts where the
// last one ended.
void PlayerBoardSmall::LayoutRichChat(std::string_view text) {
  bubble_text_->SetSpacing(0, 0);
  // A cut at the work buffer's end never leaves half a character behind.
  const std::string work = RichChatWorkText(text);

  TextStyle style;
  bubble_text_->GetTextStyle(&style);
  auto measure = std::make_unique<MarkupTextRenderer>();
  measure->SetStyle(&style);
  // One wide and one narrow sample, measured in the canvas's own style, give the two advances used
  // for the whole text; characters are not measured singly.
  measure->MeasureHeight(1000, "我");
  const int32_t wd = measure->WidestExtent();
  measure->MeasureHeight(1000, "w");
  const int32_t ws = measure->WidestExtent();
  measure.reset();

  int32_t x = 0, y = kPenStartY;
  std::string_view rest(work);
  std::string piece;
  while (!rest.empty()) {
    if (TakeChatToken(&rest, &piece))
      PlaceEmoticon(EmoticonImageName(piece), &x, &y);
    else
      PlaceChatText(piece, &x, &y, wd, ws, true);
  }
}

// Draws character by character and wraps before one that would pass the line width. With wd = 16,
// ten wide characters fill 160 exactly and the eleventh starts a new line.
void PlayerBoardSmall::PlaceChatText(std::string_view run, int32_t* x, int32_t* y, int32_t wd, int32_t ws, bool tall) {
  for (size_t i = 0; i < run.size();) {
    const bool wide = plat::IsGbkLeadByte(static_cast<unsigned char>(run[i]));
    // A lead byte without its second byte is no character: it is dropped.
    if (wide && i + 1 >= run.size()) break;
    const size_t n = wide ? 2 : 1;
    const int32_t width = wide ? wd : ws;
    if (*x + width > kLineWidth) {
      *x = 0;
      *y += tall ? kTallLine : kShortLine;
    }
    const std::string ch(run.substr(i, n));
    bubble_text_->DrawPlainText(*x, *y, ch.c_str());
    *x += width;
    i += n;
  }
}

// Returns 1 when a picture was placed. A name without an image returns before the pen moves and
// leaves no gap. Three emoticons fit a line: after them x is 144, and 144 + 48 passes 160.
int PlayerBoardSmall::PlaceEmoticon(const std::string& name, int32_t* x, int32_t* y) {
  ImageDesc d{};
  GetImageDesc(&d, name.c_str(), 0);
  if (!d.image) return 0;
  if (*x + kEmoticonSize > kLineWidth) {
    *x = 0;
    *y += kEmoticonSize;
  }
  const double cx = static_cast<int32_t>(bubble_text_->GetLeft() + *x + kEmoticonSize / 2);
  // The picture's lower edge lies 14 below the pen's y. On the first line, y = 34, the centre is
  // 24 below the canvas top, so the picture covers 0 to 48.
  const double cy = static_cast<int32_t>(bubble_text_->GetTop() + *y + 14 - kEmoticonSize / 2);
  // A picture that would reach or pass the canvas's lower edge is left out: on the second line y =
  // 82 puts its edge at 96, beyond the 75 of the canvas.
  if (!(bubble_text_->GetBottom() > cy + kEmoticonSize / 2)) return 0;
  Picture* p = NewPicture(&d);
  if (!p) return 0;
  p->SetTopLayer();
  bubble_text_->AddChild(p, kLinkFollowShown);
  p->SetZ(bubble_text_->GetZ() + 0.0000001);
  p->MoveTo(cx, cy);
  p->Refresh();
  StartFrameAnimation(p, 0, -1, 0, 0, nullptr);
  // ClearChatBubble destroys what this list holds, so each placed picture has to be entered.
  emoticons_.push_back(p);
  *x += kEmoticonSize;
  return 1;
}
