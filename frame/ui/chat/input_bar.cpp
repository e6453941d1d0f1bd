/*
 * Builds and lays out the chat input bar and runs the silver menu with its safe box, quick-set and
 * key-pad dialogs. The edit and its buttons send their commands to the layer found by name, while
 * the silver menu's commands come back to OnEvent here. The dialogs are made at first use and kept
 * by id, so later calls find and reuse them. A quick set compares the wanted amount with the
 * silver in hand and deposits or takes out the difference; a take-out that needs a check value is
 * parked in pending_quick_target_ until the key pad reports back.
 */
#include "frame/ui/chat/input_bar.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "engine/objects/board.h"
#include "engine/objects/button.h"
#include "engine/objects/canvas.h"
#include "engine/objects/richtext/rich_text_edit.h"
#include "engine/objects/widgets/menu_item_object.h"
#include "engine/objects/widgets/menu_object.h"
#include "frame/ui/board/frame_services.h"
#include "frame/ui/board/popup_menu.h"
#include "frame/ui/safe_box/input_box.h"
#include "frame/ui/safe_box/num_key_pad_dlg.h"
#include "frame/ui/safe_box/safe_box_dlg.h"
#include "frame/ui/safe_box/safe_box_services.h"
#include "frame/ui/safe_box/set_deposit_dlg.h"
#include "frame/ui/side_panel/side_panel_commands.h"
#include "frame/ui/side_panel/side_panel_services.h"
#include "net/protocol/protocol_records.h"

namespace {

constexpr uint32_t kKey = 0xFF00FF;
constexpr uint32_t kChildLinks = 0x180A2;
constexpr const char* kOpeningTip = "正在打开保险箱，请稍等......";
constexpr const char* kSavingTip = "正在存银子，请您稍候......";
constexpr const char* kTakingTip = "正在取银子，请您稍等......";

ImageDesc SkinPicture(EngineObject* o, const char* name) {
  ImageDesc d;
  o->GetImageDesc(&d, name, 0);
  return d;
}

}  // namespace

RichTextEdit* InputBar::GetEdit() { return FindObjectAs<RichTextEdit>(edit_id_); }
Button* InputBar::GetQuickChatButton() { return FindObjectAs<Button>(quick_chat_button_id_); }
Button* InputBar::GetSendButton() { return FindObjectAs<Button>(send_button_id_); }
MenuObject* InputBar::GetQuickChatMenu() { return FindObjectAs<MenuObject>(quick_chat_menu_id_); }
MenuObject* InputBar::GetMoveSilverMenu() { return FindObjectAs<MenuObject>(move_silver_menu_id_); }
SafeBoxDlg* InputBar::GetSafeBox() { return FindObjectAs<SafeBoxDlg>(safe_box_id_); }
SetDepositDlg* InputBar::GetQuickSetDialog() { return FindObjectAs<SetDepositDlg>(quick_set_id_); }
NumKeyPadDlg* InputBar::GetKeyPad() { return FindObjectAs<NumKeyPadDlg>(key_pad_id_); }
GameObject* InputBar::GetButton(int slot) {
  return slot >= 0 && slot < kButtonSlots ? FindObjectAs<GameObject>(button_ids_[static_cast<size_t>(slot)]) : nullptr;
}

// The id is copied into click events when they are built, so the layer has to exist by then;
// otherwise those events carry 0 as their target.
uint32_t InputBar::LayerId() {
  GameObject* layer = FindObjectByName(kLayerName);
  return layer ? layer->GetID() : 0;
}

uint32_t InputBar::GetEditState() {
  // The user is writing a line: a face picked then joins it. On an empty
  // line a face is a chat of its own and goes at once.
  RichTextEdit* edit = GetEdit();
  return edit && edit->IsShown() && edit->GetLength() > 0 ? 1 : 0;
}

