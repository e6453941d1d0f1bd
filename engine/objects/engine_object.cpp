/*
 * Gives scene objects one set of calls to the engine's modules: images, sounds, other objects and
 * timed actions. Each call looks its module up through the core and does nothing, or answers an
 * empty value, when the core or the module is absent. The Start methods share one path: NewAction
 * makes an action with its step function, the method fills in the step's parameters, and Post
 * hands it to the object module and answers its id, 0 meaning that nothing was started. Parameters
 * must be complete before Post.
 */
#include "engine/objects/engine_object.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <iterator>
#include <mutex>
#include <string>
#include <string_view>

#include "engine/core/modules/action_steps.h"
#include "engine/core/util/engine_log.h"
#include "engine/core/modules/game_core.h"
#include "engine/core/modules/module_message.h"
#include "engine/core/blit/render_geometry.h"
#include "engine/core/audio/music_module.h"
#include "engine/core/util/name_hash.h"
#include "engine/core/modules/object_module.h"
#include "engine/core/paint/paint_module.h"
#include "engine/core/resources/pps_picture.h"
#include "engine/core/resources/resource_module.h"
#include "engine/objects/canvas.h"
#include "engine/objects/object_action_steps.h"
#include "engine/objects/outline_mask.h"
#include "engine/objects/system_boards.h"

namespace {

// A missing picture is drawn on every redraw; the log names it once. The
// names come from texts, a peer's too: they are remembered by a hash in a
// table of fixed size, emptied when it is three quarters full, so that no
// text grows the memory (a name may be logged again after some hundreds).
bool FirstTimeMissing(const char* name) {
  static constexpr size_t kSlots = 1024;
  // 768 of the 1024 slots. As a quarter stays free, the probe below always meets a free slot and
  // ends.
  static constexpr size_t kMost = kSlots / 4 * 3;
  static std::mutex lock;
  static uint64_t seen[kSlots];  // 0: free
  static size_t count = 0;
  uint64_t h = std::hash<std::string_view>{}(name);
  // 0 marks a free slot, so a name that hashes to 0 is stored as 1.
  if (h == 0) h = 1;
  std::lock_guard<std::mutex> guard(lock);
  size_t i = h % kSlots;
  for (; seen[i] != 0; i = (i + 1) % kSlots)
    if (seen[i] == h) return false;
  if (count == kMost) {
    std::fill(std::begin(seen), std::end(seen), 0);
    count = 0;
    // The probe may have ended away from the home slot. In the emptied table the entry must sit at
    // its home slot, or a later search would stop at the free slot there and miss it.
    i = h % kSlots;
  }
  seen[i] = h;
  ++count;
  return true;
}

// Null without a core, and also when the module found under the id is not an M.
template <class M>
M* Module(GameCore* core, uint32_t id) {
  return core ? dynamic_cast<M*>(core->FindModule(id)) : nullptr;
}

// Module messages carry two integer words, so pointers travel through them as integers.
uintptr_t Word(const void* p) { return reinterpret_cast<uintptr_t>(p); }

GameObject* AsGameObject(SceneObject* object) { return dynamic_cast<GameObject*>(object); }

}  // namespace

ObjectModule* EngineObject::GetObjectModule() const { return Module<ObjectModule>(GetCore(), kObjectModuleId); }
PaintModule* EngineObject::GetPaintModule() const { return Module<PaintModule>(GetCore(), kPaintModuleId); }
ResourceModule* EngineObject::GetResourceModule() const {
  return Module<ResourceModule>(GetCore(), kResourceModuleId);
}
MusicModule* EngineObject::GetMusicModule() const { return Module<MusicModule>(GetCore(), kMusicModuleId); }

// ---- system boards ----

// The message, details, note and board themselves are in system_boards.cpp.

