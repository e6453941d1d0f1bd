// The frame board's boxes, notices and markers: the message, notice and
// text boxes, the system board, the corner notice, another player's leave
// request and the auto-play marker.
#include <algorithm>
#include <cstring>

#include "engine/objects/button.h"
#include "engine/objects/canvas.h"
#include "engine/objects/picture.h"
#include "frame/core/app/frame_records.h"
#include "frame/ui/board/frame_commands.h"
#include "frame/ui/board/frame_request_boxes.h"
#include "frame/ui/board/frame_services.h"
#include "frame/ui/board/game_frame_board.h"
#include "frame/ui/board/system_msg_box.h"
#include "net/qrx_log.h"
#include "platform/text/wire_reader.h"

namespace {

// The user id fills the first 4 bytes of the request, the next 16 are skipped, and the reason runs
// from here to the end of the body.
constexpr size_t kReasonOffset = 20;
// The reason a player gives is at most 30 characters; more is not shown.
constexpr size_t kMaxReasonBytes = 128;
constexpr int kQuitReplySeconds = 30;

// The counter is kept as a parameter on the object itself and only rises here. OpenBox and
// ShowCornerNotice both draw from it, so each new box gets a higher number than the ones before.
int NextStackNumber(EngineObject* o) {
  const int32_t n = o->GetIntParam(kParamBoxStack) + 1;
  o->SetIntParam(kParamBoxStack, n);
  return n;
}

}  // namespace

// The shared path behind the message, notice, link-lost and text boxes. Returns the new box's id,
// or 0 when it could not be registered. A null link leaves the box without one, and sign is then
// unused.
uint32_t GameFrameBoard::OpenBox(const std::string& text, const EngineEvent* ok, const EngineEvent* cancel,
                                 int seconds, int style, const char* face, const char* ok_image,
                                 const char* cancel_image, const std::string* link, int sign) {
  const int n = NextStackNumber(this);
  auto* box = new SystemMsgBox;
  Register(box);
  // An unregistered box has no other owner, so it is deleted here.
  if (!box->IsRegistered()) {
    delete box;
    return 0;
  }
  box->Setup(text, ok, cancel, seconds, static_cast<uint32_t>(style), face, ok_image, cancel_image);
  if (link) box->SetLink(*link, sign);
  box->Show();
  // Clicks on the box stay on it, and it can be dragged aside.
  box->SetInputEnabled(1);
  box->SetDraggable(1);
  box->MoveTo(GetScreenWidth() / 2, GetScreenHeight() / 2);
  // A later box lies above an earlier one: the first number gives 90002, the third 90006.
  box->SetZ(90000.0 + 2 * n);
  box->Refresh();
  PlaySound("Snd_msg", 1, nullptr);
  return box->GetID();
}

void GameFrameBoard::ShowMessageBox(const std::string& text, const EngineEvent* ok, const EngineEvent* cancel,
                                    int seconds, int style, const char* face) {
  GetFrameServices().ObserveShown("box", text);
  OpenBox(text, ok, cancel, seconds, style, face, nullptr, nullptr, nullptr, 0);
}

// The first button sends CMD_FRAME_LEAVE and the second CMD_FRAME_QUIT_OK, both to this board.
// Unlike ShowMessageBox and ShowTextBox, the text is not reported to ObserveShown.
void GameFrameBoard::ShowNoticeBox(const std::string& text, int seconds, int style, const char* face) {
  EngineEvent leave{GetID(), CMD_FRAME_LEAVE, 0, 0};
  EngineEvent close{GetID(), CMD_FRAME_QUIT_OK, 0, 0};
  OpenBox(text, &leave, &close, seconds, style, face, nullptr, nullptr, nullptr, 0);
}

