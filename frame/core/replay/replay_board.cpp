/*
 * Draws the replay strip, plays and seeks replays, and records new ones. A load fills image_ and
 * restores the table; PlayNextStep then reads one step at a time and dispatches it through the
 * host. read_offset_, step_index_ and current_time_ describe one position and move together, while
 * scheduled_time_ is the recorded time the play timer counts from. Going back means rewinding and
 * playing forward again. Recording builds its stream in the same image_, in the order header,
 * table, players, steps, so starting one drops the loaded replay.
 */
#include "frame/core/replay/replay_board.h"

#include <cerrno>
#include <cstring>

#include "engine/core/resources/engine_files.h"
#include "engine/core/util/format_duration.h"
#include "engine/core/util/format_text.h"
#include "engine/core/modules/game_core.h"
#include "engine/objects/button.h"
#include "engine/objects/canvas.h"
#include "engine/objects/progress_bar_object.h"
#include "frame/core/replay/replay_file_list.h"
#include "frame/core/replay/replay_host.h"
#include "frame/core/replay/replay_records.h"
#include "frame/core/replay/replay_file_names.h"
#include "frame/core/app/table_state_model.h"
#include "net/qrx_log.h"
#include "platform/files/files.h"
#include "platform/messages/clock.h"

namespace {

constexpr uint32_t kColourKey = 0xff00ff;
constexpr uint32_t kTipKey = 0xffffff;
constexpr char kFace[] = "宋体";
constexpr int kMessageSeconds = 10;
constexpr char kKnobImage[] = "Rep_ProgressKnob";

}  // namespace

// ---- The strip

Button* ReplayBoard::GetPlayButton() { return FindObjectAs<Button>(play_id_); }
// The strip's parts are kept as ids and looked up at each use, so callers test for null instead of
// holding a pointer to an object that may be gone.
Button* ReplayBoard::GetResetButton() { return FindObjectAs<Button>(reset_id_); }
Button* ReplayBoard::GetStepBackButton() { return FindObjectAs<Button>(back_id_); }
Button* ReplayBoard::GetStepForwardButton() { return FindObjectAs<Button>(forward_id_); }
Button* ReplayBoard::GetOpenFileButton() { return FindObjectAs<Button>(open_id_); }
ProgressBarObject* ReplayBoard::GetProgressBar() { return FindObjectAs<ProgressBarObject>(progress_id_); }
Canvas* ReplayBoard::GetTooltip() { return FindObjectAs<Canvas>(tooltip_id_); }

Button* ReplayBoard::MakeButton(const char* image, uint32_t command, double x) {
  ImageDesc desc{};
  GetImageDesc(&desc, image, 0);
  auto* button = new Button;
  Register(button);
  EngineEvent click{GetID(), command, 0, 0};
  button->Create(&desc, &click, 0, 0);
  button->MoveTo(x, GetY());
  button->SetZ(GetZ() + 0.01);
  // The button's own id travels as param1, by which ShowButtonTip picks the text.
  EngineEvent rest{GetID(), kCmdTipShow, button->GetID(), 0};
  EngineEvent wake{GetID(), kCmdTipHide, button->GetID(), 0};
  button->AddInputRoute(EVENT_MOUSE_REST, &rest);
  button->AddInputRoute(EVENT_MOUSE_WAKE, &wake);
  // GetFace can return the board itself when no canvas was set, and then there is nothing to link
  // the button to.
  if (GameObject* face = GetFace(); face != this) face->AddChild(button, LINK_FACE_DEFAULT);
  if (IsShown()) button->Show();
  return button;
}

