// The frame board's creation, metrics, frame edges, decoration, layout and
// the portraits.
#include "frame/ui/board/game_frame_board.h"

#include <algorithm>

#include "engine/core/util/format_text.h"
#include "engine/objects/button.h"
#include "engine/objects/canvas.h"
#include "engine/objects/deferred_message_object.h"
#include "engine/objects/engine_error_box.h"
#include "engine/objects/picture.h"
#include "engine/objects/widgets/image_text_object.h"
#include "frame/ui/board/frame_commands.h"
#include "frame/ui/board/frame_services.h"
#include "frame/ui/side_panel/splitter_bar.h"
#include "frame/ui/board/table_board_base.h"
#include "platform/files/files.h"

namespace {

// The process's frame board, set by the constructor and cleared by the destructor. The free
// functions below and FrameServices::GetFrameBoard reach the board through it, so they must cope
// with null.
GameFrameBoard* g_instance = nullptr;

constexpr uint32_t kKey = 0xFF00FF;
// Edges whose picture the skin lacks show in this colour.
constexpr uint32_t kMissingEdgeKey = 0x4CB122;
constexpr uint32_t kTitleLinks = 0x1980A3;
constexpr uint32_t kFeeTextLinks = 0x180A3;
// Above the cards of the table view (played ones below 6000).
constexpr double kMatchTextZ = 10000;

// The descriptor's image is null when the skin has no such picture; callers test it before they
// rely on the width and height.
ImageDesc Lookup(EngineObject* o, const char* name, int frame = 0) {
  ImageDesc d;
  o->GetImageDesc(&d, name, frame);
  return d;
}


}  // namespace

GameFrameBoard* GameFrameBoard::Instance() { return g_instance; }

// fills_work_area_ has to be set before the widths are asked for: GetSidePanelWidth answers a flat
// 250 while it is 0. A board built later replaces the earlier one as the instance.
GameFrameBoard::GameFrameBoard() {
  g_instance = this;
  fills_work_area_ = 1;
  side_panel_width_ = GetSidePanelWidth();
  side_panel_open_width_ = GetSidePanelWidth();
}

GameFrameBoard::~GameFrameBoard() {
  // Cleared only while it still points here, so that destroying an old board does not unhook a
  // newer one.
  if (g_instance == this) g_instance = nullptr;
}

// Until a table board is set the whole screen stands in for it, so layout and decoration have a
// rectangle to work with.
Rect GameFrameBoard::GetTableRect() {
  Rect r{0, 0, GetScreenWidth(), GetScreenHeight()};
  if (table_board_) table_board_->GetRect(&r);
  return r;
}

Rect GameFrameBoard::GetSystemBarRect() {
  Rect r{0, 0, GetScreenWidth(), GetScreenHeight()};
  if (system_bar_layer_) system_bar_layer_->GetRect(&r);
  return r;
}

// Empty when there is no frame board, unlike the member function, which falls back to the screen.
Rect GetTableBoardRect() {
  GameFrameBoard* board = GameFrameBoard::Instance();
  return board ? board->GetTableRect() : Rect{};
}

Rect GetSystemBarLayerRect() {
  GameFrameBoard* board = GameFrameBoard::Instance();
  return board ? board->GetSystemBarRect() : Rect{};
}

std::string GetPortraitImage(int character_id, int size_type) {
  GameFrameBoard* board = GameFrameBoard::Instance();
  return board ? board->LoadPortraitImage(character_id, size_type) : std::string();
}

// ---- Creation

