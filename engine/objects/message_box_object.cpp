/*
 * Builds a message box from a canvas, up to two buttons and an optional countdown, and turns
 * clicks and ticks into the result its creator chose. Clicks and timer waits carry the box's own
 * id, so they come back to OnEvent, which posts the stored OK or Cancel event and starts closing.
 * The parts are kept as ids and looked up at each use, with 0 standing for a part that was not
 * made.
 */
#include "engine/objects/message_box_object.h"

#include <algorithm>
#include <string>

#include "engine/objects/canvas.h"
#include "engine/objects/text_button.h"

namespace {

// Buttons and the countdown follow the box in everything but its input.
constexpr uint32_t kPartLink = 0x1BC0AB;
// The countdown follows the OK button's rotation, refresh, size, z and moves.
constexpr uint32_t kCountdownToOkLink = 0x180A2;

}  // namespace

Canvas* MessageBoxObject::GetCanvas() { return FindObjectAs<Canvas>(canvas_id_); }
TextButton* MessageBoxObject::GetOkButton() { return FindObjectAs<TextButton>(ok_id_); }
TextButton* MessageBoxObject::GetCancelButton() { return FindObjectAs<TextButton>(cancel_id_); }
Canvas* MessageBoxObject::GetCountdownCanvas() { return FindObjectAs<Canvas>(countdown_id_); }

TextButton* MessageBoxObject::MakeButton(const char* caption, uint32_t code, uint32_t colour_key) {
  auto* button = new TextButton;
  Register(button);
  // An unregistered button has no other owner, so it is freed here, and Create then leaves that
  // choice's id at 0.
  if (!button->IsRegistered()) {
    delete button;
    return nullptr;
  }
  EngineEvent click{GetID(), code, 0, 0};
  button->Create(caption, kButtonWidth, kButtonHeight, kButtonFontSize, colour_key, 0, &click);
  // Just in front of the box; the countdown sits at 0.002, in front of both.
  button->SetZ(GetZ() + 0.001);
  AddChild(button, kPartLink);
  return button;
}

Canvas* MessageBoxObject::Create(int32_t width, int32_t height, const EngineEvent* ok, const EngineEvent* cancel,
                                 int32_t countdown) {
  const auto colour_key = static_cast<uint32_t>(GetIntParam(kButtonKeyParam));
  auto* canvas = dynamic_cast<Canvas*>(NewCanvas(width, height, kNoColor));
  if (!canvas) return nullptr;
  canvas_id_ = canvas->GetID();
  SetFace(canvas, LINK_FACE_DEFAULT);
  if (ok) {
    // Copied, so the caller's event need not outlive this call.
    ok_ = *ok;
    if (TextButton* b = MakeButton("确定", EVENT_MSGBOX_OK, colour_key)) ok_id_ = b->GetID();
  }
  if (cancel) {
    cancel_ = *cancel;
    if (TextButton* b = MakeButton("取消", EVENT_MSGBOX_CANCEL, colour_key)) cancel_id_ = b->GetID();
  }
  canvas->RouteEvent(EVENT_LBUTTON_DRAG, GetID(), EVENT_MOVE_BY, 0, 0);
  canvas->SetInputEnabled(1);
  if (countdown > 0) {
    countdown_ = std::min(countdown, kMaxCountdown);
    if (auto* clock = dynamic_cast<Canvas*>(NewCanvas(40, 20, kNoColor))) {
      countdown_id_ = clock->GetID();
      // Set, not added: a fresh object's own z could put it behind the box.
      clock->SetZ(GetZ() + 0.002);
      clock->Show();
      clock->Refresh();
      if (TextButton* b = GetOkButton()) {
        const Canvas* caption = b->GetCaptionCanvas();
        // Half the caption, a gap of 5 and half the clock: a caption 36 wide and a clock 40 wide
        // put the clock 18 + 5 + 20 = 43 to the right of the button's position.
        const double half = caption ? static_cast<int32_t>(caption->GetWidth() / 2) : 0;
        const GameObject* c = clock;
        clock->MoveTo(b->GetX() + half + 5.0 + c->GetWidth() / 2, b->GetY());
        b->GetFace()->AddChild(clock, kCountdownToOkLink);
      }
      AddChild(clock, kPartLink);
      DrawCountdown();
    }
    // Runs even when the clock canvas could not be made: DrawCountdown then returns early and the
    // box still times out.
    StartTick();
  }
  SetTopLayer();
  BringToFront();
  Refresh();
  return canvas;
}

// Arms one wait only. OnEvent arms the next after each count, so the ticking ends with the first
// tick that does not call this again.
void MessageBoxObject::StartTick() {
  EngineEvent tick{GetID(), EVENT_MSGBOX_TICK, 0, 0};
  StartWait(kTickMs, &tick);
}

void MessageBoxObject::DrawCountdown() {
  Canvas* clock = GetCountdownCanvas();
  if (!clock) return;
  clock->SetFont(20, 400, "宋体");
  clock->SetTextColour(0xFFFFFF, 1.0);
  clock->Clear();
  clock->DrawText(0, 0, std::to_string(countdown_).c_str());
  clock->Refresh();
}

void MessageBoxObject::Close() {
  if (closing_) return;
  // Set before the fade starts, so a later choice cannot start a second fade and destruction, and
  // a tick still on its way is dropped in OnEvent.
  closing_ = true;
  BeginGroup();
  StartFade(this, -0.1, 0.0, 0, nullptr);
  NextGroup();
  StartDestroy(this, nullptr);
  EndGroup();
}

// Every choice until the box is gone gives its result, also while it fades.
void MessageBoxObject::Finish(const EngineEvent& result) {
  EngineEvent event = result;
  PostEvent(&event);
  Close();
}

int MessageBoxObject::OnEvent(const EngineEvent* event) {
  switch (event->code) {
    case EVENT_MSGBOX_OK:
      Finish(ok_);
      return 0;
    case EVENT_MSGBOX_CANCEL:
      Finish(cancel_);
      return 0;
    case EVENT_LBUTTON_DRAG:
      if (const auto* s = reinterpret_cast<const InputSnapshot*>(event->param2)) {
        MoveBy(s->move_x, s->move_y);
        Refresh();
      }
      return 0;
    case EVENT_MSGBOX_TICK:
      if (closing_) return 0;
      // Tested before counting down, so 0 stays visible for one tick: a countdown of 3 shows 3, 2,
      // 1, 0 and gives the Cancel result on the fourth tick.
      if (countdown_ <= 0) {
        Finish(cancel_);
        return 1;
      }
      --countdown_;
      DrawCountdown();
      StartTick();
      return 0;
    default:
      return GameObject::OnEvent(event);
  }
}