void ReplayBoard::OnCreate() {
  ImageDesc strip{};
  GetImageDesc(&strip, "Rep_bitBoard", 0);
  // A strip image without a size still gets a canvas of 1 by 1.
  if (auto* face = dynamic_cast<Canvas*>(NewCanvas(strip.width > 0 ? strip.width : 1,
                                                   strip.height > 0 ? strip.height : 1, kColourKey))) {
    face_id_ = face->GetID();
    face->MoveTo(GameObject::GetX(), GameObject::GetY());
    face->SetZ(GameObject::GetZ());
    SetFace(face, LINK_FACE_DEFAULT);
  }
  // The row is chained: each button is placed from the right edge of the one before, so they must
  // be made in this order. The open button is placed from the strip's right end instead.
  Button* play = MakeButton("Rep_btnPlay", kCmdPlay, GetLeft() + 30);
  play_id_ = play->GetID();
  Button* reset = MakeButton("Rep_btnReset", kCmdReset, play->GetRight() + 15);
  reset_id_ = reset->GetID();
  Button* back = MakeButton("Rep_btnPreStep", kCmdStepBack, reset->GetRight() + 15);
  back_id_ = back->GetID();
  Button* forward = MakeButton("Rep_btnNextStep", kCmdStepForward, back->GetRight() + 15);
  forward_id_ = forward->GetID();
  open_id_ = MakeButton("Rep_btnOpenFile", kCmdOpenFile, GetRight() - 30)->GetID();

  ImageDesc bar0{}, bar1{};
  GetImageDesc(&bar0, "Rep_Rrogressbar", 0);
  GetImageDesc(&bar1, "Rep_Rrogressbar", 1);
  auto* bar = new ProgressBarObject;
  Register(bar);
  bar->Create(bar0, bar1, 0.0);
  // With a bar 200 wide, x lies 110 past the step-forward button's right edge: half the width and
  // a gap of 10.
  bar->MoveTo(forward->GetRight() + bar0.width / 2.0 + 10, GetY());
  bar->SetZ(GetZ() + 0.01);
  // Seeking needs the knob; a skin without one leaves the bar for show.
  ImageDesc knob{};
  GetImageDesc(&knob, kKnobImage, 0);
  if (knob.image) bar->SetKnob(knob, GetID());
  if (GameObject* face = GetFace(); face != this) face->AddChild(bar, LINK_FACE_DEFAULT);
  if (IsShown()) bar->Show();
  progress_id_ = bar->GetID();
  UpdateButtons();
  RefreshDisplay();
}

// Cases that break end in the redraw below, which renews the time text. The tip cases touch only
// the tooltip and return early.
int ReplayBoard::OnEvent(const EngineEvent* e) {
  switch (e->code) {
    case kCmdPlay: TogglePlay(); break;
    case kCmdTimer:
      // This timer has fired, so its id is forgotten first; otherwise OnPlayTimer would cancel a
      // spent one.
      timer_ = 0;
      OnPlayTimer();
      break;
    case kCmdReset: ResetPlayback(); break;
    case kCmdStepBack: StepBackward(); break;
    case kCmdStepForward: StepForward(); break;
    case kCmdOpenFile: OpenReplayFileDialog(); break;
    case kCmdPickListed:
      if (ReplayFileList* list = GetReplayFileList()) {
        // The path is copied before the list is hidden and the load begins; an empty one loads
        // nothing.
        const std::string path = list->PathAt(static_cast<size_t>(e->param1));
        list->Hide();
        list->Refresh();
        if (!path.empty()) (void)LoadReplayFile(path);
      }
      break;
    case kCmdTipShow: ShowButtonTip(static_cast<uint32_t>(e->param1)); return 1;
    case kCmdTipHide:
      if (Canvas* tip = GetTooltip()) {
        tip->Hide();
        tip->Refresh();
      }
      return 1;
    // The bar has already taken its new value, so the redraw is all that is needed.
    case EVENT_VALUE_CHANGED: break;
    case EVENT_SEEK:
      if (IsLoaded() && e->param1) {
        // param1 is the address of a double, the fraction of the total time: 0.25 of 60000 ms
        // seeks to 15000. Values outside 0 to 1 are clamped before the conversion to unsigned.
        double at = *reinterpret_cast<const double*>(e->param1);
        if (at < 0) at = 0;
        if (at > 1) at = 1;
        SeekToTime(static_cast<uint32_t>(image_.total_ms * at));
      }
      break;
    default: return Control::OnEvent(e);
  }
  RefreshDisplay();
  return 1;
}

void ReplayBoard::SetPlayImage(const char* name) {
  if (Button* play = GetPlayButton()) {
    ImageDesc desc{};
    GetImageDesc(&desc, name, 0);
    play->SetImage(&desc, 0);
  }
}

void ReplayBoard::UpdateButtons() {
  auto enable = [](Button* b, bool on) {
    if (b) b->Enable(on ? 1 : 0);
  };
  bool loaded = IsLoaded();
  enable(GetPlayButton(), loaded);
  enable(GetResetButton(), loaded);
  // In variant kA, disabling the seek also takes away stepping back.
  bool back = loaded && step_index_ > 0 && !(GetVariant() == ReplayVariant::kA && seek_disabled_);
  enable(GetStepBackButton(), back);
  // step_index_ counts the steps already played, so at 10 of 10 there is nothing to step to.
  enable(GetStepForwardButton(), loaded && static_cast<uint32_t>(step_index_) < image_.step_count);
}

