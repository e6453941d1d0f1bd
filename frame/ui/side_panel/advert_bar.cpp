/*
 * Builds a bar with two tabs over one shared area: a web page's pixels copied into an engine
 * canvas, and a score grid drawn cell by cell with a scroll bar under it. OnCreate makes the
 * objects and keeps their ids, which the getters look up again at each use, so callers test for
 * null. Clicks, scrolling, timers and page input come back through OnEvent as codes. Scrolling
 * goes by way of the scroll bar, whose notification moves the grid. history_shown_ says which tab
 * is chosen, while page_window_shown_ says whether the page is on view at the moment.
 */
#include "frame/ui/side_panel/advert_bar.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "engine/core/blit/render_geometry.h"
#include "engine/objects/button.h"
#include "engine/objects/canvas.h"
#include "frame/core/app/frame_helpers.h"
#include "frame/core/app/game_frame_app.h"
#include "frame/core/pages/game_html_ctrl.h"
#include "frame/core/app/table_state_model.h"
#include "frame/ui/board/frame_commands.h"
#include "frame/ui/board/frame_services.h"
#include "frame/ui/side_panel/list_scroll_bar.h"
#include "net/qrx_log.h"
#include "frame/ui/user_list/user_list_services.h"

namespace {

constexpr uint32_t kKey = 0xFF00FF;
constexpr uint32_t kPageBackground = 0xFFFFFF;
constexpr uint32_t kPageNoteColour = 0x404040;
constexpr uint32_t kScrollLinks = 0x180021;
// Also the length of the score ring that DrawScoreHistory reads, so changing it changes which
// stored game a column shows, not just how many columns there are.
constexpr int kMaxGameColumns = 30;

// The input on the page's picture that goes to the page.
constexpr uint32_t kPageInputs[] = {EVENT_MOUSE_MOVE, EVENT_LBUTTON_DOWN, EVENT_LBUTTON_UP, EVENT_LBUTTON_DRAG,
                                    EVENT_RBUTTON_DOWN, EVENT_RBUTTON_UP, EVENT_WHEEL_UP, EVENT_WHEEL_DOWN,
                                    EVENT_KEY_DOWN, EVENT_KEY_UP, EVENT_CHAR};

// The static is built on first use, so a factory can be set at any point of the program's start.
AdvertBar::ViewFactory& DefaultViewFactory() {
  static AdvertBar::ViewFactory factory;
  return factory;
}

ImageDesc Image(EngineObject* any, const char* name) {
  ImageDesc d;
  any->GetImageDesc(&d, name ? name : "", 0);
  return d;
}

}  // namespace

void AdvertBar::SetDefaultViewFactory(ViewFactory make_view) { DefaultViewFactory() = std::move(make_view); }

AdvertBar::AdvertBar() = default;
AdvertBar::~AdvertBar() = default;

Canvas* AdvertBar::GetPage() { return FindObjectAs<Canvas>(page_id_); }

Button* AdvertBar::GetAdvertTab() { return FindObjectAs<Button>(advert_tab_id_); }
Button* AdvertBar::GetScoreTab() { return FindObjectAs<Button>(score_tab_id_); }
Canvas* AdvertBar::GetHistory() { return FindObjectAs<Canvas>(history_id_); }
ListScrollBar* AdvertBar::GetScrollBar() { return FindObjectAs<ListScrollBar>(scroll_id_); }

// Zero and negative parameters count as unset: a height of 0 gives the fallback.
int32_t AdvertBar::Param(int32_t id, int32_t fallback) {
  const int32_t v = GetIntParam(id);
  return v > 0 ? v : fallback;
}

// A player at a table of a random-table room gets the page alone; onlookers there keep the
// history. With no table model the answer is false.
bool AdvertBar::OnlyPage() {
  const CTableStateModel* table = GetUserListServices().GetTable();
  return table && table->IsRandomTableRoom() && !table->IsLookOn();
}

int AdvertBar::ChairRows() { return std::max(GetUserListServices().GetChairCount(), 4); }

// The total plus one column per game, capped: 0 or 1 rounds give 2 columns, 5 give 6, and 40 give
// 31.
int AdvertBar::GetColumnCount() {
  const CTableStateModel* table = GetUserListServices().GetTable();
  const int r = table ? table->GetRoundCount() : 0;
  return r < 1 ? 2 : std::min(r + 1, kMaxGameColumns + 1);
}