void InputBar::OnCreate() {
  SetName(kName);
  const ImageDesc bar = SkinPicture(this, "SystemInputBar");
  const ImageDesc box = SkinPicture(this, "InputBoxBkg");
  const uint32_t layer = LayerId();
  // A missing skin picture has no width or height, and the canvas is then made one pixel in size;
  // Layout resizes it to the bar later.
  if (auto* face = dynamic_cast<Canvas*>(NewCanvas(std::max(bar.width, 1), std::max(bar.height, 1), kKey))) {
    if (bar.image) face->DrawImage(&bar, 0, 0, bar.width, bar.height, 0, 1.0);
    face->Show();
    face->Refresh();
    SetFace(face, LINK_FACE_DEFAULT);
  }
  // Null when no canvas could be made above. The children are still created then, but are not
  // attached to a face.
  GameObject* face = GetFace();
  if (auto* c = dynamic_cast<Canvas*>(NewCanvas(std::max(box.width, 1), std::max(box.height, 1), kKey))) {
    input_box_canvas_id_ = c->GetID();
    if (box.image) c->DrawImage(&box, 0, 0, box.width, box.height, 0, 1.0);
    c->Show();
    c->SetZ(GetZ() + 0.1);
    c->Refresh();
    if (face) face->AddChild(c, kChildLinks);
  }
  auto* edit = new RichTextEdit;
  Register(edit);
  if (edit->IsRegistered()) {
    edit_id_ = edit->GetID();
    edit->Create(168, std::max(box.height - 4, 1), 0x42000);
    edit->SetBackgroundColour(kKey);
    edit->SetTextColour(0x414A28);
    edit->SetZ(GetZ() + 0.2);
    edit->Show();
    edit->Refresh();
    edit->SetSubmitTarget(layer, CMD_INPUT_SUBMIT, 0);
    if (face) face->AddChild(edit, kChildLinks);
  } else {
    delete edit;
  }
  // Gives the new button's id, or 0 when it cannot be registered. The click goes to the layer, not
  // to this bar.
  auto make_button = [&](const char* picture, uint32_t code, double dz, bool on_press) -> uint32_t {
    auto* b = new Button;
    Register(b);
    if (!b->IsRegistered()) {
      delete b;
      return 0;
    }
    const ImageDesc d = SkinPicture(this, picture);
    EngineEvent click{layer, code, 0, 0};
    b->Create(&d, &click, 0, 4);
    b->SetSound(1, "SndTouchButton");
    b->SetSound(2, "SndHitButton");
    if (on_press) b->SetFireOnPress();
    b->SetInputEnabled(1);
    b->SetZ(GetZ() + dz);
    b->Show();
    if (face) face->AddChild(b, kChildLinks);
    return b->GetID();
  };
  quick_chat_button_id_ = make_button("btnQuickChat", CMD_QUICK_CHAT_TOGGLE, 0.3, true);
  send_button_id_ = make_button("btnSendChat", CMD_INPUT_SEND_BUTTON, 0.3, false);
  // Comes last, since it finds the objects through the ids stored above.
  Layout();
}

void InputBar::Centre(GameObject* object) {
  // Hidden dialogs are left where they are; those opened through the Show and Open methods here
  // are centred as they appear.
  if (!object || !object->IsShown()) return;
  object->MoveTo(GetScreenWidth() / 2, GetScreenHeight() / 2);
  object->Refresh();
}

void InputBar::Layout() {
  double x = 20;
  for (int i = 0; i < kButtonSlots; ++i) {
    GameObject* b = GetButton(i);
    // An empty slot takes no room, so the buttons after it close up.
    if (!b) continue;
    b->MoveTo(GetLeft() + x, GetTop() + 6 + static_cast<int>(b->GetHeight()) / 2);
    b->Refresh();
    x = static_cast<int>(x + b->GetWidth() + 10);
  }
  const int32_t w = static_cast<int32_t>(GetWidth()), h = static_cast<int32_t>(GetHeight());
  const ImageDesc bar = SkinPicture(this, "SystemInputBar");
  if (auto* face = GetFaceAs<Canvas>(); face && w > 0 && h > 0) {
    face->Resize(w, h);
    face->Clear();
    // A bar wider than its picture keeps the picture's ends and stretches the middle; a narrower
    // one is simply scaled.
    if (w > bar.width)
      DrawThreeSlice(face, bar, w, h);
    else if (bar.image)
      face->DrawImage(&bar, 0, 0, w, h, 0, 1.0);
    face->Refresh();
  }
  const ImageDesc box = SkinPicture(this, "InputBoxBkg");
  const ImageDesc send = SkinPicture(this, "btnSendChat");
  const ImageDesc quick = SkinPicture(this, "btnQuickChat");
  // The 28 is a margin of 10 at each end and a gap of 8 before the send button. With a bar of 400
  // and a send button of 60, the box is 312 wide and runs from 10 to 322, and the button from 330
  // to 390.
  const int32_t bw = std::max(w - send.width - 28, 1), bh = std::max(box.height, 1);
  double box_x = GetLeft() + bw / 2 + 10, box_right = box_x + bw / 2.0;
  if (auto* c = FindObjectAs<Canvas>(input_box_canvas_id_)) {
    c->Resize(bw, bh);
    c->SetSize(bw, bh);
    c->Clear();
    DrawThreeSlice(c, box, bw, bh);
    c->MoveTo(box_x, GetTop() + bh / 2 + 32);
    c->Refresh();
    box_right = c->GetRight();
  }
  const double row_y = GetTop() + bh / 2 + 32;
  if (RichTextEdit* edit = GetEdit()) {
    // Leaves room for the quick-chat button inside the box. Going on with a box of 312 and a
    // button of 20, the edit is 284 wide and runs from 17 to 301, and the button starts at 303.
    const int32_t ew = std::max(bw - quick.width - 8, 1);
    const int32_t eh = static_cast<int32_t>(edit->GetHeight());
    edit->SetSize(ew, eh);
    edit->ResizeView(ew, eh);
    edit->MoveTo(box_x - quick.width / 2 + 3, row_y);
    edit->Refresh();
  }
  if (Button* q = GetQuickChatButton()) {
    q->MoveTo(box_right - q->GetWidth() / 2 + 1, row_y);
    q->Refresh();
  }
  if (Button* s = GetSendButton()) {
    s->MoveTo(GetRight() - send.width / 2 - 10, row_y);
    s->Refresh();
  }
  // The dialogs are placed by the screen and not by the bar, so a new layout centres the open ones
  // again.
  Centre(GetSafeBox());
  if (SafeBoxDlg* box_dlg = GetSafeBox()) box_dlg->CenterSubDialogs();
  Centre(GetQuickSetDialog());
  Centre(GetKeyPad());
}