std::string ReplayBoard::GetTimeText() {
  ProgressBarObject* bar = GetProgressBar();
  double at = bar ? bar->GetValue() : 0.0;
  // The time follows the bar's value and not current_time_: a bar at 0.5 of 90000 ms shows 45000
  // ms.
  uint32_t now = static_cast<uint32_t>(at * image_.total_ms);
  return FormatText("%s/%s", FormatDuration(now).c_str(), FormatDuration(image_.total_ms).c_str());
}

void ReplayBoard::RefreshDisplay() {
  auto* face = FindObjectAs<Canvas>(face_id_);
  if (!face) return;
  face->Clear();
  ImageDesc strip{};
  GetImageDesc(&strip, "Rep_bitBoard", 0);
  if (strip.image) face->DrawImage(&strip, 0, 0, strip.width, strip.height, 0.0, 1.0);
  if (IsLoaded()) {
    std::string text = GetTimeText();
    ProgressBarObject* bar = GetProgressBar();
    double right = bar ? bar->GetRight() : GetRight();
    double bottom = bar ? bar->GetBottom() : GetBottom();
    face->SetFont(10, 400, kFace);
    face->SetTextColour(0xffffff, 1.0);
    // The canvas starts at the strip's corner, so the bar's edges are taken relative to it. The
    // text begins 5 pixels per byte left of the bar's right edge, 55 for 11 bytes.
    face->DrawText(static_cast<int32_t>(right - GetLeft()) - 5 * static_cast<int32_t>(text.size()),
                   static_cast<int32_t>(bottom - GetTop()), text.c_str());
  }
  face->Refresh();
}

void ReplayBoard::ShowButtonTip(uint32_t id) {
  GameObject* button = FindObject(id);
  if (!button) return;
  const char* text = id == play_id_      ? "播放"
                     : id == reset_id_   ? "停止"
                     : id == back_id_    ? "上一步"
                     : id == forward_id_ ? "下一步"
                     : id == open_id_    ? "选择录像"
                                         : nullptr;
  if (!text) return;
  Canvas* tip = GetTooltip();
  // Made when the first tip is shown, then kept and reused through tooltip_id_.
  if (!tip) {
    tip = dynamic_cast<Canvas*>(NewCanvas(10, 10, kTipKey));
    if (!tip) return;
    tooltip_id_ = tip->GetID();
    GameObject* face = GetFace();
    // On the strip's own layer, or a strip on the top layer hides it.
    if (face->GetLayer() == kTopLayer) tip->SetTopLayer();
    else tip->SetLayer(face->GetLayer());
    tip->SetZ(face->GetZ() + 0.1);
    tip->SetFont(12, 400, kFace);
  }
  tip->Clear();
  // strlen counts bytes, not characters: a text of 6 bytes makes the tip 6 * 6 + 6 = 42 wide.
  int32_t width = static_cast<int32_t>(std::strlen(text)) * 6 + 6;
  tip->Resize(width, 18);
  tip->SetSize(width, 18);
  tip->DrawText(3, 3, text);
  tip->Show();
  tip->MoveTo(button->GetRight(), GetTop() - tip->GetHeight() / 2 + 10);
  tip->Refresh();
}

void ReplayBoard::SetSeekEnabled(int on) {
  // Kept apart from the bar, because LoadReplayFile applies the setting to it again after each
  // load.
  seek_disabled_ = !on;
  if (ProgressBarObject* bar = GetProgressBar()) bar->EnableSeek(on);
  UpdateButtons();
}

// ---- Loading and playback

int ReplayBoard::LoadReplayFile(const std::string& path) {
  // An unreadable file leaves the replay already loaded as it was, while one that fails the header
  // check leaves the board empty.
  std::optional<std::string> file = ReadWholeFile(path);
  if (!file) return 0;
  if (!CheckReplayHeader(file->data(), file->size())) return 0;
  host_->EnterReplayMode();
  // The check has restored the table once already; this does it again in replay mode and plays the
  // first step, so a fresh load stands stopped after step one.
  ResetPlayback();
  if (ProgressBarObject* bar = GetProgressBar()) bar->EnableSeek(seek_disabled_ ? 0 : 1);
  return 1;
}

