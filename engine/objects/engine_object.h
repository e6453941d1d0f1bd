#pragma once
// A scene object that can reach the whole engine: the modules, parameters
// and time, resources and images, object creation and destruction, sounds,
// timed actions and their groups, the input listener, focus and cursor, and
// the system boards. Every board, bar and widget derives from it. Every
// service needs a registered object; on one without a core it does nothing.
#include <cstdint>
#include <string_view>

#include "engine/core/modules/engine_event.h"
#include "engine/core/resources/image_data.h"
#include "engine/core/util/make_rect.h"
#include "engine/core/modules/timed_action_list.h"
#include "engine/objects/game_object.h"
#include "engine/objects/picture.h"
#include "platform/input/cursor.h"

class InputModule;
class MusicModule;
class PaintModule;
class ResourceModule;

class EngineObject : public GameObject {
 public:
  static constexpr uint32_t kMinActionInterval = 30;
  // Engine parameters naming the receiver of SendToReceiver and its code.
  static constexpr int32_t kReceiverParam = 16;
  static constexpr int32_t kReceiverCodeParam = 17;

  EngineObject() = default;
  ~EngineObject() override = default;

  // Modules; null when the module is not loaded or the object has no core.
  virtual ObjectModule* GetObjectModule() const;
  virtual PaintModule* GetPaintModule() const;
  virtual ResourceModule* GetResourceModule() const;
  virtual MusicModule* GetMusicModule() const;
  virtual InputModule* GetInputModule() const;

  // System boards, drawn by the engine without resources: a message box
  // sized to its text with up to two buttons and a countdown, the counters
  // box, a counter overlay refreshed every second, and a draggable text
  // board that can hide itself after some seconds.
  virtual void ShowSystemMessage(const char* text, const EngineEvent* ok, const EngineEvent* cancel,
                                 int32_t seconds);
  virtual void ShowSystemDetails();
  virtual void ShowSystemNote(int on);
  virtual void ShowSystemBoard(const char* text, int32_t seconds);
  // Sends {receiver, code, param1, param2} when engine parameters 16 and 17
  // name both.
  virtual void SendToReceiver(uintptr_t param1, uintptr_t param2);
  virtual void HideSystemBoard();
  virtual GameObject* GetSystemBoard();

  virtual int32_t GetScreenWidth();
  virtual int32_t GetScreenHeight();
  virtual Rect* GetViewRect(Rect* out);
  virtual uint32_t GetTime();
  virtual void SetIntParam(int32_t id, int32_t value);
  // -1 for an id never set; -2 without a core.
  virtual int32_t GetIntParam(int32_t id);
  virtual void SetStringParam(int32_t id, const char* text);
  virtual const char* GetStringParam(int32_t id);

  // The first word of the resource key; 0 when the file failed to open.
  virtual uint32_t LoadResourceFile(const char* path, const char* alias);
  virtual void ScanResourceFolder(const char* folder);
  virtual void LoadResourcePack(const char* path);
  // The pack is checked against its length.
  virtual void LoadResourcePackImage(const void* image, size_t length);
  // All zero (and a run-log line) when the image is missing.
  virtual ImageDesc* GetImageDesc(ImageDesc* out, const char* name, int32_t frame);
  virtual void ReleaseImage(const char* name, int also_resource);
  virtual int SaveImageAsPps(const char* name, const char* path);
  virtual const uint8_t* GetResourceBytes(const char* name);
  // A width or height below 1 stands for the whole screen's.
  virtual void DrawToBackground(const ImageDesc* desc, int32_t x, int32_t y, int32_t width, int32_t height,
                                double angle);
  virtual void FillBackground(uint32_t colour);
  virtual void RedrawAll();

  // Input; nothing (and 0) without an input module.
  virtual void AddListenerRoute(uint32_t input_code, const EngineEvent* event);
  virtual void RemoveListenerRoutes(uint32_t input_code);
  // Answers the previous listener.
  virtual uint32_t SetListener(uint32_t object_id);
  virtual void SetModalObject(uint32_t object_id);
  virtual void RefreshHover();