void GameFrameBoard::OnCreate() {
  SetName(kObjectName);
  // From here on the engine's failure boxes are drawn in the window itself.
  auto* error_box = new EngineErrorBox;
  Register(error_box);
  // An object that could not be registered is still held by its creator alone and must be deleted
  // here. The same check follows the other Register calls on objects made with new in these
  // methods.
  if (!error_box->IsRegistered()) delete error_box;
  // The order matters: the packs hold the pictures that the metrics and the parts look up, and
  // CreateDecoration sizes and draws the canvases that CreateFrameParts makes.
  LoadResourcePacks();
  InitMetrics();
  CreateFrameParts();
  CreateDecoration();
  CreateChildBoards();
  if (GetFrameServices().IsMatchRoom()) CreateMatchObjects();
}

// Makes what only a match room shows. Most of it gets its place in OnLayout, which skips whatever
// was not made here, so each member may stay null.
void GameFrameBoard::CreateMatchObjects() {
  FrameServices& services = GetFrameServices();
  ImageDesc d = Lookup(this, "animation_WaitArrangeTable");
  waiting_picture_ = NewPicture(&d);
  if (waiting_picture_) waiting_picture_->SetTopLayer();
  if (!deferred_messages_) {
    deferred_messages_ = new DeferredMessageObject;
    Register(deferred_messages_);
    if (!deferred_messages_->IsRegistered()) {
      delete deferred_messages_;
      deferred_messages_ = nullptr;
    }
  }
  // Makes a text whose characters are pictures: the words come from one image and the digits from
  // a shared one, so a line can mix both. Only characters bound here have a picture, so a new
  // wording needs its characters added to the string and to the image. Returns null when
  // registration fails.
  auto make_text = [this](const char* characters, const char* image) -> ImageTextObject* {
    auto* text = new ImageTextObject;
    Register(text);
    if (!text->IsRegistered()) {
      delete text;
      return nullptr;
    }
    text->Create(40, 42, 18);
    text->BindCharacters(characters, image);
    text->BindCharacters("0123456789", "digit_waitmatchstart");
    text->Refresh();
    return text;
  };
  const bool before_start = services.IsMatchBeforeStart() != 0;
  // Made only for a match that has not started; elsewhere the pointer stays null.
  if (!countdown_text_ && before_start) countdown_text_ = make_text("比赛倒计时:天时分秒小", "word_waitmatchstart");
  // A click comes back to this board as an event with the given command code. Registration comes
  // first and creation after it, so a refused button is deleted before it gets a picture.
  auto make_button = [this](const char* image, uint32_t code) -> Button* {
    auto* button = new Button;
    Register(button);
    if (!button->IsRegistered()) {
      delete button;
      return nullptr;
    }
    ImageDesc desc = Lookup(this, image);
    EngineEvent click{GetID(), code, 0, 0};
    button->Create(&desc, &click, Button::kKeyboard, 0);
    button->SetInputEnabled(1);
    return button;
  };
  sign_up_button_ = make_button("btn_signup", CMD_MATCH_SIGN_UP);
  give_up_button_ = make_button("btn_giveup", CMD_MATCH_GIVE_UP);
  if (!sign_up_fee_text_ && before_start) {
    sign_up_fee_text_ = make_text("比赛倒计时:天时分秒小报名费银两通宝", "word_waitmatchstart");
    // As a child of the button the fee text has no line of its own in OnLayout; only the button is
    // placed there.
    if (sign_up_fee_text_ && sign_up_button_) sign_up_button_->AddChild(sign_up_fee_text_, kFeeTextLinks);
  }
  if (!wash_turn_text_) wash_turn_text_ = make_text("定局淘汰第轮", "word_washturn");
  if (!rest_table_text_) {
    rest_table_text_ = make_text("还有桌游戏中前名晋级，", "word_resttable");
    // Positions are centres, so half the text's height is taken off as well. With the picture's
    // top at 300 and a text 40 high the centre is at 270 and the text ends at 290, 10 above the
    // picture. OnLayout places it again with a gap of 5.
    if (rest_table_text_ && waiting_picture_)
      rest_table_text_->MoveTo(waiting_picture_->GetX(),
                               waiting_picture_->GetTop() - rest_table_text_->GetHeight() / 2 - 10);
  }
  // The texts stand at the table's middle, where the undealt cards lie and
  // fly out: they are drawn over every card, under the boxes of the top layer.
  for (ImageTextObject* text : {countdown_text_, wash_turn_text_, rest_table_text_})
    if (text) text->SetZ(kMatchTextZ);
}