void ReplayBoard::OpenReplayFileDialog() {
  // The desktop's dialog opens in the program's own folder of replays; the
  // board's own list, without a dialog, shows where the recorder writes.
  const std::optional<std::string> chosen = host_->ChooseReplayFile(GetAppDirectory() + "replays\\", "Replay Name");
  // No value means there was no dialog to ask, and the board's own list steps in. An empty string
  // means nothing was chosen, and nothing happens.
  if (!chosen) {
    ShowReplayFileList(GetReplayFolder());
    return;
  }
  if (!chosen->empty()) (void)LoadReplayFile(*chosen);
}

std::string ReplayBoard::GetReplayFolder() {
  CTableStateModel* model = host_->GetReplayModel();
  const std::string hall = host_->GetReplayHallPath();
  // The user's own folder comes first, then the hall's common one, each only if it exists. The
  // program's folder is the last resort and is returned unchecked.
  if (model && !hall.empty()) {
    const ReplayFileNames names(hall, model->GetMyUserId(), model->GetAppTitle(), model->GetAppTitle());
    if (const std::string own = names.Folder(); !own.empty() && FileExists(own)) return own;
    if (FileExists(hall + "replays")) return hall + "replays\\";
  }
  return GetAppDirectory() + "replays\\";
}

ReplayFileList* ReplayBoard::GetReplayFileList() { return FindObjectAs<ReplayFileList>(file_list_id_); }

void ReplayBoard::ShowReplayFileList(const std::string& folder) {
  const std::vector<std::string> paths = ListReplayFiles(folder);
  if (paths.empty()) {
    host_->ShowReplayMessage("录像目录里没有录像文件。", kMessageSeconds);
    return;
  }
  // Made afresh, so the rows are the folder as it is now.
  if (ReplayFileList* old = GetReplayFileList()) DestroyObject(old, 1);
  auto* list = new ReplayFileList;
  Register(list);
  // An unregistered list belongs to nobody else, so it is deleted here, and the id is cleared so
  // that lookups find none.
  if (!list->IsRegistered()) {
    delete list;
    file_list_id_ = 0;
    return;
  }
  file_list_id_ = list->GetID();
  list->Fill(paths, GetID(), kCmdPickListed);
  list->SetZ(GetZ() + 1);
  // The list stands above the strip: at a height of 100 its y is 54 above the strip's top.
  list->MoveTo(GetX(), GetTop() - list->GetHeight() / 2 - 4);
  list->Show();
  list->Refresh();
  SetFocus(list->GetID());
}

void ReplayBoard::AfterLoadFailed() {
  // Offset and index refer to the dropped image, so they must go with it.
  image_ = ReplayImage{};
  read_offset_ = 0;
  step_index_ = 0;
  current_time_ = 0;
}

// Does more than check: it reports problems to the user and, on success, takes over the image,
// restores the table and goes to the first step. A file cut short or from another game version
// still loads, after a message.
bool ReplayBoard::CheckReplayHeader(const void* file, size_t length) {
  std::string_view bytes(static_cast<const char*>(file), file ? length : 0);
  ReplayReadResult r = ReadReplayFile(bytes, GetVariant(), host_->GetReplayShortName());
  if (r.error == ReplayError::kWrongGame) {
    host_->ShowReplayMessage("游戏类型不符，请选择本游戏的Replay", kMessageSeconds);
    AfterLoadFailed();
    return false;
  }
  if (r.error == ReplayError::kForeignStep) {
    QrxLog("录像文件无法读取: %s (step %u, id %u)", ReplayErrorText(r.error), r.foreign_step, r.foreign_id);
  } else if (r.error != ReplayError::kNone) {
    QrxLog("录像文件无法读取: %s", ReplayErrorText(r.error));
  }
  if (r.error != ReplayError::kNone) {
    host_->ShowReplayMessage("录像文件已损坏，无法播放", kMessageSeconds);
    AfterLoadFailed();
    return false;
  }
  if (r.body_short || r.steps_short) {
    QrxLog("录像文件不完整, 只播放其中%u步", r.image.step_count);
    host_->ShowReplayMessage(FormatText("录像文件不完整，只能播放其中的%u步。", r.image.step_count), kMessageSeconds);
  }
  int major = host_->GetReplayVersionMajor(), minor = host_->GetReplayVersionMinor();
  if (r.image.version_major != major || r.image.version_minor != minor) {
    host_->ShowReplayMessage(FormatText("当前游戏版本:%d,%d，录像版本:%d,%d,可能出现无法预料的观看错误!", major, minor,
                                        r.image.version_major, r.image.version_minor),
                             kMessageSeconds);
  }
  CTableStateModel* model = host_->GetReplayModel();
  // The model takes the recorded user and chair before the records are restored, so the replay is
  // seen from the recorder's seat.
  model->GetHallCommandLine().user_id = r.image.user_id;
  model->SetMyChairNo(r.image.chair);
  // r.image is moved from here on; whatever still needs its fields must come earlier or read
  // image_.
  image_ = std::move(r.image);
  // A failed restore is only logged, and the load still counts as successful.
  if (!RestoreReplayRecords(image_, model)) QrxLog("录像的桌子和玩家记录无法恢复");
  host_->OnReplayLoaded(GetVariant());
  GoToFirstStep();
  return true;
}