void EngineObject::SendToReceiver(uintptr_t param1, uintptr_t param2) {
  GameCore* core = GetCore();
  if (!core) return;
  int32_t receiver = core->GetIntParam(kReceiverParam);
  int32_t code = core->GetIntParam(kReceiverCodeParam);
  // Both the receiver and the code must have been set as parameters; with either at 0 nothing is
  // sent.
  if (receiver == 0 || code == 0) return;
  EngineEvent event{static_cast<uint32_t>(receiver), static_cast<uint32_t>(code), param1, param2};
  SendEvent(&event);
}

void EngineObject::HideSystemBoard() {
  GameObject* board = GetSystemBoard();
  if (!board) return;
  // The cancel is only a posted message, so the board is hidden directly here without waiting for
  // it.
  CancelObjectActions(board->GetID());
  board->Hide();
  board->Refresh();
}

GameObject* EngineObject::GetSystemBoard() { return FindObjectByName(kSystemBoardObjectName); }

// ---- screen, view, time and parameters ----

int32_t EngineObject::GetScreenWidth() {
  PaintModule* paint = GetPaintModule();
  return paint ? paint->GetScreenWidth() : 0;
}

int32_t EngineObject::GetScreenHeight() {
  PaintModule* paint = GetPaintModule();
  return paint ? paint->GetScreenHeight() : 0;
}

Rect* EngineObject::GetViewRect(Rect* out) {
  if (!out) return out;
  ObjectModule* objects = GetObjectModule();
  *out = objects ? objects->GetViewRect() : Rect{};
  return out;
}

uint32_t EngineObject::GetTime() { return GetCore() ? GetCore()->GetTime() : 0; }

void EngineObject::SetIntParam(int32_t id, int32_t value) {
  if (GetCore()) GetCore()->SetIntParam(id, value);
}

// Without a core the answer is -2, not the 0 that GetTime and the screen sizes give.
int32_t EngineObject::GetIntParam(int32_t id) { return GetCore() ? GetCore()->GetIntParam(id) : -2; }

void EngineObject::SetStringParam(int32_t id, const char* text) {
  if (GetCore()) GetCore()->SetStringParam(id, text ? text : "");
}

const char* EngineObject::GetStringParam(int32_t id) { return GetCore() ? GetCore()->GetStringParam(id) : nullptr; }

// ---- resources and images ----

uint32_t EngineObject::LoadResourceFile(const char* path, const char* alias) {
  ResourceModule* resources = GetResourceModule();
  if (!resources || !path) return 0;
  // A null alias is passed on as an empty one. Only the h1 part of the resource's key is answered.
  return resources->LoadFile(path, alias ? std::string_view(alias) : std::string_view()).h1;
}

// The message carries the caller's own pointer and not a copy of the text; the two pack loaders
// below do the same.
void EngineObject::ScanResourceFolder(const char* folder) {
  if (GetCore() && folder) GetCore()->SendModuleMessage(kResourceModuleId, module_msg::kScanFolder, Word(folder), 0);
}

void EngineObject::LoadResourcePack(const char* path) {
  if (GetCore() && path) GetCore()->SendModuleMessage(kResourceModuleId, module_msg::kLoadPack, Word(path), 0);
}

void EngineObject::LoadResourcePackImage(const void* image, size_t length) {
  if (GetCore() && image) {
    GetCore()->SendModuleMessage(kResourceModuleId, module_msg::kLoadPackImage, Word(image), length);
  }
}

ImageDesc* EngineObject::GetImageDesc(ImageDesc* out, const char* name, int32_t frame) {
  if (!out) return out;
  ImageDesc desc{};
  PaintModule* paint = GetPaintModule();
  if (paint && name) paint->GetImage(&desc, name, frame);
  if (!desc.image) {
    if (FirstTimeMissing(name ? name : "")) WriteRunLog("res \"%s\" does not exists!", name ? name : "");
    // Clears whatever else the lookup may have filled in, so a failed lookup gives a wholly zeroed
    // description. Callers test its image member.
    desc = ImageDesc{};
  }
  *out = desc;
  return out;
}

