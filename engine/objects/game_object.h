#pragma once
// The root of the scene: a transform in doubles, a flag word, a layer, a clip
// rectangle, child links whose flags choose which of the parent's changes
// each child follows, the input routes and a name. Its default handler drags,
// shows, hides and frees event data. Registered objects belong to
// ObjectModule, which gives them their id and deletes them.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/modules/engine_event.h"
#include "engine/core/util/make_rect.h"
#include "engine/core/paint/object_transform.h"
#include "engine/core/modules/scene_object.h"
#include "platform/input/cursor_clip.h"

class GameCore;
class ObjectModule;

// What a child follows of its parent.
enum LinkFlags : uint32_t {
  LINK_DESTROY = 0x1,
  LINK_ROTATE = 0x2,
  LINK_ALPHA = 0x8,
  LINK_INPUT_ENABLED = 0x10,
  LINK_REFRESH = 0x20,
  LINK_SCALE = 0x40,
  LINK_RESIZE = 0x80,
  LINK_HIDE_RESTORE = 0x1000,  // hidden with the parent, re-shown only if it was shown
  LINK_WAS_SHOWN = 0x2000,     // the parent's mark for LINK_HIDE_RESTORE
  LINK_CLIP = 0x4000,
  LINK_Z = 0x8000,
  LINK_MOVE = 0x10000,
  LINK_BROADCAST = 0x20000,
  LINK_ROUTES = 0x40000,
  LINK_SHOW = 0x80000,
  LINK_HIDE = 0x100000,
};

// Everything but LINK_INPUT_ENABLED, LINK_HIDE_RESTORE and LINK_ROUTES: faces,
// panel contents and outline canvases.
inline constexpr uint32_t LINK_FACE_DEFAULT = 0x1BC0EB;

class GameObject : public SceneObject {
 public:
  GameObject();
  ~GameObject() override;
  GameObject(const GameObject&) = delete;
  GameObject& operator=(const GameObject&) = delete;

  uint32_t Attach(GameCore* core, uint32_t id) override;
  // Registers `object` with this object's ObjectModule, this one standing as
  // its parent; nothing when this object is not registered.
  virtual void Register(GameObject* object);
  void OnCreate() override {}
  virtual int GetType() const { return 1; }

  virtual void MoveTo(double x, double y);
  virtual void MoveBy(double dx, double dy);
  virtual void Resize(double width, double height);
  void SetZ(double z) override;
  virtual void AddZ(double dz);
  virtual void BringToFront();
  virtual void Show();
  virtual void Hide();
  virtual void SetAlpha(double alpha);
  virtual void SetAngle(double angle);
  virtual void AddAngle(double delta);
  virtual void RotateAround(double cx, double cy, double delta);
  virtual void Scale(double sx, double sy);
  virtual void SetSize(double width, double height);
  virtual void SetClipRect(int32_t left, int32_t top, int32_t right, int32_t bottom);
  virtual void SetVisible(int on);
  virtual void SetTransform(const ObjectTransform& t);
  void SetOwner(SceneObject* owner) override;