// Publishes the sizes and colours as numbered parameters of the engine. It runs after the resource
// packs are loaded, because the scroll bar's height is taken from a picture.
void GameFrameBoard::InitMetrics() {
  SetIntParam(kParamListFixed1, 28);
  SetIntParam(kParamListFixed2, 22);
  SetIntParam(kParamUserRowHeight, 26);
  SetIntParam(kParamAdvertRowHeight, 70);
  // The skin may name its own scroll bar picture; null or an empty name selects the standard one.
  const char* scroll = GetStringParam(kParamHorzScrollBack);
  ImageDesc d = Lookup(this, scroll && *scroll ? scroll : "ScrollBar_HorzBack");
  // A negative height is never stored; it becomes 0.
  SetIntParam(kParamScrollBarHeight, std::max(d.height, 0));
  SetIntParam(kParamBoxStack, 1);
  SetIntParam(kParamChatColour1, 0x147800);
  SetIntParam(kParamChatColour2, 0xE6641E);
}

// Two ninths of the work area, at least 250, and a fixed 282 from 1280 up. A width of 1200 gives
// 266; 1024 would give 227 and is raised to 250.
int GameFrameBoard::GetSidePanelWidth() {
  if (!fills_work_area_) return 250;
  const plat::RECT area = GetFrameServices().GetWorkArea();
  const int w = area.right - area.left;
  if (w >= 1280) return 282;
  return std::max(2 * w / 9, 250);
}

// Uses the same limit of 1280 as the side panel, so a narrow desktop gets both the small window
// and the narrower panel.
int GameFrameBoard::GetNormalWindowWidth() {
  const plat::RECT area = GetFrameServices().GetWorkArea();
  return area.right - area.left < 1280 ? 800 : 1050;
}

void GameFrameBoard::SetMainGameBoard(Board* board) {
  table_board_ = board;
  // Null only forgets the board: nothing is unregistered or deleted here, and GetTableRect goes
  // back to the whole screen.
  if (!board) return;
  board->SetName("MainGame");
  Register(board);
  // The recorder (or, in replay mode, the player) must exist before the start
  // message reaches the table board.
  if (auto* table = dynamic_cast<TableBoardBase*>(board); table && board->IsRegistered()) table->CreateReplayBoard();
}

// The counterpart of SetMainGameBoard for the side panel's layer; null only clears the pointer
// here too.
void GameFrameBoard::SetSubSystemBoard(Board* layer) {
  system_bar_layer_ = layer;
  if (!layer) return;
  layer->SetName("SubSystem");
  Register(layer);
}

// Both boards get their hook before the table entry is requested. The result of the entry is not
// looked at here.
void GameFrameBoard::OnBoardHook() {
  if (table_board_) table_board_->OnBoardHook();
  if (system_bar_layer_) system_bar_layer_->OnBoardHook();
  GetFrameServices().EnterTable();
}

// ---- Frame parts

void GameFrameBoard::ReadEdgeSizes() {
  // An edge is as thick as its picture. Without a picture the default applies, which left and
  // right share. CreateFrameParts calls this before it makes the canvases, and the drawing methods
  // reuse the stored sizes.
  const ImageDesc top = Lookup(this, "Frame_Top"), bottom = Lookup(this, "Frame_Bottom");
  const ImageDesc left = Lookup(this, "Frame_Left"), right = Lookup(this, "Frame_Right");
  top_height_ = top.image ? top.height : default_top_height_;
  bottom_height_ = bottom.image ? bottom.height : default_bottom_height_;
  left_width_ = left.image ? left.width : default_side_width_;
  right_width_ = right.image ? right.width : default_side_width_;
}