void AdvertBar::OnCreate() {
  SetName(kName);
  page_window_shown_ = 0;
  // The page control, with the host check of every page it goes to.
  const ViewFactory& make_view = DefaultViewFactory();
  html_ = std::make_unique<CGameHtmlCtrl>(make_view ? make_view() : nullptr);
  CGameFrameApp* app = GetApp();
  // A failed window is logged and the set-up goes on; RunPageCommand and RefreshPage test the
  // handle later for this reason.
  if (!html_->Create(app ? app->GetMainWindowHandle() : 0)) QrxLog("广告栏网页的窗口无法建立");
  html_->MoveWindow({0, 0, 10, 10});
  html_->EnableUrlCheck(1);
  html_->SetAllowListFile(GetAdvertDomainFile());
  if (auto* page = dynamic_cast<Canvas*>(NewCanvas(10, 10, kKey))) {
    page_id_ = page->GetID();
    page->Hide();
    page->SetInputEnabled(1);
    // The input code travels twice: as the event to catch and as param1 of kPageInput, where
    // OnPageInput reads which input it was.
    for (uint32_t code : kPageInputs) page->RouteEvent(code, GetID(), kPageInput, code, 0);
  }
  // The callback holds a bare pointer to the bar, which owns html_, so the control does not
  // outlive it.
  html_->SetOnDrawn([this] { DrawPage(); });
  const auto make_tab = [&](const char* name, uint32_t code) {
    auto* tab = new Button;
    Register(tab);
    const ImageDesc d = Image(this, name);
    EngineEvent click{GetID(), code, 0, 0};
    tab->Create(&d, &click, 4, 0);
    // Entering a tab with the pointer sends the same code as its click event, so hovering is
    // enough to switch tabs.
    tab->RouteEvent(EVENT_MOUSE_ENTER, GetID(), code, 0, 0);
    tab->SetInputEnabled(1);
    tab->Show();
    tab->SetDown(0);
    return tab->GetID();
  };
  advert_tab_id_ = make_tab("btnAdvertTab", kShowAdvert);
  // From here on come the history's objects. Without them GetScoreTab, GetHistory and GetScrollBar
  // find nothing, and their callers skip that work.
  if (OnlyPage()) return;
  score_tab_id_ = make_tab(GetFrameServices().IsSilverRoom() ? "btnDepositTab" : "btnScoreTab", kShowHistory);

  auto* bar = new ListScrollBar;
  Register(bar);
  scroll_id_ = bar->GetID();
  const ImageDesc track = Image(this, GetStringParam(27));
  // The length of 100 is provisional, as Layout sets the bar's full width. The height is kept at 1
  // or more in case the track image has none.
  bar->Create(GetID(), 100, std::max(track.height, 1), ListScrollBar::kHorizontal, 0);
  bar->SetTrackImage(track);
  bar->SetThumbImage(Image(this, GetStringParam(28)));
  bar->SetPattern(Image(this, GetStringParam(29)));
  bar->CreateLeftButton(Image(this, GetStringParam(30)));
  bar->CreateRightButton(Image(this, GetStringParam(31)));

  if (auto* grid = dynamic_cast<Canvas*>(NewCanvas(10, 10, kKey))) {
    // The id must be stored before DrawScoreHistory, which finds the canvas by it and grows it
    // from 10 by 10 to its real size.
    history_id_ = grid->GetID();
    DrawScoreHistory();
    grid->AddChild(bar, kScrollLinks);
    grid->SetInputEnabled(1);
    grid->RouteEvent(EVENT_LBUTTON_DOWN, GetID(), kGridPressed, 0, 0);
  }
  // Must come before ShowHistoryTab, which already spends one of these returns and starts its
  // timer with these seconds.
  GetUserListServices().GetAdvertAutoReturn(&auto_return_seconds_, &auto_returns_left_);
  ShowHistoryTab();
}

void AdvertBar::NavigateAdvert() {
  FrameServices& frame = GetFrameServices();
  // The address is bounded as the page control takes it.
  std::string url = frame.IsOffline() ? frame.GetShopHost() : GetUserListServices().GetAdvertUrl();
  if (url.size() > 259) url.resize(259);
  if (url.empty()) {
    // Nothing to load (a replay watched offline, an address not set): the tab says so.
    QrxLog("广告栏没有网页地址, 不打开网页");
    // Set before DrawPage, which draws the note instead of the page's picture.
    page_note_ = frame.IsOffline() ? "离线时没有网页可看。" : "没有设置网页地址。";
    page_url_.clear();
    DrawPage();
    return;
  }
  // DrawPage prefers the note for as long as it is set, so it has to go before a real page can
  // show.
  page_note_.clear();
  NavigateTo(url);
}