void GameFrameBoard::ShowLinkLostBox(const std::string& text, int seconds, int style, const char* face) {
  // One at a time: a second silence finds the first notice still there.
  if (auto* open = FindObjectAs<SystemMsgBox>(link_lost_box_); open && !open->IsDone()) return;
  // The same event serves both buttons, so either answer drops the link.
  EngineEvent drop{GetID(), CMD_FRAME_LINK_DROP, 0, 0};
  // The id is kept rather than a pointer and is looked up again at each use. If the box could not
  // be opened it is 0.
  link_lost_box_ = OpenBox(text, &drop, &drop, seconds, style, face, nullptr, nullptr, nullptr, 0);
}

void GameFrameBoard::TakeBackLinkLostBox() {
  auto* box = FindObjectAs<SystemMsgBox>(link_lost_box_);
  // Forgotten before the box is dismissed, so the stored id no longer points to a box on its way
  // out. With no box open the call does nothing more.
  link_lost_box_ = 0;
  if (box) box->Dismiss();
}

void GameFrameBoard::ShowTextBox(const std::string& text, const std::string& url, int sign, int seconds, int style,
                                 const char* face, const char* ok_image, const char* cancel_image) {
  GetFrameServices().ObserveShown("box", text);
  EngineEvent leave{GetID(), CMD_FRAME_LEAVE, 0, 0};
  EngineEvent close{GetID(), CMD_FRAME_QUIT_OK, 0, 0};
  OpenBox(text, &leave, &close, seconds, style, face, ok_image, cancel_image, &url, sign);
}

// The canvas and its button are built on the first call and kept; later calls only repaint text,
// colour and size. Without the background image nothing is shown.
void GameFrameBoard::ShowSystemBoard(const std::string& text, uint32_t colour, int font_size) {
  ImageDesc back;
  GetImageDesc(&back, "bit_systemboard", 0);
  if (!back.image) return;
  if (!system_board_) {
    system_board_ = dynamic_cast<Canvas*>(NewCanvas(back.width, back.height, 0xFF00FF));
    if (!system_board_) return;
    system_board_->SetTopLayer();
    system_board_->SetInputEnabled(1);
    system_board_->SetDraggable(1);
    system_board_->SetMargins(20, 20);
    auto* ok = new Button;
    Register(ok);
    if (ok->IsRegistered()) {
      ImageDesc d;
      GetImageDesc(&d, "btn_gameset_ok", 0);
      // The button hides the board rather than destroying it, so system_board_ can be used again
      // for the next text.
      EngineEvent hide{system_board_->GetID(), EVENT_HIDE, 0, 0};
      ok->Create(&d, &hide, Button::kKeyboard, 0);
      ok->SetInputEnabled(1);
      ok->MoveTo(system_board_->GetLeft() + 135, system_board_->GetTop() + 163);
      ok->SetZ(system_board_->GetZ() + 0.1);
      system_board_->AddChild(ok, LINK_FACE_DEFAULT);
    } else {
      delete ok;
    }
  }
  // The size is held between 1 and 200, and the line gap below is a quarter of it in whole pixels:
  // size 12 gives 3, size 3 gives 0.
  const int size = std::clamp(font_size, 1, 200);
  system_board_->SetFont(size, 400, "宋体");
  system_board_->SetTextColour(colour, 1.0);
  system_board_->SetSpacing(0, size / 4);
  system_board_->Clear();
  system_board_->DrawImage(&back, 0, 0, back.width, back.height, 0, 1.0);
  system_board_->DrawTextLines(text.c_str(), 50);
  const Rect r = GetTableRect();
  system_board_->MoveTo(r.left + (r.right - r.left) / 2.0, r.top + (r.bottom - r.top) / 3.0);
  system_board_->Show();
  system_board_->Refresh();
  PlaySound("snd_dang", 1, nullptr);
}