// Returns an existing edge unchanged, so repeated creation does not replace canvases. A new one is
// at least 1 x 1, even for a zero width or height; its real size is set when it is drawn. The
// result can be null, and the drawing methods test for that.
Canvas* GameFrameBoard::MakeEdge(Canvas* edge, int32_t width, int32_t height, bool have_image) {
  if (edge) return edge;
  auto* canvas = dynamic_cast<Canvas*>(NewCanvas(std::max(width, 1), std::max(height, 1),
                                                 have_image ? kKey : kMissingEdgeKey));
  return canvas;
}

// Makes one button of the title bar, or null when registration fails. It has no position yet:
// CreateFrameTop lines the buttons up, and leaves no gap for a missing one.
Button* GameFrameBoard::MakeTitleButton(const char* image, uint32_t code) {
  auto* button = new Button;
  Register(button);
  if (!button->IsRegistered()) {
    delete button;
    return nullptr;
  }
  ImageDesc d = Lookup(this, image);
  EngineEvent click{GetID(), code, 0, 0};
  button->Create(&d, &click, Button::kKeyboard, 0);
  button->SetSound(1, "SndTouchButton");
  button->SetSound(2, "SndHitButton");
  button->SetInputEnabled(1);
  button->Show();
  return button;
}

void GameFrameBoard::CreateFrameParts() {
  const int32_t W = GetScreenWidth(), H = GetScreenHeight();
  ReadEdgeSizes();
  const bool top_image = Lookup(this, "Frame_Top").image != nullptr;
  // Noted before MakeEdge fills the pointer, so the mouse events are routed once, for a newly made
  // bar only.
  const bool new_top = frame_top_ == nullptr;
  frame_top_ = MakeEdge(frame_top_, W, top_height_, top_image);
  frame_left_ = MakeEdge(frame_left_, left_width_, H, Lookup(this, "Frame_Left").image != nullptr);
  frame_right_ = MakeEdge(frame_right_, right_width_, H, Lookup(this, "Frame_Right").image != nullptr);
  frame_bottom_ = MakeEdge(frame_bottom_, W, bottom_height_, Lookup(this, "Frame_Bottom").image != nullptr);
  if (new_top && frame_top_) {
    const uint32_t self = GetID();
    frame_top_->SetInputEnabled(1);
    // A double click on the bar sends the same command as the fit button.
    frame_top_->RouteEvent(EVENT_LBUTTON_DBLCLK, self, CMD_FRAME_FIT, 0, 0);
    frame_top_->RouteEvent(EVENT_LBUTTON_DRAG, self, CMD_FRAME_DRAG, 0, 0);
    frame_top_->RouteEvent(EVENT_LBUTTON_DOWN, self, CMD_FRAME_DRAG_BEGIN, 0, 0);
    frame_top_->RouteEvent(EVENT_LBUTTON_UP, self, CMD_FRAME_DRAG_END, 0, 0);
    // Losing the focus ends a drag just as releasing the button does; otherwise a drag whose
    // release never reaches the bar would stay open.
    frame_top_->RouteEvent(EVENT_KILL_FOCUS, self, CMD_FRAME_DRAG_END, 0, 0);
  }
  if (!close_button_) close_button_ = MakeTitleButton("btnFrameClose", CMD_FRAME_CLOSE);
  if (!fit_button_) fit_button_ = MakeTitleButton("btnFrameFit", CMD_FRAME_FIT);
  if (!min_button_) min_button_ = MakeTitleButton("btnFrameMin", CMD_FRAME_MINIMIZE);
  if (!settings_button_) settings_button_ = MakeTitleButton("btnSet2", CMD_FRAME_SETTINGS);
  if (!help_button_) help_button_ = MakeTitleButton("btnHelp2", CMD_FRAME_HELP);
  if (!shop_button_) shop_button_ = MakeTitleButton("btnShop2", CMD_FRAME_SHOP);
  if (!splitter_bar_) {
    splitter_bar_ = new SplitterBar;
    Register(splitter_bar_);
    if (!splitter_bar_->IsRegistered()) {
      delete splitter_bar_;
      splitter_bar_ = nullptr;
    }
  }
  const plat::RECT area = GetFrameServices().GetWorkArea();
  // On a desktop up to 800 wide the panel starts folded, which leaves the width to the table. The
  // open width is zeroed too; OnLayout reads it only while the bar is open.
  if (area.right - area.left <= 800 && splitter_bar_ && splitter_bar_->IsOpen()) {
    splitter_bar_->SetFolded(1);
    side_panel_open_width_ = 0;
  }
}