// Steps vary in length and each one's offset is known only from the one before, so playback can
// restart only here and not at a chosen index.
void ReplayBoard::GoToFirstStep() {
  read_offset_ = image_.steps_offset;
  step_index_ = 0;
  current_time_ = 0;
}

void ReplayBoard::Rewind() {
  if (!IsLoaded()) return;
  // The table is cleared before the records go back, so nothing from the steps played so far
  // remains. After that this repeats the end of a load, from the image in memory.
  host_->ClearReplayTable();
  CTableStateModel* model = host_->GetReplayModel();
  model->GetHallCommandLine().user_id = image_.user_id;
  model->SetMyChairNo(image_.chair);
  RestoreReplayRecords(image_, model);
  host_->OnReplayLoaded(GetVariant());
  GoToFirstStep();
}

const uint8_t* ReplayBoard::GetHeader() const { return IsLoaded() ? image_.stream.data() : nullptr; }

const uint8_t* ReplayBoard::GetTableRecord() const {
  size_t at = ReplayLayoutOf(GetVariant()).header_size;
  return image_.stream.size() > at ? image_.stream.data() + at : nullptr;
}

const uint8_t* ReplayBoard::GetPlayerRecord(int chair) const {
  if (!IsLoaded() || chair < 0 || chair >= image_.record_count) return nullptr;
  const ReplayLayout& l = ReplayLayoutOf(GetVariant());
  // Player records follow the table in chair order: with sizes of 100, 200 and 50 for header,
  // table and player, chair 2 starts at 100 + 200 + 2 * 50 = 400.
  return image_.stream.data() + l.header_size + l.table_size + l.player_size * static_cast<size_t>(chair);
}

const uint8_t* ReplayBoard::GetSnapshotRecord() const {
  if (!IsLoaded() || image_.snapshot_offset == kReplayNoSnapshot) return nullptr;
  return image_.stream.data() + image_.snapshot_offset;
}

// Only looks ahead and moves nothing, so it can be called repeatedly. It gives no value at the end
// or when the step cannot be read.
std::optional<ReplayStep> ReplayBoard::NextStep() const {
  if (!IsLoaded() || static_cast<uint32_t>(step_index_) >= image_.step_count) return std::nullopt;
  return ReadReplayStep(image_.stream, read_offset_);
}

void ReplayBoard::DispatchStep(uint32_t id, const void* data, size_t length) {
  // Under the core lock like a live notification; the engine tick already holds it
  // (it is recursive), the first load from the start message does not.
  GameCore* core = GetCore();
  if (core) core->Lock();
  host_->DispatchReplayStep(id, data, length);
  if (core) core->Unlock();
}