void EngineObject::ReleaseImage(const char* name, int also_resource) {
  PaintModule* paint = GetPaintModule();
  if (!paint || !name) return;
  if (also_resource) {
    // The resource's key is known only through the image's description, so it is read before the
    // image is freed by name.
    ImageDesc desc{};
    paint->GetImage(&desc, name, 0);
    if (ResourceModule* resources = GetResourceModule()) resources->FreeResource(desc.key);
  }
  paint->FreeImageByName(name);
}

// Saves frame 0 only. Answers 0 when the name has no image, when encoding yields nothing and when
// the file cannot be saved.
int EngineObject::SaveImageAsPps(const char* name, const char* path) {
  if (!GetCore() || !path) return 0;
  ImageDesc desc;
  GetImageDesc(&desc, name, 0);
  if (!desc.image) return 0;
  const uint8_t block[32] = {};
  std::vector<uint8_t> encoded = PpsPicture::Encode(*desc.image, block, 6);
  if (encoded.empty()) return 0;
  return PpsPicture::SaveFile(encoded.data(), encoded.size(), path) ? 1 : 0;
}

const uint8_t* EngineObject::GetResourceBytes(const char* name) {
  ResourceModule* resources = GetResourceModule();
  if (!resources || !name) return nullptr;
  NameHashKey key = MakeNameHashKey(name);
  if (!resources->HasResource(key)) return nullptr;
  return resources->GetBytes(key);
}

void EngineObject::DrawToBackground(const ImageDesc* desc, int32_t x, int32_t y, int32_t width, int32_t height,
                                    double angle) {
  PaintModule* paint = GetPaintModule();
  if (!paint || !desc) return;
  // Each side is defaulted on its own: on a screen 800 wide, a width of 0 and a height of 50 draw
  // 800 x 50.
  if (width < 1) width = paint->GetScreenWidth();
  if (height < 1) height = paint->GetScreenHeight();
  paint->DrawToBackground(*desc, x, y, width, height, angle);
}

void EngineObject::FillBackground(uint32_t colour) {
  if (PaintModule* paint = GetPaintModule()) paint->FillBackground(colour);
}

void EngineObject::RedrawAll() {
  if (ObjectModule* objects = GetObjectModule()) objects->RedrawAll();
}

// ---- objects ----

GameObject* EngineObject::NewObject() {
  ObjectModule* objects = GetObjectModule();
  return objects ? AsGameObject(objects->NewObject(this)) : nullptr;
}

Picture* EngineObject::NewPicture(const ImageDesc* desc) {
  ObjectModule* objects = GetObjectModule();
  if (!objects) return nullptr;
  // A null description still makes a picture, from a zeroed description that a caller can replace
  // later.
  ImageDesc empty{};
  return dynamic_cast<Picture*>(objects->NewPicture(desc ? *desc : empty, this));
}

GameObject* EngineObject::NewCanvas(int32_t width, int32_t height, uint32_t color_key) {
  ObjectModule* objects = GetObjectModule();
  return objects ? AsGameObject(objects->NewCanvas(width, height, color_key, this)) : nullptr;
}

// A drop shadow: two pixels right of and below the source, just behind it,
// and linked so that it follows the source in everything.
GameObject* EngineObject::NewOutlineCanvas(GameObject* source) {
  if (!source) return nullptr;
  ImageFrame* image = source->GetImage();
  OutlineMask mask;
  if (!image || !BuildOutlineMask(image, &mask)) return nullptr;
  // Canvas cuts a surface to kMaxSide on each side, so a mask 4097 wide would no longer match its
  // canvas; it is refused before one is made.
  if (mask.width > Canvas::kMaxSide || mask.height > Canvas::kMaxSide) return nullptr;
  auto* canvas = dynamic_cast<Canvas*>(NewCanvas(mask.width, mask.height, kNoColor));
  if (!canvas) return nullptr;
  const int32_t w = image->GetWidth(), h = image->GetHeight();
  // The position is the middle of the source's image plus two: left 100 and image width 40 give x
  // = 122. The image's size is used here, not the object's, and an odd width is halved downwards,
  // 41 to 20.
  canvas->MoveTo(source->GetLeft() + w / 2 + 2, source->GetTop() + h / 2 + 2);
  // The step is tiny so that other objects are unlikely to sort between the source and its shadow.
  canvas->SetZ(source->GetZ() - 0.0000001);
  if (source->IsShown()) canvas->Show();
  // AddChild is virtual: when the source is a control with a face, the shadow becomes a child of
  // that face.
  source->AddChild(canvas, LINK_FACE_DEFAULT);
  // The copy takes the whole mask in one piece, so it runs only if the surface has exactly the
  // mask's size and has pixels. Otherwise the canvas is still returned, without the mask in it.
  if (canvas->GetWidth() == mask.width && canvas->GetHeight() == mask.height && canvas->GetPixels())
    std::memcpy(canvas->GetPixels(), mask.pixels.data(), mask.pixels.size() * sizeof(uint32_t));
  canvas->Refresh();
  return canvas;
}