// Runs again at each layout: the bar is resized, cleared and redrawn for the current width, and
// its buttons are lined up anew. The title canvas is made and drawn once and afterwards only
// moved.
void GameFrameBoard::CreateFrameTop() {
  Canvas* top = frame_top_;
  if (!top) return;
  const int32_t W = GetScreenWidth();
  const int32_t th = top_height_;
  top->Resize(W, th);
  top->SetSize(W, th);
  top->Clear();
  const ImageDesc tile = Lookup(this, "Frame_Top");
  // The picture is repeated across the bar. The test for a positive width also keeps the loop from
  // running forever.
  if (tile.image && tile.width > 0)
    for (int32_t x = 0; x < W; x += tile.width) top->DrawImage(&tile, x, 0, tile.width, tile.height, 0, 1.0);
  const ImageDesc left = Lookup(this, "FramePatternLeft"), right = Lookup(this, "FramePatternRight");
  const ImageDesc middle = Lookup(this, "FramePatternMiddle");
  if (left.image) top->DrawImage(&left, 0, 0, left.width, left.height, 0, 1.0);
  if (right.image) top->DrawImage(&right, W - right.width, 0, right.width, right.height, 0, 1.0);
  if (middle.image) top->DrawImage(&middle, W / 2 - middle.width / 2, 0, middle.width, middle.height, 0, 1.0);
  // The bar lies over the other edges: 100100 against 100001 for the bottom and 100000 for the
  // sides. It therefore covers the upper ends of the sides, which run the full height.
  top->SetZ(100100);
  // Whole-number division, rounded up for an odd height: 25 gives 13.
  const double cy = (th + 1) / 2;
  top->MoveTo(W / 2.0, cy);
  top->Show();
  top->Refresh();

  // The buttons are packed from the right, starting 4 from the edge, in the order of the list
  // below. With W = 1000 and buttons 30 wide the close button is centred at 981 and the next one
  // at 951.
  double right_edge = W - 4;
  auto place = [&](Button* b) {
    if (!b) return;
    b->MoveTo(right_edge - b->GetWidth() / 2, cy);
    b->Refresh();
    right_edge -= b->GetWidth();
  };
  for (Button* b : {close_button_, fit_button_, min_button_, help_button_, settings_button_, shop_button_}) place(b);

  if (!title_canvas_) {
    // Icon and caption are drawn only here, so a title that changes later does not show. The
    // canvas is 200 wide, hence the 100 from the left edge to its centre below.
    title_canvas_ = dynamic_cast<Canvas*>(NewCanvas(200, th, kKey));
    if (title_canvas_) {
      title_canvas_->SetFont(12, 400, "宋体");
      title_canvas_->SetTextColour(GetFrameServices().GetTitleTextColor(), 1.0);
      const ImageDesc icon = Lookup(this, "GameIcon");
      if (icon.image) {
        title_canvas_->DrawImage(&icon, 10, (th + 1) / 2 - icon.height / 2, icon.width, icon.height, 0, 1.0);
        // The same picture stands for the window on the desktop.
        Canvas picture;
        // A canvas without a colour key that holds nothing but the icon. It ends with this block,
        // so the service must be done with the pixels when the call returns.
        picture.Create(icon.width, icon.height, kNoColor, nullptr);
        picture.DrawImage(&icon, 0, 0, icon.width, icon.height, 0, 1.0);
        if (picture.GetPixels()) GetFrameServices().SetMainWindowIcon(picture.GetPixels(), icon.width, icon.height);
      }
      const std::string title = GetFrameServices().GetAppTitle();
      // The caption starts 5 after the icon, which stands at 10: an icon 16 wide puts it at 31.
      // Without an icon it starts at 15, or further right if a width is still reported.
      title_canvas_->DrawText(std::max(icon.width, 0) + 15, (th + 1) / 2 - 7, title.c_str());
      // Just above the bar, so the title covers it without rising over anything else that lies
      // higher.
      title_canvas_->SetZ(top->GetZ() + 0.0000001);
      title_canvas_->MoveTo(top->GetLeft() + 100, top->GetY());
      top->AddChild(title_canvas_, kTitleLinks);
    }
  } else {
    // Half the canvas's own width from the bar's left edge, which keeps the title flush left when
    // the window's width changes.
    title_canvas_->MoveTo(top->GetLeft() + title_canvas_->GameObject::GetWidth() / 2, top->GetY());
  }
  if (title_canvas_) {
    title_canvas_->Show();
    title_canvas_->Refresh();
  }
}