// Plays one step and returns the time of the one after it. kNoStep therefore also comes back when
// the last step has just been played, not only when there was none.
int64_t ReplayBoard::PlayNextStep() {
  std::optional<ReplayStep> step = NextStep();
  if (!step) return kNoStep;
  current_time_ = step->time_ms;
  // The stream may not change under the dispatch: copy the body out first.
  std::vector<uint8_t> body(step->data, step->data + step->length);
  // The position moves on before the dispatch, so anything the handler asks of the board finds
  // this step already counted.
  read_offset_ = step->next_offset;
  ++step_index_;
  DispatchStep(step->id, body.data(), body.size());
  // The snapshot block is stored in step form outside the step count, and is sent right behind the
  // game start without moving read_offset_ or step_index_.
  if (step->id == NOTIFY_GAME_START && image_.snapshot_offset != kReplayNoSnapshot) {
    if (std::optional<ReplayStep> snap = ReadReplayStep(image_.stream, image_.snapshot_offset)) {
      std::vector<uint8_t> snap_body(snap->data, snap->data + snap->length);
      DispatchStep(snap->id, snap_body.data(), snap_body.size());
    }
  }
  // A total of 0 would divide by zero; otherwise a step at 15000 of 60000 ms sets the bar to 0.25.
  if (image_.total_ms != 0) {
    if (ProgressBarObject* bar = GetProgressBar()) bar->SetValue(static_cast<double>(step->time_ms) / image_.total_ms);
  }
  std::optional<ReplayStep> next = NextStep();
  return next ? static_cast<int64_t>(next->time_ms) : kNoStep;
}

void ReplayBoard::CancelTimer() {
  if (timer_) CancelAction(timer_);
  timer_ = 0;
}

void ReplayBoard::OnPlayTimer() {
  // Plays every step that is due, then sets a timer for the next. From 1000, a next step also at
  // 1000 follows at once, and one at 1500 waits 500 ms.
  for (;;) {
    int64_t next = PlayNextStep();
    if (next == kNoStep) {
      if (played_out_.target) {
        EngineEvent told = played_out_;
        SendEvent(&told);
      }
      return;
    }
    uint32_t t = static_cast<uint32_t>(next);
    if (t <= scheduled_time_) {
      scheduled_time_ = t;
      continue;
    }
    CancelTimer();
    uint32_t wait = t - scheduled_time_;
    // A long pause is shortened to the cap, yet scheduled_time_ takes the full recorded time
    // below. The wait after it is thus measured between recorded times and does not inherit the
    // difference.
    if (wait > step_gap_cap_) wait = step_gap_cap_;
    EngineEvent due{GetID(), kCmdTimer, 0, 0};
    timer_ = StartTimer(wait, &due);
    scheduled_time_ = t;
    return;
  }
}

void ReplayBoard::TogglePlay() {
  playing_ = !playing_;
  if (!playing_) {
    CancelTimer();
    SetPlayImage("Rep_btnPlay");
  } else {
    // The clock starts at the last step played. OnPlayTimer plays the next step at once and waits
    // only for the one after it.
    scheduled_time_ = current_time_;
    SetPlayImage("Rep_btnStop");
    OnPlayTimer();
  }
  UpdateButtons();
}

void ReplayBoard::ResetPlayback() {
  // The timer goes before the rewind, or a pending step would still be played on the fresh table.
  CancelTimer();
  playing_ = false;
  SetPlayImage("Rep_btnPlay");
  Rewind();
  int64_t next = PlayNextStep();
  scheduled_time_ = next == kNoStep ? current_time_ : static_cast<uint32_t>(next);
  UpdateButtons();
}

void ReplayBoard::StepForward() {
  // Stepping by hand ends playing first, through the toggle so that the timer and the button image
  // follow.
  if (playing_) TogglePlay();
  PlayNextStep();
  UpdateButtons();
}

void ReplayBoard::StepBackward() {
  if (playing_) TogglePlay();
  StepBack();
  UpdateButtons();
}

void ReplayBoard::StepBack() {
  if (step_index_ <= 0) return;
  // Stepping back from 7 rewinds and plays 6 steps in a row, whose sounds would otherwise all be
  // heard at once.
  SetMute(1);
  SeekToStep(step_index_ - 1);
  SetMute(0);
}

void ReplayBoard::SeekToStep(int32_t index) {
  if (!IsLoaded()) return;
  // What a step did cannot be undone one by one: the table starts again.
  if (step_index_ > index) Rewind();
  // Each step finds the table as a straight play leaves it: what the one
  // before still animated stands finished.
  while (step_index_ < index) {
    host_->SettleReplayTable();
    // The last step returns kNoStep but still counts.
    if (PlayNextStep() == kNoStep) break;
  }
  host_->SettleReplayTable();
}