void AdvertBar::NavigateTo(const std::string& url) {
  page_url_ = url;
  if (html_) html_->Navigate2(url);
}

void AdvertBar::RunPageCommand(const std::string& text) {
  if (html_ && html_->handle()) html_->RunPageFunction(text);
}

void AdvertBar::RefreshPage() {
  if (html_ && html_->handle()) html_->Refresh2(3);
}

// Runs when the control has drawn, after a layout and when a note is set. It shows either the note
// or a copy of the view's pixels, and leaves the canvas alone if the view has no complete picture.
void AdvertBar::DrawPage() {
  Canvas* page = GetPage();
  if (!page || !html_) return;
  if (!page_note_.empty()) {
    page->Clear();
    page->SetFont(12, 400, "宋体");
    page->SetTextColour(kPageNoteColour, 1.0);
    // The width is estimated at 6 pixels a byte, half the font size of 12. A note of 20 bytes on a
    // canvas 300 wide starts at (300 - 120) / 2 = 90; one too wide starts at 0.
    const int32_t w = page->GetWidth(), text_width = static_cast<int32_t>(page_note_.size()) * 6;
    page->DrawText(std::max(0, (w - text_width) / 2), std::max(0, page->GetHeight() / 2 - 6), page_note_.c_str());
    page->Refresh();
    return;
  }
  const plat::WebView* view = html_->view();
  const int w = view->Width(), h = view->Height();
  // The copy below trusts the pixel count, so a buffer that does not match the stated size is left
  // for a later draw.
  if (w <= 0 || h <= 0 || view->Pixels().size() != size_t(w) * size_t(h)) return;
  // The canvas must have exactly the view's size, because the pixels are copied as one block of 4
  // bytes each with no step per row.
  if (page->GetWidth() != w || page->GetHeight() != h) page->Create(w, h, kPageBackground, page->GetTextRenderer());
  uint8_t* pixels = page->GetPixels();
  if (!pixels) return;
  std::memcpy(pixels, view->Pixels().data(), view->Pixels().size() * 4);
  // The copy went past the canvas's own drawing calls, so the image has to be told that its pixels
  // changed.
  if (ImageFrame* frame = page->GetImage()) frame->MarkChanged();
  page->Refresh();
}

// Keeps the flag, the control's window and the canvas in step. OnPageInput drops input while the
// flag is 0.
void AdvertBar::ShowPageWindow(bool shown) {
  page_window_shown_ = shown ? 1 : 0;
  if (html_) html_->ShowWindow(shown);
  if (Canvas* page = GetPage()) {
    if (shown)
      page->Show();
    else
      page->Hide();
    page->Refresh();
  }
}

// Expects the input code in param1 and a pointer to the input snapshot in param2; a null snapshot
// is ignored.
void AdvertBar::OnPageInput(const EngineEvent* event) {
  Canvas* page = GetPage();
  const auto* input = reinterpret_cast<const InputSnapshot*>(event->param2);
  if (!page || !html_ || !input || !page_window_shown_) return;
  plat::WebView* view = html_->view();
  // The view counts from its own corner: with the canvas's left edge at 300, a pointer at 350
  // becomes x = 50.
  const int x = input->pointer_x - TruncToInt(page->GetLeft()), y = input->pointer_y - TruncToInt(page->GetTop());
  switch (event->param1) {
    case EVENT_MOUSE_MOVE:
    case EVENT_LBUTTON_DRAG: view->PointerMove(x, y); break;
    case EVENT_LBUTTON_DOWN: view->PointerButton(x, y, 1, true); break;
    case EVENT_LBUTTON_UP: view->PointerButton(x, y, 1, false); break;
    case EVENT_RBUTTON_DOWN: view->PointerButton(x, y, 3, true); break;
    case EVENT_RBUTTON_UP: view->PointerButton(x, y, 3, false); break;
    case EVENT_WHEEL_UP: view->Wheel(x, y, 1); break;
    case EVENT_WHEEL_DOWN: view->Wheel(x, y, -1); break;
    case EVENT_KEY_DOWN: view->Key(input->key_down, true); break;
    case EVENT_KEY_UP: view->Key(input->key_up, false); break;
    case EVENT_CHAR: {
      // A character comes as up to two bytes, the low one first. 0x0041 is sent as the single byte
      // 41; 0xD0D6 is sent as D6 D0, since a first byte from 0x81 up leads a pair. A zero first
      // byte sends nothing.
      const char typed[2] = {static_cast<char>(input->character & 0xFF), static_cast<char>(input->character >> 8 & 0xFF)};
      if (typed[0]) view->Char(std::string_view(typed, static_cast<uint8_t>(typed[0]) >= 0x81 && typed[1] ? 2 : 1));
      break;
    }
    default: break;
  }
}