// Also null when the name belongs to a registered object that is not a GameObject;
// FindRegisteredByName answers those too.
GameObject* EngineObject::FindObjectByName(const char* name) { return AsGameObject(FindRegisteredByName(name)); }

SceneObject* EngineObject::FindRegisteredByName(const char* name) {
  ObjectModule* objects = GetObjectModule();
  return objects && name ? objects->FindObjectByName(name) : nullptr;
}

GameObject* EngineObject::FindObject(uint32_t id) { return AsGameObject(FindRegistered(id)); }

SceneObject* EngineObject::FindRegistered(uint32_t id) {
  ObjectModule* objects = GetObjectModule();
  return objects ? objects->FindObjectById(id) : nullptr;
}

void EngineObject::DestroyObject(GameObject* object, int deferred) {
  if (!object || !GetCore()) return;
  if (!deferred) {
    // The pointer is converted to SceneObject before it becomes an integer, because a base pointer
    // may differ in value from the derived one and the cast back from an integer cannot adjust it.
    GetCore()->SendModuleMessage(kObjectModuleId, module_msg::kRemoveObject, Word(static_cast<SceneObject*>(object)),
                                 object->GetID());
    return;
  }
  // The deferred way hides the object now and leaves its removal to an action, so the object is
  // not removed within this call.
  object->Hide();
  object->Refresh();
  StartDestroy(object, nullptr);
}

// ---- sounds ----

uint32_t EngineObject::PlaySound(const char* name, int32_t plays, const EngineEvent* notify) {
  MusicModule* music = GetMusicModule();
  if (!music || !name) return 0;
  return music->PlaySoundByName(name, plays, notify);
}

void EngineObject::StopChannel(uint32_t channel) {
  if (MusicModule* music = GetMusicModule()) music->StopChannel(channel);
}

void EngineObject::ResumeChannel(uint32_t channel, int restart) {
  if (MusicModule* music = GetMusicModule()) music->ResumeChannel(channel, restart);
}

void EngineObject::PauseChannel(uint32_t channel) {
  if (MusicModule* music = GetMusicModule()) music->PauseChannel(channel);
}

void EngineObject::UnloadSound(const char* name) {
  MusicModule* music = GetMusicModule();
  if (music && name) music->UnloadSound(name);
}

void EngineObject::StopAllSounds() {
  if (MusicModule* music = GetMusicModule()) music->StopAll();
}

void EngineObject::SetMute(uint32_t flag) {
  if (MusicModule* music = GetMusicModule()) music->SetMute(flag);
}

// ---- groups ----

ActionGroupId EngineObject::BeginGroup() {
  ObjectModule* objects = GetObjectModule();
  // The group is made here and not when the message is handled, so that its id can be answered at
  // once.
  ActionGroup* group = objects ? objects->NewActionGroup() : nullptr;
  if (!group) return 0;
  GetCore()->PostModuleMessage(kObjectModuleId, module_msg::kBeginGroup, Word(group), 0);
  return group->id;
}

