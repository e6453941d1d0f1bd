/*
 * Draws a narrow bar with an arrow on it and folds or unfolds the side panel when the arrow is
 * pressed. OnCreate makes the face and arrow canvases and routes the arrow's mouse events back to
 * the bar as CMD_SPLITTER commands, which OnEvent turns into redraws, sounds and a new panel
 * width. The folded_ flag picks both the arrow's picture and that width. Arrange has to follow
 * once the bar has its size, because the face starts only 10 high.
 */
#include "frame/ui/side_panel/splitter_bar.h"

#include "engine/objects/canvas.h"
#include "frame/ui/board/frame_commands.h"
#include "frame/ui/board/game_frame_board.h"

namespace {

constexpr uint32_t kKey = 0xFF00FF;

}  // namespace

Canvas* SplitterBar::GetArrow() { return FindObjectAs<Canvas>(arrow_id_); }

Canvas* SplitterBar::FaceCanvas() { return GetFaceAs<Canvas>(); }

void SplitterBar::OnCreate() {
  SetName("SplitterBar");
  ImageDesc arrow;
  GetImageDesc(&arrow, "箭头右", 0);
  // Without the skin picture the arrow is taken as 6 by 85, so its canvas still has an area to
  // press.
  const int32_t w = arrow.width > 0 ? arrow.width : 6;
  const int32_t h = arrow.height > 0 ? arrow.height : 85;
  if (auto* face = dynamic_cast<Canvas*>(NewCanvas(w, 10, kKey))) {
    face->SetTopLayer();
    SetFace(face, LINK_FACE_DEFAULT);
    face->Show();
    face->Refresh();
  }
  if (auto* canvas = dynamic_cast<Canvas*>(NewCanvas(w, h, kKey))) {
    arrow_id_ = canvas->GetID();
    canvas->SetTopLayer();
    canvas->SetInputEnabled(1);
    canvas->RouteEvent(EVENT_LBUTTON_DOWN, GetID(), CMD_SPLITTER_PRESS, 0, 0);
    canvas->RouteEvent(EVENT_MOUSE_ENTER, GetID(), CMD_SPLITTER_ENTER, 0, 0);
    canvas->RouteEvent(EVENT_MOUSE_LEAVE, GetID(), CMD_SPLITTER_LEAVE, 0, 0);
    canvas->Show();
    canvas->Refresh();
  }
}

void SplitterBar::Arrange() {
  Canvas* face = FaceCanvas();
  const int32_t w = static_cast<int32_t>(GetWidth()), h = static_cast<int32_t>(GetHeight());
  // While the bar has no size yet, the face keeps the one it was made with.
  if (face && w > 0 && h > 0) {
    face->Resize(w, h);
    face->SetSize(w, h);
  }
  if (Canvas* arrow = GetArrow()) {
    // A little above the bar's own Z, so that bar and arrow do not share one depth.
    arrow->SetZ(GetZ() + 0.001);
    arrow->MoveTo(GetX(), GetY());
  }
  Draw();
}

void SplitterBar::DrawArrow(int frame) {
  Canvas* arrow = GetArrow();
  if (!arrow) return;
  ImageDesc d;
  GetImageDesc(&d, ArrowName(), frame);
  arrow->Clear();
  if (d.image) arrow->DrawImage(&d, 0, 0, d.width, d.height, 0, 1.0);
  arrow->Refresh();
}

void SplitterBar::Draw() {
  if (Canvas* face = FaceCanvas()) {
    ImageDesc d;
    GetImageDesc(&d, "左右分隔条_bg", 0);
    face->Clear();
    if (d.image) face->DrawImage(&d, 0, 0, d.width, d.height, 0, 1.0);
    face->Refresh();
  }
  DrawArrow(0);
}

int SplitterBar::OnEvent(const EngineEvent* event) {
  if (!event) return 1;
  switch (event->code) {
    case CMD_SPLITTER_ENTER:
      if (!GetArrow()) return 1;
      DrawArrow(1);
      PlaySound("SndTouchButton", 1, nullptr);
      return 1;
    case CMD_SPLITTER_LEAVE:
      if (GetArrow()) DrawArrow(0);
      return 1;
    case CMD_SPLITTER_PRESS: {
      if (!GetArrow()) return 1;
      PlaySound("SndHitButton", 1, nullptr);
      // Flipped first, because the width and ArrowName both read it: from 0 it becomes 1 and the
      // open width 0, and the next press brings back GetSidePanelWidth. The flag changes even when
      // no board is found.
      folded_ = folded_ ? 0 : 1;
      if (auto* board = dynamic_cast<GameFrameBoard*>(FindObjectByName(GameFrameBoard::kObjectName))) {
        board->SetSidePanelOpenWidth(folded_ ? 0 : board->GetSidePanelWidth());
        board->OnLayout();
      }
      DrawArrow(0);
      return 1;
    }
    default:
      return Control::OnEvent(event);
  }
}