  // 0 for null or itself; for a child already linked only its flags change
  // (0); otherwise the new number of children.
  virtual int AddChild(GameObject* child, uint32_t link_flags);
  virtual uint32_t GetChildLinkFlags(uint32_t child_id) const;
  virtual void SetChildLinkFlags(uint32_t child_id, uint32_t flags);
  // Unlinks the child; it stays registered.
  virtual void RemoveChild(uint32_t child_id);
  virtual int HasChild(uint32_t id) const;
  // The object itself or any descendant.
  int Contains(uint32_t id) const override;
  void ClearChildLinks() override;
  virtual void ClearParent() { parent_ = nullptr; }
  virtual void SetParent(GameObject* parent);
  // Hands the event to the OnEvent of every child linked with LINK_BROADCAST.
  virtual void BroadcastEvent(const EngineEvent* event);
  // Null or empty keeps the old name.
  virtual void SetName(const char* name);
  virtual void SetInputEnabled(int on);
  virtual void SetDraggable(int on);
  virtual void SetFocusable(int on);
  virtual void SetFlags(uint32_t flags) { transform_.flags = flags; }
  void AddFlags(uint32_t bits) override { transform_.flags |= bits; }
  void ClearFlags(uint32_t bits) override { transform_.flags &= ~bits; }
  virtual void SetLayer(uint32_t layer);
  virtual void SetTopLayer();
  // Tells ObjectModule the object changed, so its old and new areas are redrawn.
  virtual void Refresh();
  int OnEvent(const EngineEvent* event) override;
  int OnEvent2(const EngineEvent* /*event*/) override { return 1; }
  GameObject* GetOwner() const override { return owner_; }
  const ObjectTransform& Transform() const final { return transform_; }
  uint32_t GetID() const override { return id_; }
  GameObject* GetParent() const override { return parent_; }
  virtual int Query(uint32_t /*value*/) { return 0; }
  int HitTest(int32_t x, int32_t y) override;
  uint32_t IsShown() const override { return transform_.shown; }
  int IsVisible() const override { return (transform_.flags & OBJECT_NOT_DRAWN) == 0; }
  int IsInputEnabled() const override { return (transform_.flags & OBJECT_INPUT) != 0; }
  int IsInputTransparent() const override { return (transform_.flags & OBJECT_INPUT_THROUGH) != 0; }
  // The object or any descendant holds the input focus.
  virtual int HasFocus() const;
  int IsFocusable() const override { return (transform_.flags & OBJECT_FOCUSABLE) != 0; }
  virtual double GetX() const { return transform_.x; }
  virtual double GetY() const { return transform_.y; }
  double GetZ() const override { return transform_.z; }
  virtual double GetTopZ() const { return transform_.z + 0.0000001; }
  virtual double GetWidth() const { return transform_.width; }
  virtual double GetHeight() const { return transform_.height; }
  virtual double GetAlpha() const { return transform_.alpha; }
  virtual double GetAngle() const { return transform_.angle; }
  virtual Rect* GetClipRect(Rect* out) const;
  virtual uint32_t GetFlags() const { return transform_.flags; }
  uint32_t GetLayer() const override { return transform_.layer; }
  virtual double GetLeft() const { return transform_.x - transform_.width / 2; }
  virtual double GetRight() const { return transform_.x + transform_.width / 2; }
  virtual double GetTop() const { return transform_.y - transform_.height / 2; }
  virtual double GetBottom() const { return transform_.y + transform_.height / 2; }
  ImageFrame* GetImage() override { return nullptr; }
  // Called on an owner when an object takes it as owner.
  virtual void OnObjectOwned(GameObject* /*object*/) {}

  // Events and routes. Both senders do nothing on an unregistered object or
  // for an event without target or code.
  int SendEvent(const EngineEvent* event);
  void PostEvent(const EngineEvent* event);
  void AddEventRoute(uint32_t input_code, const EngineEvent* event) override;
  void RouteEvent(uint32_t input_code, uint32_t target, uint32_t code, uintptr_t param1, uintptr_t param2);
  void RouteToSelf(uint32_t input_code);
  const EngineEvent* FindEventRoute(uint32_t input_code) const override;
  const EngineEvent* NextEventRoute(uint32_t input_code, int* position) const override;
  // Every route of that input code, whatever it emits.
  void RemoveEventRoutes(uint32_t input_code) override;
  size_t GetRouteCount() const { return routes_.size(); }

  const char* GetName() const override { return has_name_ ? name_.c_str() : nullptr; }
  int IsRegistered() const { return object_module_ != nullptr && id_ != 0; }
  GameCore* GetCore() const { return core_; }
  ObjectModule* GetObjectModule() const { return object_module_; }
  void LockCore();
  void UnlockCore();

 private:
  struct ChildLink {
    GameObject* child = nullptr;
    uint32_t flags = 0;
  };

  void UnlinkChild(GameObject* child);
  SceneObject* AsScene() { return this; }

  GameCore* core_ = nullptr;
  ObjectModule* object_module_ = nullptr;
  ObjectTransform transform_;
  uint32_t id_ = 0;
  GameObject* parent_ = nullptr;
  GameObject* owner_ = nullptr;
  std::vector<ChildLink> children_;
  std::vector<EventRoute> routes_;
  std::string name_;
  bool has_name_ = false;
  plat::RECT saved_cursor_clip_;
  bool confining_cursor_ = false;  // the clip above is to be given back
};

// Shows or hides an object and has it drawn again; nothing for null.
void ShowAndRefresh(GameObject* object, bool show);
