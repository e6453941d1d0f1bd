/*
 * Shows the chat text over a skinned background and opens a face picker above the input bar.
 * OnCreate makes the text view; ToggleFacePicker makes the picker on first use and afterwards
 * shows or hides it, keeping the face button's down state in step. Both are held by object id, and
 * methods that find no view or picker do without it. Layout redraws the background for the current
 * size and moves the picker along. The picker's loss of focus is routed back to OnEvent, which
 * closes it unless the pointer is still over it.
 */
#include "frame/ui/chat/chat_box.h"

#include <cstring>
#include <string_view>

#include "engine/core/util/name_hash.h"
#include "engine/core/resources/resource_module.h"
#include "engine/objects/button.h"
#include "engine/objects/canvas.h"
#include "frame/ui/chat/chat_rich_text.h"
#include "frame/ui/chat/face_picker_board.h"
#include "frame/ui/board/game_frame_board.h"
#include "frame/ui/side_panel/side_panel_commands.h"
#include "frame/ui/side_panel/system_bar_layer.h"

namespace {

constexpr uint32_t kBackKey = 0xFF00FF;
constexpr uint32_t kPickerFlag = 0x100;
constexpr int kPickerColumns = 10, kPickerRows = 8, kPickerCell = 32, kPickerBorder = 2;

}  // namespace

ChatRichText* ChatBox::GetRichText() const {
  // The lookup is not const, so the cast lets const callers use it; nothing in the box is changed.
  return const_cast<ChatBox*>(this)->FindObjectAs<ChatRichText>(rich_text_id_);
}

FacePickerBoard* ChatBox::GetFacePicker() const {
  return const_cast<ChatBox*>(this)->FindObjectAs<FacePickerBoard>(face_picker_id_);
}

void ChatBox::OnCreate() {
  SetName(kObjectName);
  auto* view = new ChatRichText;
  Register(view);
  // If the view cannot be registered the box lives on without it, and appending text then does
  // nothing.
  if (!view->IsRegistered()) {
    delete view;
  } else {
    rich_text_id_ = view->GetID();
    view->Create(100, 50, kViewStyle, 512);
    if (Canvas* face = view->GetFaceCanvas()) face->SetColourKey(kBackKey);
    view->Show();
    view->SetMaxFontSize(kMaxFontHeight);
    view->SetFontSize(12);
    view->SetTextColour(0);
    view->SetLineSpacingPixels(5);
  }
  Layout();
}

void ChatBox::Layout() {
  // Comes before the check for the view, so the picker follows the panel even when there is no
  // view.
  PlaceFacePicker();
  ChatRichText* view = GetRichText();
  if (!view) return;
  const int32_t w = static_cast<int32_t>(GetWidth()), h = static_cast<int32_t>(GetHeight());
  view->MoveTo(GetX(), GetY());
  if (w > 0 && h > 0) {
    view->SetFaceSize(w, h);
    ImageDesc top, tile;
    GetImageDesc(&top, "SystemChatBox1", 0);
    if (top.image) view->DrawFaceImage(top, 0, 0, w, top.height);
    GetImageDesc(&tile, "SystemChatBox2", 0);
    const int32_t h1 = top.image ? top.height : 0;
    // A height of 0 would keep the loop from advancing. With a box 300 high, a top image of 100
    // and tiles of 80, tiles start at 100, 180 and 260, the last running past the bottom edge.
    if (tile.image && tile.height > 0)
      for (int32_t y = h1; y < h; y += tile.height) view->DrawFaceImage(tile, 0, y, w, tile.height);
    view->SetTextOffset(0, 3);
    // The text area is 12 narrower and 7 lower than the box; the test keeps both of its sizes at 1
    // or more.
    if (w > 12 && h > 7) view->ResizeView(w - 12, h - 7);
  }
  view->Refresh();
}

void ChatBox::ToggleFacePicker() {
  auto* button = dynamic_cast<Button*>(FindObjectByName(kFaceButtonName));
  FacePickerBoard* picker = GetFacePicker();
  // First use: the picker is made, placed and filled. The face index is loaded only here, so later
  // openings reuse the same faces.
  if (!picker) {
    picker = new FacePickerBoard;
    Register(picker);
    if (!picker->IsRegistered()) {
      delete picker;
      return;
    }
    face_picker_id_ = picker->GetID();
    picker->Create(kPickerColumns, kPickerRows, kPickerCell, kPickerBorder);
    picker->Show();
    picker->AddFlags(kPickerFlag);
    picker->Refresh();
    // Sends the picker's loss of focus to this box as the command that OnEvent waits for.
    picker->RouteEvent(EVENT_KILL_FOCUS, GetID(), CMD_FACE_PICKER_FOCUS_LOST, 0, 0);
    PlaceFacePicker();
    LoadFaceIndex();
    SetFocus(picker->GetID());
    if (button) button->SetDown(1);
  } else if (button && button->IsDown()) {
    // The picker is hidden before the focus is given up, so a focus-lost event that follows finds
    // it closed and only lifts the button. This branch needs a button that is down; without a
    // button, a toggle shows the picker.
    picker->Hide();
    SetFocus(0);
    button->SetDown(0);
  } else {
    picker->Show();
    if (Canvas* grid = picker->GetGrid()) grid->Show();
    PlaceFacePicker();
    SetFocus(picker->GetID());
    if (button) button->SetDown(1);
  }
  picker->Refresh();
}