ActionGroupId EngineObject::NextGroup() {
  ObjectModule* objects = GetObjectModule();
  ActionGroup* group = objects ? objects->NewActionGroup() : nullptr;
  if (!group) return 0;
  GetCore()->PostModuleMessage(kObjectModuleId, module_msg::kNextGroup, Word(group), 0);
  return group->id;
}

void EngineObject::EndGroup() {
  if (GetCore()) GetCore()->PostModuleMessage(kObjectModuleId, module_msg::kEndGroup, 0, 0);
}

void EngineObject::CancelGroup(ActionGroupId group) {
  // The group id travels in one message word. A platform whose word is narrower would cut the id,
  // so it fails to compile there.
  static_assert(sizeof(uintptr_t) >= sizeof(ActionGroupId));
  if (GetCore() && group)
    GetCore()->PostModuleMessage(kObjectModuleId, module_msg::kCancelGroup, static_cast<uintptr_t>(group), 0);
}

void EngineObject::CancelObjectActions(uint32_t object_id) {
  // Posted and not sent, so the actions may still be in place when this call returns.
  if (GetCore()) GetCore()->PostModuleMessage(kObjectModuleId, module_msg::kCancelObjectActions, object_id, 0);
}

void EngineObject::CancelAction(uint32_t action_id) {
  if (GetCore()) GetCore()->PostModuleMessage(kObjectModuleId, module_msg::kCancelAction, action_id, 0);
}

// ---- timed actions ----

TimedAction* EngineObject::NewAction(GameObject* target, uint32_t interval, ActionStepFunction step,
                                     const EngineEvent* event) {
  // The action made here does not run until Post hands it over. A null target is allowed, for
  // actions such as waits that work on no object.
  if (!GetCore()) return nullptr;
  // A target outside the registry could be deleted under the action.
  if (target && !target->IsRegistered()) return nullptr;
  ObjectModule* objects = GetObjectModule();
  TimedAction* action = objects ? objects->NewTimedAction() : nullptr;
  if (!action) return nullptr;
  if (target) {
    action->target = target;
    // The id is kept beside the pointer, so the target can also be looked up in the registry by
    // number.
    action->target_id = target->GetID();
  }
  action->interval = interval;
  action->step = step;
  if (event) action->completion = *event;
  return action;
}

uint32_t EngineObject::Post(TimedAction* action) {
  if (!action) return 0;
  // The id is read before posting, as the message hands the action to the object module and it
  // should not be touched here afterwards. A null action gives 0, which lets callers pass on
  // NewAction's result unchecked.
  auto id = static_cast<uint32_t>(action->id);
  GetCore()->PostModuleMessage(kObjectModuleId, module_msg::kAddAction, Word(action), 0);
  return id;
}

uint32_t EngineObject::StartBlink(GameObject* target, double step, int32_t count, uint32_t interval, double maximum,
                                  double minimum, const EngineEvent* event) {
  if (!target) return 0;
  TimedAction* a = NewAction(target, MinInterval(interval), BlinkStep, event);
  if (!a) return 0;
  *ActionParams<BlinkParams>(a) = BlinkParams{step, maximum, minimum, count};
  return Post(a);
}

uint32_t EngineObject::StartRotateTo(GameObject* target, double step, double final_angle, uint32_t interval,
                                     const EngineEvent* event) {
  if (!target) return 0;
  TimedAction* a = NewAction(target, MinInterval(interval), RotateStep, event);
  if (!a) return 0;
  *ActionParams<RotateParams>(a) = RotateParams{step, final_angle};
  return Post(a);
}

uint32_t EngineObject::StartFade(GameObject* target, double step, double final_alpha, uint32_t interval,
                                 const EngineEvent* event) {
  if (!target || step == 0) return 0;
  double alpha = target->GetAlpha();
  // The step's sign must lead towards the final value: from 1.0 to 0.25 a step of -0.05 is taken
  // and 0.05 is refused. The alpha is the one at the time of this call, so a fade meant to follow
  // another is judged by the value before either has run.
  if ((final_alpha > alpha && step < 0) || (final_alpha < alpha && step > 0)) return 0;
  TimedAction* a = NewAction(target, MinInterval(interval), FadeStep, event);
  if (!a) return 0;
  *ActionParams<FadeParams>(a) = FadeParams{step, final_alpha};
  return Post(a);
}