int InputBar::AddButton(GameObject* object) {
  if (!object) return 0;
  for (uint32_t& id : button_ids_) {
    // A slot whose object no longer exists counts as free and is reused. When each slot holds a
    // live object the new one is refused with 0.
    if (id && FindObjectAs<GameObject>(id)) continue;
    id = object->GetID();
    Layout();
    return 1;
  }
  return 0;
}

void InputBar::AppendInput(const char* text) {
  RichTextEdit* edit = GetEdit();
  if (!edit || !text) return;
  edit->AppendText(text);
  // Focus goes to the edit so that the user can type on after the added text.
  edit->TakeFocus();
}

void InputBar::ClearInput() {
  if (RichTextEdit* edit = GetEdit()) edit->Clear();
}

void InputBar::SubmitInput() {
  // Runs the edit's own Enter handling, so a line sent this way takes the same path as one sent
  // from the keyboard.
  if (RichTextEdit* edit = GetEdit()) edit->OnEnter();
}

void InputBar::AddQuickChat(const char* text) {
  if (!text) return;
  MenuObject* menu = GetQuickChatMenu();
  // The menu is made with the first phrase, so without phrases ToggleQuickChat has nothing to
  // show.
  if (!menu) {
    menu = new MenuObject;
    Register(menu);
    if (!menu->IsRegistered()) {
      delete menu;
      return;
    }
    quick_chat_menu_id_ = menu->GetID();
    menu->Create(200, 20, 12, 0x2E7412);
    menu->SetTopLayer();
    menu->SetFocusable(1);
    menu->SetZ(10000);
  }
  quick_chat_phrases_.emplace_back(text);
  // The event holds a bare pointer to the stored phrase, so quick_chat_phrases_ must not move or
  // drop its strings while the menu can still send it.
  EngineEvent click{LayerId(), CMD_QUICK_CHAT_PICKED, reinterpret_cast<uintptr_t>(quick_chat_phrases_.back().c_str()),
                    menu->GetID()};
  menu->AddItem(quick_chat_phrases_.back().c_str(), &click, 0xA40755);
}

void InputBar::ToggleQuickChat() {
  MenuObject* menu = GetQuickChatMenu();
  if (!menu) return;
  if (menu->IsShown()) {
    menu->Hide();
    menu->Refresh();
    return;
  }
  SetFocus(menu->GetID());
  // MoveTo places an object by its centre, so this lines up the right edges and sets the menu's
  // bottom on the button's top.
  if (Button* b = GetQuickChatButton())
    menu->MoveTo(b->GetRight() - menu->GetWidth() / 2, b->GetTop() - menu->GetHeight() / 2);
  menu->Show();
  menu->Refresh();
}