void ChatBox::PlaceFacePicker() {
  FacePickerBoard* picker = GetFacePicker();
  if (!picker) return;
  const Rect panel = GetSystemBarLayerRect();
  auto* layer = dynamic_cast<SystemBarLayer*>(FindObjectByName(SystemBarLayer::kObjectName));
  const int input_height = layer ? layer->GetInputBarHeight() : 0;
  const double w = picker->GetWidth(), h = picker->GetHeight();
  picker->SetZ(10000);
  // MoveTo takes the centre. With the panel's right edge at 1000 and a picker 324 wide, the centre
  // is 1000 - 162 - 50 = 788, so its right edge is 950; its bottom rests on the top of the input
  // bar.
  picker->MoveTo(static_cast<int32_t>(panel.right - w / 2 - 50), static_cast<int32_t>(panel.bottom - input_height - h / 2));
  // The page buttons sit in cells that moved with it.
  picker->BuildPages();
}

// Reads entries of the form name=number separated by '|'. For example "a=1|b=2" adds face a with
// text "#a" and number 1, then b likewise. An entry without '=' is skipped, and with no record the
// pages are still built.
void ChatBox::LoadFaceIndex() {
  FacePickerBoard* picker = GetFacePicker();
  if (!picker) return;
  ResourceModule* resources = GetResourceModule();
  ResourceRecord* record = resources ? resources->GetRecord(MakeNameHashKey(kFaceIndexName)) : nullptr;
  if (record) {
    // Read within the record: a pack's text need not end with a NUL.
    const char* data = reinterpret_cast<const char*>(record->data.data());
    const std::string_view text(data, record->data.empty() ? 0 : strnlen(data, record->data.size()));
    size_t start = 0;
    while (start < text.size()) {
      size_t end = text.find('|', start);
      if (end == std::string_view::npos) end = text.size();
      const std::string_view entry = text.substr(start, end - start);
      const size_t eq = entry.find('=');
      if (eq != std::string_view::npos) {
        const std::string name(entry.substr(0, eq));
        int number = 0;
        // Characters other than digits are passed over. The limit is tested before each
        // multiplication, so the result is at most 999999999 and fits an int.
        for (char c : entry.substr(eq + 1))
          if (c >= '0' && c <= '9' && number < 100000000) number = number * 10 + (c - '0');
        picker->AddFace(name, "#" + name, number);
      }
      // After the last entry end is the text's size, so start lands beyond it and the loop ends.
      start = end + 1;
    }
  }
  picker->BuildPages();
}

void ChatBox::Clear() {
  if (ChatRichText* view = GetRichText()) view->Clear();
}

void ChatBox::AppendLine(const char* text) {
  ChatRichText* view = GetRichText();
  if (!view) return;
  // Styles left by the text before must not carry over into this line.
  view->ResetRunStyle();
  view->AppendText(text);
  view->ScrollToEnd();
}

void ChatBox::AppendLongText(const char* text) {
  ChatRichText* view = GetRichText();
  if (!view) return;
  view->ResetRunStyle();
  // Remembers whether links were already live, so that they are switched off afterwards only if
  // this call switched them on.
  const bool live = (view->GetStyleFlags() & RTV_LIVE_LINKS) != 0;
  if (!live) view->SetLinksEnabled(1);
  view->SetMaxFontSize(kLongMaxFontHeight);
  view->AppendText(text);
  view->ScrollToEnd();
  if (!live) view->SetLinksEnabled(0);
  // The height cap does not go back to the 30 set in OnCreate: lines appended after a long text
  // may use sizes up to 300.
  view->SetMaxFontSize(kAfterLongMaxFontHeight);
}

int ChatBox::OnEvent(const EngineEvent* event) {
  if (!event || event->code != CMD_FACE_PICKER_FOCUS_LOST) return Control::OnEvent(event);
  auto* button = dynamic_cast<Button*>(FindObjectByName(kFaceButtonName));
  FacePickerBoard* picker = GetFacePicker();
  if (picker && picker->IsShown()) {
    const auto* s = reinterpret_cast<const InputSnapshot*>(event->param2);
    InputSnapshot now;
    // An event without a snapshot falls back to the current input state for the pointer's
    // position.
    if (!s) s = GetInputState(&now);
    // A click on the picker itself also takes the focus away; it must stay open then, or no face
    // could be chosen.
    if (s && picker->HitTest(s->pointer_x, s->pointer_y)) return 1;
    if (button) button->SetDown(0);
    picker->Hide();
    picker->Refresh();
  } else if (button) {
    // The picker is already closed or was not made, so only the button is left to lift.
    button->SetDown(0);
  }
  return 1;
}