// Like the other edges, redrawn in full at each layout, since its length follows the window.
void GameFrameBoard::CreateFrameLeft() {
  Canvas* c = frame_left_;
  if (!c) return;
  const int32_t H = GetScreenHeight();
  c->Resize(left_width_, H);
  c->SetSize(left_width_, H);
  c->Clear();
  const ImageDesc d = Lookup(this, "Frame_Left");
  // One draw stretched over the full height, where the top bar repeats its picture instead.
  if (d.image) c->DrawImage(&d, 0, 0, left_width_, H, 0, 1.0);
  c->SetZ(100000);
  c->MoveTo(left_width_ / 2.0, H / 2.0);
  c->Show();
  c->Refresh();
}

void GameFrameBoard::CreateFrameRight() {
  Canvas* c = frame_right_;
  if (!c) return;
  const int32_t W = GetScreenWidth(), H = GetScreenHeight();
  c->Resize(right_width_, H);
  c->SetSize(right_width_, H);
  c->Clear();
  const ImageDesc d = Lookup(this, "Frame_Right");
  if (d.image) c->DrawImage(&d, 0, 0, right_width_, H, 0, 1.0);
  c->SetZ(100000);
  // Centred half its width in from the right, so its outer side meets the window's edge.
  c->MoveTo(W - right_width_ / 2.0, H / 2.0);
  c->Show();
  c->Refresh();
}

void GameFrameBoard::CreateFrameBottom() {
  Canvas* c = frame_bottom_;
  if (!c) return;
  const int32_t W = GetScreenWidth(), H = GetScreenHeight();
  const int32_t bh = bottom_height_;
  c->Resize(W, bh);
  c->SetSize(W, bh);
  c->Clear();
  const ImageDesc d = Lookup(this, "Frame_Bottom");
  if (d.image) c->DrawImage(&d, 0, 0, W, bh, 0, 1.0);
  const ImageDesc left = Lookup(this, "Frame_Left"), right = Lookup(this, "Frame_Right");
  // The bottom lies above the sides and would cut them off, so their pictures are drawn again into
  // its two ends. They are one row shorter than the bar, which leaves its last row running through
  // from corner to corner.
  if (left.image && left.width > 0) c->DrawImage(&left, 0, 0, left.width, bh - 1, 0, 1.0);
  if (right.image && right.width > 0) c->DrawImage(&right, W - right.width, 0, right.width, bh - 1, 0, 1.0);
  c->SetZ(100001);
  c->MoveTo(W / 2.0, H - bh / 2.0);
  c->Show();
  c->Refresh();
}

