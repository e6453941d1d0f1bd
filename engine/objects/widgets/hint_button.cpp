#include "engine/objects/widgets/hint_button.h"

#include <algorithm>
#include <cstring>

#include "engine/core/blit/render_geometry.h"
#include "engine/objects/canvas.h"

Canvas* HintButton::GetCanvas() { return GetFaceAs<Canvas>(); }

void HintButton::OnCreate() {
  auto* canvas = dynamic_cast<Canvas*>(NewCanvas(10, 10, kColourKey));
  if (!canvas) return;
  canvas->SetTopLayer();
  canvas->SetFont(kFontSize, 400, "宋体");
  canvas->SetTextColour(0, 1.0);
  canvas->Refresh();
  SetFace(canvas, LINK_FACE_DEFAULT);
}

void HintButton::Attach(GameObject* target, const char* text, int32_t max_width) {
  if (!target) return;
  SetText(text, max_width);
  // The target's id rides along so that a target gone before the event
  // arrives is not followed.
  EngineEvent show{GetID(), EVENT_SHOW, reinterpret_cast<uintptr_t>(target), target->GetID()};
  EngineEvent hide{GetID(), EVENT_HIDE, 0, 0};
  target->AddEventRoute(EVENT_MOUSE_ENTER, &show);
  target->AddEventRoute(EVENT_MOUSE_LEAVE, &hide);
}

int32_t HintButton::Layout(const char* text, int32_t max_width) {
  Canvas* canvas = GetCanvas();
  if (!canvas) return 0;
  if (!text) text = "";
  TextStyle style;
  canvas->GetTextStyle(&style);
  // Each byte is half the font size wide, a double-byte character a whole.
  const uint64_t half = uint64_t(std::strlen(text)) * static_cast<uint32_t>(style.size) / 2;
  const int32_t width = half >= uint64_t(std::max(max_width, 0)) ? max_width : static_cast<int32_t>(half);
  // Measured as it is drawn, between the margins of the final canvas: a
  // second layout of the same text gives the same size.
  const int32_t w = TruncToInt(double(width) + 2 * kMargin);
  canvas->SetMargins(kMargin, kMargin);
  const int32_t h = TruncToInt(double(canvas->MeasureText(text, w)) + 2 * kMargin);
  canvas->Resize(w, h);
  canvas->SetSize(w, h);
  return kMargin;
}

void HintButton::DrawFrame() {
  Canvas* canvas = GetCanvas();
  if (!canvas) return;
  canvas->Clear();
  canvas->DrawBorder(kFrameColour, 1);
}

void HintButton::SetText(const char* text, int32_t max_width) {
  Canvas* canvas = GetCanvas();
  if (!canvas) return;
  const int32_t margin = Layout(text, max_width);
  DrawFrame();
  canvas->DrawText(margin, margin, text ? text : "");
  canvas->Refresh();
}

void HintButton::PlaceNear(GameObject* target) {
  if (!target) return;
  const double hw = GetWidth() / 2, hh = GetHeight() / 2;
  int32_t x = TruncToInt(target->GetX() + hw);
  int32_t y = TruncToInt(target->GetTop() - hh);
  const int32_t screen = GetScreenWidth();
  if (screen < x + hw) x = TruncToInt(screen - hw);
  if (x - hw < 0) x = TruncToInt(hw);
  if (y - hh < 0) y = TruncToInt(hh);
  BringToFront();
  MoveTo(x, y);
  Refresh();
}

void HintButton::ShowHint(double fade_step, int auto_hide) {
  CancelObjectActions(GetID());
  if (!IsShown()) {
    SetAlpha(0.0);
    Show();
  }
  BeginGroup();
  StartFade(this, fade_step, 1.0, 0, nullptr);
  if (auto_hide) {
    NextGroup();
    StartShowHide(this, 0, nullptr);
  }
  EndGroup();
  Refresh();
}

void HintButton::HideHint() {
  CancelObjectActions(GetID());
  Hide();
  Refresh();
}

int HintButton::OnEvent(const EngineEvent* event) {
  switch (event->code) {
    case EVENT_SHOW: {
      GameObject* target = reinterpret_cast<GameObject*>(event->param1);
      // Routed from a target that has gone since: show the hint where it is.
      if (target && event->param2 && FindObject(static_cast<uint32_t>(event->param2)) != target) target = nullptr;
      PlaceNear(target);
      ShowHint(kFadeStep, 0);
      return 1;
    }
    case EVENT_HIDE:
      HideHint();
      return 1;
    default:
      return GameObject::OnEvent(event);
  }
}