uint32_t EngineObject::StartShowHide(GameObject* target, int show, const EngineEvent* event) {
  if (!target) return 0;
  TimedAction* a = NewAction(target, GetMinActionInterval(), ShowHideStep, event);
  if (!a) return 0;
  ActionParams<ShowHideParams>(a)->show = show ? 1 : 0;
  return Post(a);
}

uint32_t EngineObject::StartMoveTo(GameObject* target, int32_t x, int32_t y, double speed, double acceleration,
                                   double limit, const EngineEvent* event) {
  if (!target) return 0;
  TimedAction* a = NewAction(target, GetMinActionInterval(), MoveStep, event);
  if (!a) return 0;
  // Signs and fractions are dropped: -3.7 becomes 3. A limit that comes to 0, such as 0.5, is
  // replaced by a value so large that it hardly limits anything. The direction of travel cannot be
  // given by the sign of the speed.
  double lim = std::trunc(std::abs(limit));
  *ActionParams<MoveParams>(a) =
      MoveParams{std::trunc(std::abs(speed)), std::trunc(std::abs(acceleration)), lim == 0 ? 99999999.0 : lim,
                 static_cast<double>(x), static_cast<double>(y)};
  return Post(a);
}

uint32_t EngineObject::StartWait(uint32_t duration, const EngineEvent* event) {
  // The duration serves both as the action's interval and as the step's parameter.
  TimedAction* a = NewAction(nullptr, duration, WaitStep, event);
  if (!a) return 0;
  ActionParams<WaitParams>(a)->duration = duration;
  return Post(a);
}

uint32_t EngineObject::StartTimer(uint32_t duration, const EngineEvent* event) {
  // The start time is taken at this call, not when the step first runs, and is stored with the
  // duration.
  TimedAction* a = NewAction(nullptr, 0, TimerStep, event);
  if (!a) return 0;
  *ActionParams<TimerParams>(a) = TimerParams{GetTime(), duration};
  return Post(a);
}

uint32_t EngineObject::StartRepeatEvent(uint32_t period, int32_t count, const EngineEvent* event) {
  // A period of 0 is refused, and so is an event whose target is not a live GameObject. That
  // target becomes the action's target.
  if (!event || period == 0 || !GetCore()) return 0;
  GameObject* target = FindObject(event->target);
  if (!target) return 0;
  // The event is kept in the step's parameters and not as the completion, since it is to be sent
  // repeatedly.
  TimedAction* a = NewAction(target, period, RepeatEventStep, nullptr);
  if (!a) return 0;
  *ActionParams<RepeatEventParams>(a) = RepeatEventParams{period, count, 0, *event};
  return Post(a);
}

uint32_t EngineObject::StartFrameAnimation(Picture* target, uint32_t mode, int32_t value, int32_t start_frame,
                                           uint32_t interval, const EngineEvent* event) {
  if (!target) return 0;
  uint32_t length = 0;
  // The mode decides how value becomes a length of time. In mode 0 it counts whole runs: a total
  // delay of 400 and a value of 3 give 1200, while -1 gives 0. In mode 1 it counts frames from the
  // current one: frame 2 and a value of 3 give the delay between frames 2 and 5. In other modes
  // the value is the length itself.
  if (mode == 0) {
    length = value == -1 ? 0 : target->GetTotalDelay() * static_cast<uint32_t>(value);
  } else if (mode == 1) {
    // Frame numbers wrap as 32-bit words; only their low 16 bits count.
    int32_t current = target->GetFrameIndex();
    auto to = static_cast<int32_t>(static_cast<uint32_t>(current) + static_cast<uint32_t>(value));
    length = target->GetDelayBetween(current, to);
  } else {
    length = static_cast<uint32_t>(value);
  }
  // Modes 0 to 2 ignore the caller's interval and run at the minimum one; only higher modes use
  // it.
  TimedAction* a = NewAction(target, mode <= 2 ? GetMinActionInterval() : interval, FrameAnimationStep, event);
  if (!a) return 0;
  *ActionParams<FrameAnimationParams>(a) = FrameAnimationParams{
      static_cast<uint32_t>(start_frame), mode, static_cast<uint32_t>(value), length};
  if (mode <= 2) a->rest = FrameAnimationRest;
  return Post(a);
}