void AdvertBar::Layout() {
  const int32_t left = TruncToInt(GetLeft()), top = TruncToInt(GetTop()), width = TruncToInt(GetWidth());
  const int n = ChairRows();
  // Height of the grid: with 4 rows and the fallbacks, 4 * 26 + 22 = 126. The page below takes 16
  // more, so it also covers the scroll bar's place.
  const int32_t g = n * Param(kParamUserRowHeight, 26) + Param(kParamListFixed2, 22);
  const int32_t strip = Param(kParamListFixed1, 28);
  Button* first = GetAdvertTab();
  Button* second = GetScoreTab();
  double next_left = left;
  for (Button* tab : {first, second}) {
    if (!tab) continue;
    // MoveTo takes the centre, so half the height is taken off to rest the tab's lower edge on the
    // end of the strip, one pixel lower when g is odd.
    const double y = top + strip - tab->GetHeight() / 2 + (g % 2 ? 1 : 0);
    tab->MoveTo(next_left + tab->GetWidth() / 2, y);
    tab->Refresh();
    next_left = tab->GetRight() + 1;
  }
  if (html_) {
    const int32_t height = g + Param(kParamScrollBarHeight, 16);
    html_->MoveWindow({left, top + strip, width, height});
    if (Canvas* page = GetPage()) {
      // Sized here as well as in DrawPage, which does not touch the canvas while the view has no
      // matching picture; the canvas then still fills its place.
      if (page->GetWidth() != width || page->GetHeight() != height)
        page->Create(width, height, kPageBackground, page->GetTextRenderer());
      page->MoveTo(left + width / 2.0, top + strip + height / 2.0);
      DrawPage();
    }
  }
  if (Canvas* grid = GetHistory()) {
    // The grid can be much wider than the bar; the clip keeps scrolled columns from being drawn
    // over its neighbours.
    grid->SetClipRect(left, top + strip, TruncToInt(GetRight()), TruncToInt(GetBottom()));
    grid->MoveTo(left + grid->GetWidth() / 2, top + strip + g / 2.0);
    grid->Refresh();
    if (ListScrollBar* bar = GetScrollBar()) {
      bar->SetSize(width, bar->GetHeight());
      bar->MoveTo(GetX(), grid->GetBottom() + bar->GetHeight() / 2);
      bar->Refresh();
      bar->SetRange(bar->GetPosition(), width, grid->GetWidth(), -1);
      bar->Notify();
    }
  }
  // Widens the grid to the bar's width if its columns need less, and puts the scroll back to 0.
  DrawScoreHistory();
}