// Slides a notice up from below the screen to 4 pixels off the right and bottom edges. On a 1024
// by 768 screen a notice of 200 by 100 keeps x = 920 and travels from y = 818, just out of sight,
// to y = 714.
void GameFrameBoard::ShowCornerNotice(GameObject* board) {
  if (!board) return;
  const int n = NextStackNumber(this);
  board->SetZ(90000.0 + 10 * n);
  const int32_t W = GetScreenWidth(), H = GetScreenHeight();
  const double w = board->GetWidth(), h = board->GetHeight();
  const int32_t x = static_cast<int32_t>(W - w / 2 - 4);
  board->MoveTo(x, H + h / 2);
  board->Show();
  board->Refresh();
  StartMoveTo(board, x, static_cast<int32_t>(H - h / 2 - 4), 15, 0, 15, nullptr);
  GetFrameServices().FlashMainWindowIfInactive();
}

void GameFrameBoard::ShowQuitReply(const void* body, size_t length) {
  plat::WireReader in(body, body ? length : 0);
  const int32_t user_id = in.I32();
  // The id has already used 4 of the 20 bytes, so only the rest is skipped.
  in.Skip(kReasonOffset - 4);
  std::string reason = in.FixedString(in.Remaining());
  // One test after all the reads covers the id, the skipped part and the reason; a null body
  // counts as empty and fails here too.
  if (!in.Ok()) {
    QrxLog("quit request: body of %zu bytes is too short", length);
    return;
  }
  if (reason.size() > kMaxReasonBytes) reason.resize(kMaxReasonBytes);
  const PlayerRecord* player = GetFrameServices().FindPlayer(user_id);
  // A request from someone not among the known players is dropped before any box is made.
  if (!player) return;
  // The name may fill its whole array without a closing zero, so its length is bounded by the
  // array's size.
  const std::string name(player->name, strnlen(player->name, sizeof(player->name)));
  const std::string portrait = LoadPortraitImage(player->character_id, 1);
  auto* box = new QuitReplyBox;
  Register(box);
  if (!box->IsRegistered()) {
    delete box;
    return;
  }
  // Going through uint32_t first keeps a negative id from being sign-extended on 64-bit builds: -1
  // becomes 0xFFFFFFFF.
  const uintptr_t uid = static_cast<uintptr_t>(static_cast<uint32_t>(user_id));
  // Both answers use one command and carry the player's id; the last value tells them apart, 1 to
  // agree and 0 to refuse.
  EngineEvent agree{GetID(), CMD_EXIT_REQUEST_ANSWER, uid, 1};
  EngineEvent refuse{GetID(), CMD_EXIT_REQUEST_ANSWER, uid, 0};
  box->ShowRequest(name, reason, portrait.empty() ? nullptr : portrait.c_str(), &agree, &refuse, kQuitReplySeconds);
  box->SetInputEnabled(1);
  box->SetDraggable(1);
  box->SetZ(90000);
  box->Refresh();
  PlaySound("SndHi", 1, nullptr);
  // Comes last because it gives the box its final height in the stack, replacing the 90000 above,
  // and starts its slide into the corner.
  ShowCornerNotice(box);
}

// The marker is made on the first call, even one that turns it off, and is centred on the table
// only then. If it cannot be made, the next call tries again.
void GameFrameBoard::SetAutoPlayMarker(int on) {
  if (!auto_play_marker_) {
    ImageDesc d;
    GetImageDesc(&d, "animation_autoplaying", 0);
    auto_play_marker_ = NewPicture(&d);
    if (!auto_play_marker_) return;
    auto_play_marker_->SetZ(52000);
    const Rect r = GetTableRect();
    auto_play_marker_->MoveTo((r.left + r.right) / 2.0, (r.top + r.bottom) / 2.0);
    auto_play_marker_->Refresh();
  }
  if (on) {
    StartFrameAnimation(auto_play_marker_, 0, -1, 0, 0, nullptr);
    auto_play_marker_->Show();
  } else {
    // Stops the endless animation before hiding, so it does not run on behind a hidden marker.
    CancelObjectActions(auto_play_marker_->GetID());
    auto_play_marker_->Hide();
  }
  auto_play_marker_->Refresh();
}