void ReplayBoard::SeekToTime(uint32_t ms) {
  if (!IsLoaded()) return;
  std::optional<ReplayStep> next = NextStep();
  // Playing on is possible only while the next step lies before the target. With it at 5000, a
  // seek to 8000 continues from here and one to 3000 starts over.
  if (!next || next->time_ms >= ms) Rewind();
  SetMute(1);
  // Stops in front of the first step at or after ms: with steps at 0, 1000 and 2000, a seek to
  // 2000 plays the first two.
  for (next = NextStep(); next && next->time_ms < ms; next = NextStep()) {
    host_->SettleReplayTable();
    PlayNextStep();
  }
  host_->SettleReplayTable();
  SetMute(0);
  scheduled_time_ = current_time_;
  // The pending timer was set for the old position, so it is replaced; this comes after the sound
  // is back on.
  if (playing_) {
    CancelTimer();
    OnPlayTimer();
  }
  UpdateButtons();
}

// ---- Recording

ReplayHeaderFields ReplayBoard::HeaderFields() {
  CTableStateModel* model = host_->GetReplayModel();
  ReplayHeaderFields f;
  f.short_name = host_->GetReplayShortName();
  f.game_id = model->GetGameId();
  f.version_major = host_->GetReplayVersionMajor();
  f.version_minor = host_->GetReplayVersionMinor();
  f.user_id = model->GetMyUserId();
  f.chair = model->GetMyChairNo();
  f.match_title = model->GetMatchTitle();
  f.result_header_value = model->GetResultHeaderValue();
  f.start = plat::GetClock().Now();
  return f;
}

void ReplayBoard::StartRecording() {
  if (!leftovers_removed_) {
    leftovers_removed_ = true;
    CTableStateModel* model = host_->GetReplayModel();
    (void)ReplayFileNames(host_->GetReplayHallPath(), model->GetMyUserId(), model->GetAppTitle(), {})
        .RemoveWriteLeftovers();
  }
  recording_ = true;
  // Step times are counted from this tick, not from the clock time in the header.
  record_start_ = plat::GetTickCount();
  image_ = ReplayImage{};
  image_.variant = GetVariant();
  // The header must open the stream, as the step count, total time and snapshot offset are later
  // patched into it at fixed offsets.
  image_.stream = MakeReplayHeader(GetVariant(), HeaderFields());
}

void ReplayBoard::RecordTableSnapshot() {
  if (!recording_) return;
  std::vector<uint8_t> table = MakeTableRecord();
  const ReplayLayout& l = ReplayLayoutOf(GetVariant());
  // The count is read back from the record just made, where word 3 would lie at byte 12. Clamping
  // it to 0 up to kReplayMaxRecordCount bounds the loop that appends one player record per chair.
  int32_t count = static_cast<int32_t>(ReplayWord(table, 4 * l.record_count_word));
  if (count < 0) count = 0;
  if (count > kReplayMaxRecordCount) count = kReplayMaxRecordCount;
  image_.stream.insert(image_.stream.end(), table.begin(), table.end());
  for (int32_t chair = 0; chair < count; ++chair) RecordPlayerSnapshot(chair);
}

void ReplayBoard::RecordPlayerSnapshot(int chair) {
  if (!recording_) return;
  std::vector<uint8_t> record = MakePlayerRecord(chair);
  image_.stream.insert(image_.stream.end(), record.begin(), record.end());
}

void ReplayBoard::RecordStep(uint32_t id, const void* data, size_t length) {
  // Without a header there is nothing to count the step in.
  if (!recording_) return;
  const ReplayLayout& l = ReplayLayoutOf(GetVariant());
  // No reader takes a longer body or more steps: the steps past them are
  // dropped, the rest is saved.
  if (image_.stream.size() + kReplayStepHeadSize + length > l.header_size + kReplayMaxBodyLength ||
      ReplayWord(image_.stream, l.step_count_offset) >= kReplayMaxSteps) {
    QrxLog("录像太长, 步骤%u不记录", id);
    return;
  }
  // Unsigned subtraction stays right when the tick counter wraps: from 0xFFFFFFF0 to 0x10 it gives
  // 32 ms.
  uint32_t elapsed = plat::GetTickCount() - record_start_;
  // Step count and total time are renewed with each step, so the header matches the stream at any
  // moment and the total is the time of the last step.
  SetReplayWord(&image_.stream, l.step_count_offset, ReplayWord(image_.stream, l.step_count_offset) + 1);
  SetReplayWord(&image_.stream, l.total_offset, elapsed);
  uint8_t head[kReplayStepHeadSize];
  const uint32_t words[3] = {elapsed, id, static_cast<uint32_t>(length)};
  // Each word goes out lowest byte first whatever the machine's order: a length of 258 is written
  // as 2, 1, 0, 0.
  for (size_t w = 0; w < 3; ++w)
    for (size_t i = 0; i < 4; ++i) head[4 * w + i] = static_cast<uint8_t>(words[w] >> (8 * i));
  image_.stream.insert(image_.stream.end(), head, head + sizeof(head));
  if (length) {
    const auto* p = static_cast<const uint8_t*>(data);
    image_.stream.insert(image_.stream.end(), p, p + length);
  }
}