// Redraws the whole grid: names, totals, then games with the newest first. With 5 rounds and the
// fallback width it is 110 + 6 * 70 = 530 wide, or the bar's width if that is more.
void AdvertBar::DrawScoreHistory() {
  Canvas* grid = GetHistory();
  if (!grid) return;
  UserListServices& services = GetUserListServices();
  const CTableStateModel* table = services.GetTable();
  const int r = table ? table->GetRoundCount() : 0;
  const int c = GetColumnCount();
  const int32_t w = Param(kParamAdvertRowHeight, 70), h = Param(kParamUserRowHeight, 26),
                hh = Param(kParamListFixed2, 22);
  const int n = ChairRows();
  const int32_t width = std::max(kNameColumn + c * w, TruncToInt(GetWidth()));
  const int32_t height = n * h + hh;
  grid->Resize(width, height);
  grid->SetSize(width, height);

  // These colours stand wherever the services leave one unset.
  uint32_t header_colour = 0, text_colour = 0, back = 0xFFFFFF, line = 0;
  services.GetAdvertColours(&header_colour, &text_colour, &back, &line);
  grid->SetBackgroundColour(back);
  grid->Clear();
  const ImageDesc title = Image(this, "bitHistoryTitle");
  if (title.image) grid->DrawImage(&title, 0, 0, width, hh, 0, 1.0);

  // DrawLine takes no colour of its own, so the line colour is set as the text colour and replaced
  // before text is drawn.
  grid->SetTextColour(line, 1.0);
  grid->DrawLine(kNameColumn, 0, kNameColumn, height);
  for (int k = 0; k < c; ++k) grid->DrawLine(kNameColumn + k * w, 0, kNameColumn + k * w, height);
  grid->DrawLine(0, hh, width, hh);
  for (int k = 1; k <= n; ++k) grid->DrawLine(0, hh + k * h, width, hh + k * h);

  grid->SetTextColour(header_colour, 1.0);
  grid->SetFont(12, 400, "宋体");
  grid->DrawText(9, 5, "用户名");
  const ImageDesc divider = Image(this, "jf_line");
  // Can be less than the ruled game columns: before the first round one empty column is ruled, but
  // no heading or score goes in it.
  const int shown = std::min(r, kMaxGameColumns);
  if (divider.image)
    for (int k = 0; k <= shown; ++k)
      grid->DrawImage(&divider, kNameColumn + k * w, (hh - divider.height) / 2, divider.width, divider.height, 0,
                      1.0);
  grid->DrawTextCentred(kNameColumn + w / 2, h / 2 - 1, GetFrameServices().IsSilverRoom() ? "总银子" : "总积分");
  char text[32];
  for (int k = 0; k < shown; ++k) {
    std::snprintf(text, sizeof text, "第%d局", r - k);
    grid->DrawTextCentred(kNameColumn + (k + 1) * w + w / 2, h / 2 - 1, text);
  }

  grid->SetTextColour(text_colour, 1.0);
  // Counts taken chairs only, so an empty chair leaves no gap and a player's row can differ from
  // the chair number.
  int row = 0;
  for (int chair = 0; table && chair < n && chair < kMaxChairs; ++chair) {
    if (!table->IsChairTaken(chair)) continue;
    const int32_t cy = hh + h / 2 + row * h;
    grid->DrawPlainText(9, hh + 7 + row * h, table->GetChairName(chair).c_str());
    grid->DrawTextCentred(kNameColumn + w / 2, cy, std::to_string(table->GetScoreTotal(chair)).c_str());
    for (int k = 0; k < shown; ++k) {
      // Game number g sits in slot (g - 1) % 30. With 32 rounds the newest column reads slot 1,
      // and the third reads game 30 in slot 29.
      const int ring = ((r - k - 1) % kMaxGameColumns + kMaxGameColumns) % kMaxGameColumns;
      grid->DrawTextCentred(kNameColumn + (k + 1) * w + w / 2, cy,
                            std::to_string(table->GetScoreHistory(chair, ring)).c_str());
    }
    ++row;
  }
  grid->Refresh();
  if (ListScrollBar* bar = GetScrollBar()) {
    // The notification comes back to OnHistoryScrolled, which moves the resized grid so that its
    // left edge meets the bar's again.
    bar->SetRange(0, GetWidth(), width, -1);
    bar->Notify();
  }
}

void AdvertBar::RefreshScoreHistory() {
  DrawScoreHistory();
  Canvas* grid = GetHistory();
  if (ListScrollBar* bar = GetScrollBar(); bar && grid) {
    bar->SetRange(0, GetWidth(), grid->GetWidth(), -1);
    bar->Notify();
  }
}

// The first value is the scroll position. With the bar's left edge at 500, position 70 puts the
// grid's left edge at 430.
void AdvertBar::OnHistoryScrolled(const double* values) {
  Canvas* grid = GetHistory();
  if (!grid || !values) return;
  grid->MoveTo(GetLeft() - values[0] + grid->GetWidth() / 2, grid->GetY());
  grid->Refresh();
}

// Does not move the grid itself: it sets the scroll bar and lets the notification do it, so thumb
// and grid agree.
void AdvertBar::SetHistoryOffset(int32_t p) {
  Canvas* grid = GetHistory();
  ListScrollBar* bar = GetScrollBar();
  if (!grid || !bar) return;
  bar->SetRange(p, GetWidth(), grid->GetWidth(), -1);
  bar->Notify();
}

void AdvertBar::ScrollHistoryLeft() {
  Canvas* grid = GetHistory();
  if (!grid) return;
  // The present offset is read from how far the grid lies left of the bar. With steps of 70 it
  // goes 240, 170, 100, 0.
  int32_t p = TruncToInt(GetLeft() - grid->GetLeft()) - Param(kParamAdvertRowHeight, 70);
  // The name column is 110 wide: the first step past it lands back on 0.
  if (p < 100) p = 0;
  SetHistoryOffset(p);
}