void InputBar::CreateMoveSilverMenu(int32_t width, int32_t item_height) {
  // A menu that already exists is kept, and the sizes passed this time are ignored.
  if (GetMoveSilverMenu()) return;
  auto* menu = new PopupMenu;
  Register(menu);
  if (!menu->IsRegistered()) {
    delete menu;
    return;
  }
  move_silver_menu_id_ = menu->GetID();
  menu->Create(width + 2, item_height, 12, 0xBEDCD2);
  menu->SetFocusable(1);
  menu->SetTopLayer();
  menu->SetZ(GetZ() + 100);
  for (int i = 0; i < 6; ++i) {
    const std::string caption = QuickAmountCaption(quick_amounts_[static_cast<size_t>(i)]);
    // The row's index is sent, not its amount, so changing quick_amounts_ needs new captions but
    // no new events.
    EngineEvent click{GetID(), CMD_MOVE_SILVER_AMOUNT, static_cast<uintptr_t>(i), 0};
    menu->AddItem(caption.c_str(), &click, 0);
    menu->AddSeparator();
  }
  EngineEvent quick{GetID(), CMD_MOVE_SILVER_QUICK_SET, 0, 0};
  menu->AddItem("快速设银", &quick, 0);
  menu->AddSeparator();
  EngineEvent box{GetID(), CMD_MOVE_SILVER_SAFE_BOX, 0, 0};
  menu->AddItem("保 险 箱", &box, 0);
  menu->DrawBorder(0x0A503C);
  menu->SetItemBackColours(0xBEDCD2, 0x55C8E1, 0x6000);
  menu->CentreCaptions();
  menu->SetSeparatorColours(0xAFC8BE, 0xC8E6DC);
  menu->SetItemInset(1);
  // Turns the loss of focus into a command for this bar, which then decides whether the safe box
  // button should come up again.
  menu->RouteEvent(EVENT_KILL_FOCUS, GetID(), CMD_MOVE_SILVER_FOCUS_LOST, 0, 0);
  const char* const icons[2] = {"快速设银图标", "保险箱图标"};
  for (int i = 0; i < 2; ++i) {
    // Items 6 and 7 are the two rows added after the six amounts; separators are not counted.
    // Changing the order of the rows above means changing these indices too.
    PopupMenuItem* item = menu->GetPopupItem(6 + i);
    if (!item) continue;
    ImageDesc icon{};
    GetImageDesc(&icon, icons[i], 0);
    item->SetIcon(icon);
    item->DrawState(0);
  }
}

// A flag of 0 just hides the menu. Any other value toggles it by the state of the safe box button:
// down means the menu is open, so it is closed and the button released.
void InputBar::ShowMoveSilverMenu(int flag) {
  MenuObject* menu = GetMoveSilverMenu();
  auto* b = dynamic_cast<Button*>(FindObjectByName(kSafeBoxButtonName));
  if (!menu) return;
  if (!flag) {
    menu->Hide();
    menu->Refresh();
    return;
  }
  if (b && b->IsDown()) {
    b->SetDown(0);
    SetFocus(0);
    menu->Hide();
    menu->Refresh();
    return;
  }
  if (b) b->SetDown(1);
  SetFocus(menu->GetID());
  if (auto* layer = dynamic_cast<Board*>(FindObjectByName(kLayerName))) {
    Rect r{};
    layer->GetRect(&r);
    const int32_t bar_h = static_cast<int32_t>(GetHeight());
    // Puts the menu's right edge 50 pixels in from the layer's right side and its bottom edge one
    // bar height above the layer's bottom.
    menu->MoveTo(static_cast<int>(r.right - menu->GetWidth() / 2 - 50),
                 static_cast<int>(r.bottom - bar_h - menu->GetHeight() / 2));
  }
  menu->Show();
  menu->Refresh();
}

std::string InputBar::QuickAmountCaption(int32_t amount) {
  // Holds the longest case with room to spare: an int32_t takes at most 11 characters with its
  // sign.
  char caption[32];
  std::snprintf(caption, sizeof caption, "%d 两", amount);
  return caption;
}

// Only reads the stored amounts; a menu that already exists shows them after RefreshQuickAmounts.
void InputBar::LoadQuickDepositAmounts() { quick_amounts_ = LoadQuickAmounts(GetSafeBoxServices().GetUserDataPath()); }