uint32_t EngineObject::StartPlaySound(const char* name, uint32_t plays, const EngineEvent* event) {
  // The name must leave room for its terminator in the fixed buffer. The bounded strnlen check
  // comes first, so the strlen below cannot run past that size, and the cleared buffer supplies
  // the final zero.
  if (!name || strnlen(name, kSoundNameBytes) >= kSoundNameBytes) return 0;
  TimedAction* a = NewAction(nullptr, 0, PlaySoundStep, nullptr);
  if (!a) return 0;
  auto* p = ActionParams<PlaySoundParams>(a);
  std::memset(p->name, 0, sizeof p->name);
  std::memcpy(p->name, name, std::strlen(name));
  p->plays = plays;
  // The event goes into the step's parameters and not into the action's completion, so handling it
  // is left to the step.
  if (event) p->event = *event;
  return Post(a);
}

uint32_t EngineObject::StartDestroy(GameObject* target, const EngineEvent* event) {
  if (!target) return 0;
  // A target that is not registered gets no action from NewAction, and the answer is then 0.
  return Post(NewAction(target, GetMinActionInterval(), DestroyStep, event));
}

uint32_t EngineObject::StartResizeTo(GameObject* target, int32_t width, int32_t height, int32_t final_width,
                                     int32_t final_height, int32_t width_step, int32_t height_step,
                                     const EngineEvent* event) {
  if (!target) return 0;
  // Sizes and steps are passed on as given; unlike StartFade, nothing here compares a step's sign
  // with the final size.
  TimedAction* a = NewAction(target, GetMinActionInterval(), ResizeStep, event);
  if (!a) return 0;
  *ActionParams<ResizeParams>(a) = ResizeParams{width, height, final_width, final_height, width_step, height_step};
  return Post(a);
}

uint32_t EngineObject::StartFlip(Picture* target, int32_t step, int32_t final_angle, const ImageDesc* other_face,
                                 uint32_t interval, const EngineEvent* event) {
  if (!target) return 0;
  TimedAction* a = NewAction(target, MinInterval(interval), FlipStep, event);
  if (!a) return 0;
  // Zeroed first, so that other_face stays an empty description when the caller gives none.
  FlipParams p{};
  p.step = step;
  p.final_angle = final_angle;
  p.flipped = 0;
  if (other_face) p.other_face = *other_face;
  // The width is read now, before the flip has run, and kept as the base width, cut to a whole
  // number.
  p.base_width = TruncToInt(target->GetWidth());
  p.angle = 0;
  *ActionParams<FlipParams>(a) = p;
  return Post(a);
}

// The data is copied into the action, so the caller's buffer may go once this returns; whatever
// pointers inside it refer to must live until the callback has run. More than kCallbackDataBytes
// is refused, and null data is accepted only with a size of 0.
uint32_t EngineObject::StartCallback(void (*function)(void*), const void* data, uint32_t size) {
  if (!function || size > kCallbackDataBytes || (size > 0 && !data)) return 0;
  TimedAction* a = NewAction(nullptr, GetMinActionInterval(), CallbackStep, nullptr);
  if (!a) return 0;
  auto* p = ActionParams<CallbackParams>(a);
  p->function = function;
  // With a size of 0 the data may be null, which memcpy does not allow even for no bytes.
  if (size > 0) std::memcpy(p->data, data, size);
  return Post(a);
}