// The picture's width comes first, because OnLayout needs the number before CreateSplitterBack has
// given the bar its size. Without a bar the table gives up no room for it.
int32_t GameFrameBoard::SplitterWidth() {
  if (!splitter_bar_) return 0;
  const ImageDesc d = Lookup(this, "左右分隔条_bg");
  return d.image ? d.width : static_cast<int32_t>(splitter_bar_->GetWidth());
}

// Hangs the bar on the table's right edge, so the table's rectangle must be set first; OnLayout
// does that before it calls CreateDecoration. With the table ending at 986 and a bar 8 wide the
// centre is at 990.
void GameFrameBoard::CreateSplitterBack() {
  if (!splitter_bar_) return;
  const Rect r = GetTableRect();
  const ImageDesc d = Lookup(this, "左右分隔条_bg");
  const int32_t w = d.image ? d.width : static_cast<int32_t>(splitter_bar_->GetWidth());
  const int32_t h = RectHeight(r);
  splitter_bar_->SetSize(w, h);
  splitter_bar_->MoveTo(r.right + w / 2.0, r.top + (h + 1) / 2);
  splitter_bar_->Show();
  splitter_bar_->Refresh();
  splitter_bar_->Arrange();
}

// Draws the background from back to front: the pattern over the whole screen, then the halo, then
// the table's corners. The frame's edges and the splitter follow as objects of their own.
void GameFrameBoard::CreateDecoration() {
  const int32_t W = GetScreenWidth(), H = GetScreenHeight();
  const ImageDesc pattern = Lookup(this, "TablePatten");
  if (pattern.image && pattern.width > 0 && pattern.height > 0)
    for (int32_t y = 0; y < H; y += pattern.height)
      for (int32_t x = 0; x < W; x += pattern.width)
        DrawToBackground(&pattern, x, y, pattern.width, pattern.height, 0);
  if (table_board_) {
    const Rect r = GetTableRect();
    // The halo is a square on the shorter side, centred on the table: at 900 x 600 it is 600 wide
    // and starts 150 from the left.
    const int32_t side = std::min(RectWidth(r), RectHeight(r));
    const ImageDesc halo = Lookup(this, "TableHalo");
    if (halo.image && side > 0)
      DrawToBackground(&halo, r.left + (RectWidth(r) - side) / 2, r.top + (RectHeight(r) - side) / 2, side, side, 0);
    const ImageDesc lt = Lookup(this, "TableCornerLT"), rt = Lookup(this, "TableCornerRT");
    const ImageDesc lb = Lookup(this, "TableCornerLB"), rb = Lookup(this, "TableCornerRB");
    // The corners keep their pictures' own size and are set inside the table's rectangle.
    if (lt.image) DrawToBackground(&lt, r.left, r.top, lt.width, lt.height, 0);
    if (rt.image) DrawToBackground(&rt, r.right - rt.width, r.top, rt.width, rt.height, 0);
    if (lb.image) DrawToBackground(&lb, r.left, r.bottom - lb.height, lb.width, lb.height, 0);
    if (rb.image) DrawToBackground(&rb, r.right - rb.width, r.bottom - rb.height, rb.width, rb.height, 0);
  }
  CreateFrameTop();
  CreateFrameLeft();
  CreateFrameRight();
  CreateFrameBottom();
  CreateSplitterBack();
}

// ---- Layout