void InputBar::RefreshQuickAmounts() {
  auto* menu = dynamic_cast<PopupMenu*>(GetMoveSilverMenu());
  if (!menu) return;
  for (int i = 0; i < 6; ++i) {
    if (MenuItemObject* item = menu->GetItem(i))
      item->SetCaption(QuickAmountCaption(quick_amounts_[static_cast<size_t>(i)]).c_str());
  }
  // Centring redraws the rows only: the border drawn at creation stays.
  menu->CentreCaptions();
  // When the safe box cannot be offered, the six amount rows are disabled; the two rows below them
  // are left as they are.
  if (GetSidePanelServices().CanOfferSafeBox()) return;
  for (int i = 0; i < 6; ++i) {
    PopupMenuItem* item = menu->GetPopupItem(i);
    if (!item) continue;
    item->SetBold(1);
    item->DrawState(0);
    item->Enable(0);
  }
}

void InputBar::OpenSafeBox() {
  FrameServices& f = GetFrameServices();
  proto::SafeBoxBalanceReply record{};
  std::string error;
  f.ShowWaitTip(kOpeningTip, 1);
  const int ok = GetSafeBoxServices().SafeBoxOpen(&error, &record);
  // Taken down before the result is looked at, so the tip goes away on failure as well.
  f.ShowWaitTip(kOpeningTip, 0);
  if (!ok) {
    SafeBoxPanel::ShowBox("保险箱打开失败。");
    return;
  }
  const int32_t balance = record.balance;
  SafeBoxDlg* box = GetSafeBox();
  if (!box) {
    box = new SafeBoxDlg;
    box->SetZ(89900);
    Register(box);
    if (!box->IsRegistered()) {
      delete box;
      return;
    }
    safe_box_id_ = box->GetID();
    box->CreateBox(balance);
    box->SetDraggable(1);
    box->SetZ(89900);
  }
  // A box made just above already has this balance, so this redraws only a reused box whose figure
  // has changed.
  if (box->GetBalance() != balance) {
    box->SetBalance(balance);
    box->DrawBody();
  }
  box->CentreOnSurface();
  box->Show();
  box->Refresh();
  PlaySound("snd_msg", 1, nullptr);
}

void InputBar::ShowQuickSetDialog() {
  SetDepositDlg* d = GetQuickSetDialog();
  if (!d) {
    d = new SetDepositDlg;
    d->SetZ(89990);
    Register(d);
    if (!d->IsRegistered()) {
      delete d;
      return;
    }
    quick_set_id_ = d->GetID();
    d->CreateDialog();
    d->SetZ(89990);
    d->SetDraggable(1);
  }
  // Set at each opening, so the dialog starts from the current amounts and not from what was left
  // in it last time.
  d->SetAmounts(quick_amounts_);
  d->CentreOnSurface();
  d->Show();
  d->Refresh();
}

void InputBar::ShowKeyPad(int show, int32_t n, uint32_t mode) {
  NumKeyPadDlg* pad = GetKeyPad();
  if (!show) {
    if (pad) pad->HidePanel();
    return;
  }
  if (!pad) {
    pad = new NumKeyPadDlg;
    pad->SetZ(89980);
    Register(pad);
    if (!pad->IsRegistered()) {
      delete pad;
      return;
    }
    key_pad_id_ = pad->GetID();
    pad->CreatePad(n);
    pad->SetDraggable(1);
    pad->SetZ(89980);
  }
  // A pad that is already open keeps its number, mode and typed digits, so a repeated call does
  // not wipe what the user has entered.
  if (!pad->IsShown()) {
    pad->SetNumber(n);
    pad->ClearInput();
    pad->SetMode(mode);
    pad->CentreOnSurface();
    pad->Show();
  }
  pad->Refresh();
}

int32_t InputBar::GetKeyPadCheckValue() {
  NumKeyPadDlg* pad = GetKeyPad();
  // 0 also stands for a pad that was never made.
  return pad ? pad->GetCheckValue() : 0;
}

