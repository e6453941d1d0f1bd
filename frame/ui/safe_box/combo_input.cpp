/*
 * Runs an amount field in which a number is typed or picked from earlier ones. OnCreate builds the
 * edit, its frame and the pick button and keeps only their ids; the getters look the objects up
 * again, and callers skip a part that comes back null. The button sends CMD_COMBO_TOGGLE to this
 * control and a list row sends CMD_COMBO_PICKED, both handled in OnEvent. The list itself is made
 * by the first AddHistory, so until then the button opens nothing.
 */
#include "frame/ui/safe_box/combo_input.h"

#include <algorithm>

#include "engine/objects/button.h"
#include "engine/objects/canvas.h"
#include "frame/ui/safe_box/drop_list.h"
#include "frame/ui/safe_box/input_box.h"
#include "frame/ui/chat/input_edit.h"

namespace {

constexpr uint32_t kFrameLinks = 0x1980A2;

}  // namespace

void ComboInput::OnCreate() {
  if (InputEdit* edit = BuildInputField(this, 24, 20, &frame_id_)) edit_id_ = edit->GetID();
  auto* pick = new Button;
  Register(pick);
  if (pick->IsRegistered()) {
    pick_id_ = pick->GetID();
    ImageDesc bd;
    GetImageDesc(&bd, "btnQuickChat", 0);
    EngineEvent click{GetID(), CMD_COMBO_TOGGLE, 0, 0};
    pick->Create(&bd, &click, Button::kKeyboard, 0);
    pick->SetSound(1, "SndTouchButton");
    pick->SetSound(2, "SndHitButton");
    pick->SetFireOnPress();
    pick->SetZ(GetZ() + 0.2);
    pick->Refresh();
    AddChild(pick, kFrameLinks);
  } else {
    delete pick;
  }
  Layout();
}

InputEdit* ComboInput::GetEdit() { return FindObjectAs<InputEdit>(edit_id_); }
Button* ComboInput::GetPickButton() { return FindObjectAs<Button>(pick_id_); }
DropList* ComboInput::GetDropList() { return FindObjectAs<DropList>(list_id_); }
Canvas* ComboInput::GetFrameCanvas() { return FindObjectAs<Canvas>(frame_id_); }

void ComboInput::Layout() {
  ImageDesc img;
  GetImageDesc(&img, "InputBoxBkg", 0);
  const int32_t ih = std::max(img.height, 4);
  // A width of 0 or less is replaced by the image's, at least 24, and stored, so later layouts
  // keep it until SetComboWidth is called again.
  if (combo_width_ <= 0) combo_width_ = std::max(img.width, 24);
  const int32_t w = combo_width_;
  if (auto* face = GetFaceAs<Canvas>()) {
    face->Resize(w, ih);
    face->SetSize(w, ih);
    face->Refresh();
  }
  Canvas* frame = GetFrameCanvas();
  if (frame) {
    frame->Resize(w, ih);
    frame->SetSize(w, ih);
    frame->Clear();
    DrawThreeSlice(frame, img, w, ih);
    frame->MoveTo(GetLeft() + w / 2, GetTop() + ih / 2);
    frame->Show();
    frame->Refresh();
  }
  Button* pick = GetPickButton();
  const double pick_w = pick ? pick->GetWidth() : 0;
  const double cx = frame ? frame->GetX() : GetX();
  if (InputEdit* edit = GetEdit()) {
    // The edit gets what the button leaves: at width 100 with a button 20 wide it is 80 wide and
    // centred 7 left of the frame's centre (-10 + 3).
    const int32_t ew = std::max(w - static_cast<int32_t>(pick_w), 1), eh = std::min(ih - 4, 14);
    edit->SetSize(ew, eh);
    edit->ResizeView(ew, eh);
    edit->MoveTo(cx - pick_w / 2 + 3.0, GetTop() + ih / 2);
    edit->Show();
    edit->Refresh();
  }
  if (pick) {
    const double right = frame ? frame->GetRight() : GetRight();
    // MoveTo takes a centre, so the button's right edge ends one pixel past the frame's.
    pick->MoveTo(right - pick_w / 2 + 1.0, GetTop() + ih / 2);
    pick->Show();
    pick->Refresh();
  }
}

void ComboInput::SetComboWidth(int32_t width) {
  combo_width_ = width;
  Layout();
}

void ComboInput::SetText(const char* text) {
  InputEdit* edit = GetEdit();
  if (!edit) return;
  // Goes in through AppendText, so a caller that wants to replace the old content calls ClearText
  // first, as OnEvent does.
  edit->AppendText(text);
  edit->TakeFocus();
}

void ComboInput::ClearText() {
  if (InputEdit* edit = GetEdit()) edit->Clear();
}

void ComboInput::Focus() {
  if (InputEdit* edit = GetEdit()) edit->TakeFocus();
}

std::string ComboInput::GetText() {
  InputEdit* edit = GetEdit();
  return edit ? edit->GetText() : std::string();
}

void ComboInput::SetMaxLength(int32_t bytes) {
  if (InputEdit* edit = GetEdit()) edit->SetMaxLength(bytes);
}

void ComboInput::AddHistory(const char* text) {
  if (!text) return;
  DropList* list = GetDropList();
  if (!list) {
    list = new DropList;
    Register(list);
    if (!list->IsRegistered()) {
      delete list;
      return;
    }
    list_id_ = list->GetID();
    list->Create(std::max(combo_width_ - 2, 1), 20, 12, 0x2E7412);
    list->SetTopLayer();
    list->SetFocusable(1);
    list->SetZ(95000.0);
  }
  // The row goes before its text, since RemoveItemByText compares with the very string that
  // pop_front destroys. With six kept, a seventh pushes out the oldest.
  if (history_.size() >= kHistoryKept) {
    list->RemoveItemByText(history_.front().c_str());
    history_.pop_front();
  }
  history_.emplace_back(text);
  // The row is identified by the address of the stored copy, not of the caller's text, so the
  // event can be built only after emplace_back.
  EngineEvent click{GetID(), CMD_COMBO_PICKED, reinterpret_cast<uintptr_t>(history_.back().c_str()),
                    list->GetID()};
  list->AddItem(history_.back().c_str(), &click, 0xA40755);
}

void ComboInput::ToggleList() {
  DropList* list = GetDropList();
  if (!list) return;
  if (list->IsShown()) {
    list->Hide();
    list->Refresh();
    return;
  }
  SetFocus(list->GetID());
  // Puts the list's right edge on the button's right and its top on the button's bottom.
  if (Button* pick = GetPickButton())
    list->MoveTo(pick->GetRight() - list->GetWidth() / 2, pick->GetBottom() + list->GetHeight() / 2);
  list->Show();
  list->Refresh();
}

int ComboInput::OnEvent(const EngineEvent* event) {
  if (event && event->code == CMD_COMBO_TOGGLE) {
    ToggleList();
  } else if (event && event->code == CMD_COMBO_PICKED) {
    // Only a text of our own history is taken.
    for (const std::string& h : history_) {
      // The address is compared and never followed, so a row whose text has gone is not read
      // through.
      if (reinterpret_cast<uintptr_t>(h.c_str()) != event->param1) continue;
      // A copy of its own keeps the text valid through both calls, whatever happens to the history
      // meanwhile.
      const std::string text = h;
      ClearText();
      SetText(text.c_str());
      break;
    }
    if (DropList* list = GetDropList()) {
      list->Hide();
      list->Refresh();
    }
  }
  return Control::OnEvent(event);
}