void GameFrameBoard::OnLayout() {
  const int32_t W = GetScreenWidth(), H = GetScreenHeight();
  // A window without an area keeps its last layout.
  if (W <= 0 || H <= 0) return;
  // A shown page is hidden while the parts move and shown again at the end. The flag remembers
  // that, so a page that was already hidden stays hidden.
  const bool page_hidden = page_host_ && page_host_->IsPageShown();
  if (page_hidden) page_host_->HidePage();

  const bool open = splitter_bar_ && splitter_bar_->IsOpen();
  const int32_t splitter = SplitterWidth();
  // With W = 1280, an open width of 282 and a splitter of 8, the panel runs from 994 to 1276 and
  // the table ends at 986, which leaves exactly the bar between them. Folded, the table ends at
  // 1268 and the bar at 1276, again 4 short of the edge.
  const int32_t panel_left = open ? W - side_panel_open_width_ - 4 : W;
  // A folded panel keeps its width but begins at W, just outside the window, so its contents need
  // not be laid out for a width of 0.
  const Rect panel{panel_left, 25, panel_left + side_panel_width_, H - 4};
  const int32_t table_right = open ? panel_left - splitter : W - 4 - splitter;
  const Rect table{4, 25, table_right, H - 4};
  // Both rectangles come before CreateDecoration, which reads the table's for the halo, the
  // corners and the splitter.
  if (system_bar_layer_) system_bar_layer_->SetRect(&panel);
  if (table_board_) table_board_->SetRect(&table);
  CreateDecoration();

  // Read back from the board instead of using the rectangle above; without a table board this is
  // the whole screen.
  const Rect r = GetTableRect();
  const double l = r.left, t = r.top, w = RectWidth(r), h = RectHeight(r);
  auto centre = [](GameObject* o, double x, double y) {
    if (!o) return;
    o->MoveTo(x, y);
    o->Refresh();
  };
  centre(match_animation_, l + w / 2, t + h / 3);
  // Moved before the text below, which takes its place from this picture's new top.
  centre(waiting_picture_, l + w / 2, t + h / 2);
  if (rest_table_text_ && waiting_picture_)
    centre(rest_table_text_, waiting_picture_->GetX(),
           waiting_picture_->GetTop() - rest_table_text_->GetHeight() / 2 - 5);
  centre(match_result_dialog_, l + w / 2, t + 3 * h / 5);
  // This text, the round text and the auto-play marker share the table's middle with the waiting
  // picture; nothing here keeps them apart when several are visible.
  centre(countdown_text_, l + w / 2, t + h / 2);
  centre(wash_turn_text_, l + w / 2, t + h / 2);
  // Tested here although the helper accepts null, because the button's size is read while the
  // arguments are built.
  if (give_up_button_)
    centre(give_up_button_, l + give_up_button_->GetWidth() / 2, r.bottom - give_up_button_->GetHeight() / 2);
  centre(sign_up_button_, l + w / 2, t + 2 * h / 3);
  centre(auto_play_marker_, l + w / 2, t + h / 2);

  if (page_hidden) page_host_->ShowPage();
}

// ---- Portraits

std::string GameFrameBoard::LoadPortraitImage(int character_id, int size_type) {
  // Returns the name of a loaded picture resource, not a path; an empty string means there is
  // none. Without an application there is no portrait folder, so nothing is tried.
  FrameServices& services = GetFrameServices();
  if (!services.HasApp()) return {};
  const std::string name = FormatText("Character%dType%d", character_id, size_type);
  // The name doubles as the cache key: character 12 in size 2 is Character12Type2, and once that
  // is loaded the disk is not touched again.
  if (ImageDesc d = Lookup(this, name.c_str()); d.image) return name;
  // Any size type other than 1 and 2 gets the large portrait.
  const char* file = size_type == 1 ? "32x32.png" : size_type == 2 ? "48x48.png" : "135x270.png";
  const std::string path = services.GetCharacterDir(character_id) + file;
  if (plat::FileExists(path)) {
    LoadResourceFile(path.c_str(), name.c_str());
    return name;
  }
  // A character without a file gets the portrait of character 0. The test ends the recursion: when
  // character 0 has no file either, the result is empty.
  return character_id != 0 ? LoadPortraitImage(0, size_type) : std::string();
}