void AdvertBar::ScrollHistoryRight() {
  Canvas* grid = GetHistory();
  if (!grid) return;
  int32_t p = TruncToInt(GetLeft() - grid->GetLeft()) + Param(kParamAdvertRowHeight, 70);
  // Mirrors the left step: the first step from 0 would give 70 and cut through the name column, so
  // it goes to 100.
  if (p >= 1 && p <= 99) p = 100;
  const int32_t max = TruncToInt(grid->GetWidth() - GetWidth());
  // Stops at the grid's end: 530 wide in a bar of 300 allows 230, so a step from 170 to 240 ends
  // at 230.
  if (p > max) p = std::max(max, 0);
  SetHistoryOffset(p);
}

void AdvertBar::ShowAdvertTab() {
  if (OnlyPage()) return;
  if (Button* tab = GetAdvertTab()) tab->SetDown(1);
  if (Button* tab = GetScoreTab()) tab->SetDown(0);
  ShowPageWindow(true);
  if (Canvas* grid = GetHistory()) {
    grid->Hide();
    grid->Refresh();
  }
  history_shown_ = 0;
}

void AdvertBar::ShowHistoryTab() {
  if (Button* tab = GetAdvertTab()) tab->SetDown(0);
  if (Button* tab = GetScoreTab()) tab->SetDown(1);
  HideWebPage();
  if (Canvas* grid = GetHistory()) {
    grid->Show();
    grid->Refresh();
  }
  history_shown_ = 1;
  // Every opening of the history spends one return, by click or by hovering too. With 3 left,
  // three openings start a timer and the fourth starts none.
  if (auto_returns_left_ > 0) {
    --auto_returns_left_;
    EngineEvent back{GetID(), kAutoReturn, 0, 0};
    // Seconds to milliseconds, 10 giving 10000. A negative setting is raised to 0 first, as the
    // unsigned cast would turn it into a huge delay.
    StartTimer(static_cast<uint32_t>(std::max(auto_return_seconds_, 0)) * 1000u, &back);
  }
}

void AdvertBar::AutoReturn() {
  // The timer is not stopped when the user changes tabs, so it may fire with the page already
  // chosen.
  if (history_shown_ != 1) return;
  InputSnapshot s{};
  GetInputState(&s);
  const bool over = s.pointer_x >= GetLeft() && s.pointer_x < GetRight() && s.pointer_y >= GetTop() &&
                    s.pointer_y < GetBottom();
  if (over) {
    EngineEvent back{GetID(), kAutoReturn, 0, 0};
    // Waits the same time again without spending another return.
    StartTimer(static_cast<uint32_t>(std::max(auto_return_seconds_, 0)) * 1000u, &back);
    return;
  }
  ShowAdvertTab();
}

// Goes by the chosen tab, not by page_window_shown_. That lets RestoreWebPage know, after
// HideWebPage, whether the page should come back or the history was on view.
int AdvertBar::IsAdvertPageShown() {
  Button* tab = GetAdvertTab();
  return tab && tab->IsShown() && !history_shown_ ? 1 : 0;
}

void AdvertBar::HideWebPage() { ShowPageWindow(false); }

void AdvertBar::RestoreWebPage() {
  if (IsAdvertPageShown()) ShowPageWindow(true);
}

// Handled codes are passed on to the base handler too; only a null event stops here.
int AdvertBar::OnEvent(const EngineEvent* event) {
  if (!event) return 1;
  switch (event->code) {
    // param1 points to the sender's local values, which are good only during this call.
    case EVENT_VALUE_CHANGED: OnHistoryScrolled(reinterpret_cast<const double*>(event->param1)); break;
    case EVENT_SCROLL_BUTTON_D: ScrollHistoryRight(); break;
    case EVENT_SCROLL_BUTTON_C: ScrollHistoryLeft(); break;
    case kShowAdvert: ShowAdvertTab(); break;
    case kShowHistory: ShowHistoryTab(); break;
    case kAutoReturn: AutoReturn(); break;
    // Takes away the remaining returns, so later openings of the history start no timer.
    case kGridPressed: auto_returns_left_ = 0; break;
    case kRefresh: RefreshScoreHistory(); break;
    case CMD_ADVERT_START_PAGE: NavigateAdvert(); break;
    case CMD_ADVERT_PAGE_COMMAND:
      if (event->param1) RunPageCommand(reinterpret_cast<const char*>(event->param1));
      break;
    case kPageInput: OnPageInput(event); break;
    default: break;
  }
  return GameObject::OnEvent(event);
}