  // Objects made by ObjectModule with this object as parent.
  virtual GameObject* NewObject();
  virtual Picture* NewPicture(const ImageDesc* desc);
  virtual GameObject* NewCanvas(int32_t width, int32_t height, uint32_t color_key);
  // The blurred silhouette canvas behind an object's image; null when the
  // source draws nothing.
  virtual GameObject* NewOutlineCanvas(GameObject* source);
  virtual GameObject* FindObjectByName(const char* name);
  virtual GameObject* FindObject(uint32_t id);
  // The module's record of that id, whatever its class; null when none.
  SceneObject* FindRegistered(uint32_t id);
  SceneObject* FindRegisteredByName(const char* name);
  // The registered object of that id when it is a T; null for 0 or once it is gone.
  // Cast once from the module's record: a cast to GameObject first walks
  // the object's class chain comparing type names, and most lookups name
  // the object's own class, which one cast finds at once.
  template <class T>
  T* FindObjectAs(uint32_t id) {
    return id ? dynamic_cast<T*>(FindRegistered(id)) : nullptr;
  }
  // The same by name.
  template <class T>
  T* FindObjectByNameAs(const char* name) {
    return dynamic_cast<T*>(FindRegisteredByName(name));
  }
  // Deferred: hidden now, deleted on a later ObjectModule run (the only way
  // for an object to destroy itself from its own handler). Otherwise deleted
  // before the call returns.
  virtual void DestroyObject(GameObject* object, int deferred);

  // Sounds; nothing (and channel 0) when no sound module is loaded.
  virtual uint32_t PlaySound(const char* name, int32_t plays, const EngineEvent* notify);
  virtual void StopChannel(uint32_t channel);
  virtual void ResumeChannel(uint32_t channel, int restart);
  virtual void PauseChannel(uint32_t channel);
  virtual void UnloadSound(const char* name);
  virtual void StopAllSounds();
  virtual void SetMute(uint32_t flag);

  // Cursor, focus and input state.
  virtual void SetCursor(plat::HCURSOR cursor);
  virtual void SetCursorFromFile(const char* path);
  virtual void ShowSystemCursor(int on);
  virtual void AddInputRoute(uint32_t input_code, const EngineEvent* event);
  virtual void RemoveInputRoutes(uint32_t input_code);
  // Answers the previous focus.
  virtual uint32_t SetFocus(uint32_t object_id);
  virtual uint32_t SetInputListener(uint32_t object_id);
  virtual InputSnapshot* GetInputState(InputSnapshot* out);

  // Timed-action groups. The stages of a group run one after the other.
  // Each answers the new group's id (0 when none could be made); cancelling
  // the id of a group that has finished does nothing.
  virtual ActionGroupId BeginGroup();
  virtual ActionGroupId NextGroup();
  virtual void EndGroup();
  virtual void CancelGroup(ActionGroupId group);
  virtual void CancelObjectActions(uint32_t object_id);
  virtual void CancelAction(uint32_t action_id);

  // Timed actions. Each answers the action's id (low 32 bits), 0 when
  // nothing was started; the completion event, when given, is delivered to
  // the object it names when the action ends.
  virtual uint32_t GetMinActionInterval() { return kMinActionInterval; }
  virtual uint32_t StartBlink(GameObject* target, double step, int32_t count, uint32_t interval, double maximum,
                              double minimum, const EngineEvent* event);
  virtual uint32_t StartRotateTo(GameObject* target, double step, double final_angle, uint32_t interval,
                                 const EngineEvent* event);
  virtual uint32_t StartFade(GameObject* target, double step, double final_alpha, uint32_t interval,
                             const EngineEvent* event);
  virtual uint32_t StartShowHide(GameObject* target, int show, const EngineEvent* event);
  virtual uint32_t StartMoveTo(GameObject* target, int32_t x, int32_t y, double speed, double acceleration,
                               double limit, const EngineEvent* event);
  virtual uint32_t StartWait(uint32_t duration, const EngineEvent* event);
  virtual uint32_t StartTimer(uint32_t duration, const EngineEvent* event);
  virtual uint32_t StartRepeatEvent(uint32_t period, int32_t count, const EngineEvent* event);
  virtual uint32_t StartFrameAnimation(Picture* target, uint32_t mode, int32_t value, int32_t start_frame,
                                       uint32_t interval, const EngineEvent* event);
  virtual uint32_t StartPlaySound(const char* name, uint32_t plays, const EngineEvent* event);
  virtual uint32_t StartDestroy(GameObject* target, const EngineEvent* event);
  virtual uint32_t StartResizeTo(GameObject* target, int32_t width, int32_t height, int32_t final_width,
                                 int32_t final_height, int32_t width_step, int32_t height_step,
                                 const EngineEvent* event);
  virtual uint32_t StartFlip(Picture* target, int32_t step, int32_t final_angle, const ImageDesc* other_face,
                             uint32_t interval, const EngineEvent* event);
  // Calls `function` once with a copy of the data (at most 60 bytes).
  virtual uint32_t StartCallback(void (*function)(void*), const void* data, uint32_t size);

 private:
  // A fresh record for a target that must be registered (or null when the
  // kind has none); null when nothing can be started.
  TimedAction* NewAction(GameObject* target, uint32_t interval, ActionStepFunction step, const EngineEvent* event);
  uint32_t Post(TimedAction* action);
  uint32_t MinInterval(uint32_t interval) {
    uint32_t min = GetMinActionInterval();
    return interval > min ? interval : min;
  }
};