// `target` is the silver the user wants in hand, not the amount to move. With 500 in hand, a
// target of 200 deposits 300 and one of 800 takes out 300. A negative target is ignored without a
// message.
void InputBar::QuickSet(int32_t target) {
  SafeBoxServices& s = GetSafeBoxServices();
  FrameServices& f = GetFrameServices();
  const int32_t cur = s.GetMySilver();
  if (target < 0) return;
  if (target == cur) {
    SafeBoxPanel::ShowBox("当前银子等于设定值。");
    return;
  }
  if (target < cur) {
    int32_t d = cur - target;
    // The deposit call gets the address of d and could change it, so the amount asked for is kept
    // for the message.
    const int32_t asked = d;
    std::string error;
    uint32_t reply = 0;
    f.ShowWaitTip(kSavingTip, 1);
    const int ok = s.SafeBoxDeposit(&error, &d, &reply);
    f.ShowWaitTip(kSavingTip, 0);
    if (ok) {
      char text[256];
      std::snprintf(text, sizeof text, "设定成功。\r\n\r\n(已经存入保险箱 %d 两，%s当前有银子 %d 两)", asked,
                    f.GetAppTitle().c_str(), target);
      SafeBoxPanel::ShowBox(text);
    } else {
      SafeBoxPanel::ShowBox(error);
    }
  } else {
    int32_t n = 0;
    std::string error;
    // Without an answer to the question the take-out is still tried, with no
    // check value: the server's reply is what the user sees.
    if (SafeBoxPanel::AskProtectionQuestion(&n, &error) == TakeStep::kAskPassword) {
      // The take-out does not happen here: the target is stored, the pad opens, and OnEvent calls
      // QuickTakeOut once the pad sends its command.
      pending_quick_target_ = target;
      ShowKeyPad(1, n, 1);
    } else {
      QuickTakeOut(target, 0);
    }
  }
  if (SafeBoxDlg* box = GetSafeBox(); box && box->IsShown()) box->RefreshBalance();
}

void InputBar::QuickTakeOut(int32_t target, int32_t check_value) {
  // A target of 0 stands for the amount row picked last. The clamp keeps the index within the six
  // amounts whatever selected_quick_amount_ holds.
  if (target == 0) target = quick_amounts_[static_cast<size_t>(std::clamp(selected_quick_amount_, 0, 5))];
  SafeBoxServices& s = GetSafeBoxServices();
  FrameServices& f = GetFrameServices();
  // Read again because the silver may have changed while the key pad was open. If the target has
  // been reached by then, nothing is sent and no message appears.
  const int32_t cur = s.GetMySilver();
  if (target <= cur) return;
  const int32_t d = target - cur;
  std::string error;
  f.ShowWaitTip(kTakingTip, 1);
  const int ok = s.SafeBoxTakeOut(&error, d, check_value);
  f.ShowWaitTip(kTakingTip, 0);
  if (ok) {
    char text[256];
    std::snprintf(text, sizeof text, "设定成功。\r\n\r\n(已经从保险箱中取出 %d 两，%s当前有银子 %d 两)", d,
                  f.GetAppTitle().c_str(), target);
    SafeBoxPanel::ShowBox(text);
  } else {
    SafeBoxPanel::ShowBox(error);
  }
}

int InputBar::OnEvent(const EngineEvent* event) {
  if (!event) return Control::OnEvent(event);
  switch (event->code) {
    case CMD_KEYPAD_TO_INPUT_BAR:
      // The check value is read from the pad at this point, so the pad must still exist when its
      // command arrives.
      QuickTakeOut(pending_quick_target_, GetKeyPadCheckValue());
      return 1;
    case CMD_MOVE_SILVER_SAFE_BOX:
      OpenSafeBox();
      ShowMoveSilverMenu(0);
      return 1;
    case CMD_MOVE_SILVER_QUICK_SET:
      ShowQuickSetDialog();
      ShowMoveSilverMenu(0);
      return 1;
    case CMD_MOVE_SILVER_AMOUNT:
      // The index comes with the event, so it is checked before it is used on the six amounts. It
      // is also remembered, as QuickTakeOut falls back on it for a target of 0.
      if (event->param1 < 6) {
        selected_quick_amount_ = static_cast<int>(event->param1);
        QuickSet(quick_amounts_[event->param1]);
      }
      ShowMoveSilverMenu(0);
      return 1;
    case CMD_SILVER_LIMIT_QUICK_SET:
      // Here param1 is the amount itself, unlike the menu command above, where it is an index.
      QuickSet(static_cast<int32_t>(event->param1));
      return 1;
    case CMD_MOVE_SILVER_FOCUS_LOST: {
      auto* b = dynamic_cast<Button*>(FindObjectByName(kSafeBoxButtonName));
      const auto* input = reinterpret_cast<const InputSnapshot*>(event->param2);
      // If the pointer is on the safe box button, the button stays down. The press that took the
      // focus then reaches ShowMoveSilverMenu with the button still down and closes the menu
      // instead of opening it again.
      if (b && (!input || !b->HitTest(input->pointer_x, input->pointer_y))) b->SetDown(0);
      return 1;
    }
    default:
      return Control::OnEvent(event);
  }
}