void ReplayBoard::RecordSnapshotBlock(const void* data, size_t length) {
  if (!recording_ || !data || length > kReplayMaxBodyLength) return;
  const ReplayLayout& l = ReplayLayoutOf(GetVariant());
  // The offset is noted before the block is appended, so it points at its first byte. PlayNextStep
  // reads a step there, so data must begin with a step head of its own.
  SetReplayWord(&image_.stream, l.snapshot_offset, static_cast<uint32_t>(image_.stream.size()));
  const auto* p = static_cast<const uint8_t*>(data);
  image_.stream.insert(image_.stream.end(), p, p + length);
}

std::string ReplayBoard::SaveReplay(int write) {
  bool was_recording = recording_;
  recording_ = false;
  save_error_.clear();
  // Called whether or not a file is to be written, because it also writes the user file and the
  // icon.
  std::string path = MakeReplayFileName();
  if (was_recording) {
    const ReplayLayout& l = ReplayLayoutOf(GetVariant());
    plat::LocalTime now = plat::GetClock().Now();
    // The end date and time fill two neighbouring words and must be set before the stream is
    // encoded.
    SetReplayWord(&image_.stream, l.end_date_offset, ReplayDate(now));
    SetReplayWord(&image_.stream, l.end_date_offset + 4, ReplayTime(now));
    if (write && path.empty()) save_error_ = "录像目录无法建立";
    if (write && !path.empty()) {
      std::optional<std::string> file = EncodeReplayFile(&image_.stream, GetVariant());
      // Cleared so that an error left by an earlier call is not reported as the reason for this
      // one.
      errno = 0;
      if (!file || !WriteWholeFile(path, file->data(), file->size())) {
        save_error_ = file ? plat::FileErrorText(errno) : "录像无法压缩";
        QrxLog("录像文件无法保存: %s: %s", path.c_str(), save_error_.c_str());
        // Only a file that is there is named to the user as saved.
        path.clear();
      }
    }
  }
  // The stream is given up even when the write failed, so a save cannot be tried again.
  image_ = ReplayImage{};
  read_offset_ = 0;
  step_index_ = 0;
  return path;
}

std::string ReplayBoard::MakeReplayFileName() {
  CTableStateModel* model = host_->GetReplayModel();
  // In a match room the files are named after the match, elsewhere after the game.
  ReplayFileNames names(host_->GetReplayHallPath(), model->GetMyUserId(), model->GetAppTitle(),
                        model->IsMatchRoom() ? model->GetMatchTitle() : model->GetAppTitle());
  std::string path = names.MakeFilePath(plat::GetClock().Now());
  if (path.empty()) return path;
  (void)names.WriteUserFile(model->GetUserName(model->GetMyUserId()));
  std::string icon = names.IconPath();
  // The icon is saved only if it is not there yet, and only once its folder exists.
  if (!icon.empty() && MakeDirectoryTree(names.SkinsFolder(), 1) && !FileExists(icon))
    SaveImageAsPps("GameIcon", icon.c_str());
  return path;
}

bool ReplayBoard::GetChairHand(int chair, int32_t* ids, int count) const {
  if (chair < 0 || chair >= kHandChairs || !ids || count <= 0) return false;
  const std::vector<int32_t>& hand = chair_hands_[chair];
  // Places beyond the hand are filled with -1: a hand of 5 and 9 asked for 4 gives 5, 9, -1, -1.
  for (int i = 0; i < count; ++i) ids[i] = static_cast<size_t>(i) < hand.size() ? hand[static_cast<size_t>(i)] : -1;
  return true;
}

void ReplayBoard::SetChairHand(int chair, const int32_t* ids, int count) {
  if (chair < 0 || chair >= kHandChairs) return;
  // Null ids or a count of 0 or less empties the chair's hand.
  chair_hands_[chair].assign(ids, ids + (ids && count > 0 ? count : 0));
}
