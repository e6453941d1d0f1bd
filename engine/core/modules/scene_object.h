#pragma once
// What the engine's modules see of a scene object, and how ObjectModule has
// new ones made. The objects themselves (GameObject and the widgets) live in
// the layer above; the modules hold them through this interface only.
#include <cstdint>

#include "engine/core/modules/engine_event.h"
#include "engine/core/resources/image_data.h"
#include "engine/core/paint/object_transform.h"

class GameCore;

class SceneObject {
 public:
  virtual ~SceneObject() = default;

  // Called by ObjectModule at registration; answers the id.
  virtual uint32_t Attach(GameCore* core, uint32_t id) = 0;
  // Called by ObjectModule as the last step of registration.
  virtual void OnCreate() = 0;
  virtual void SetZ(double z) = 0;
  // The object's own record, read where it lies: ObjectModule reads it on
  // every change of every object, and a copy of it is dear.
  virtual const ObjectTransform& Transform() const = 0;
  ObjectTransform* GetTransform(ObjectTransform* out) const {
    *out = Transform();
    return out;
  }
  virtual uint32_t GetID() const = 0;
  // nullptr when the object has no name.
  virtual const char* GetName() const = 0;
  virtual uint32_t GetLayer() const = 0;
  virtual double GetZ() const = 0;
  // Scene coordinates; 1 on a hit.
  virtual int HitTest(int32_t x, int32_t y) = 0;
  virtual uint32_t IsShown() const = 0;
  // 1 when not switched off from drawing.
  virtual int IsVisible() const = 0;
  virtual int IsInputEnabled() const = 0;
  virtual int IsInputTransparent() const = 0;
  virtual int IsFocusable() const = 0;
  virtual SceneObject* GetParent() const = 0;
  virtual SceneObject* GetOwner() const = 0;
  virtual void SetOwner(SceneObject* owner) = 0;
  virtual int OnEvent(const EngineEvent* event) = 0;
  // The completion event of a timed action.
  virtual int OnEvent2(const EngineEvent* event) = 0;
  virtual void ClearChildLinks() = 0;
  // The frame to draw; nullptr for an object that draws nothing.
  virtual ImageFrame* GetImage() = 0;
  // The stored event of the first route for the input code, or nullptr.
  virtual const EngineEvent* FindEventRoute(uint32_t input_code) const = 0;
  // Walks the routes of the input code from *position (counting every route
  // from 0); moves *position past the one returned; nullptr after the last.
  virtual const EngineEvent* NextEventRoute(uint32_t input_code, int* position) const = 0;

  // What InputModule needs besides: the modal scope, the listener's routes
  // and the focus mark.
  // 1 when the object itself or a descendant has the id.
  virtual int Contains(uint32_t /*id*/) const { return 0; }
  virtual void AddEventRoute(uint32_t /*input_code*/, const EngineEvent* /*event*/) {}
  virtual void RemoveEventRoutes(uint32_t /*input_code*/) {}
  virtual void AddFlags(uint32_t /*bits*/) {}
  virtual void ClearFlags(uint32_t /*bits*/) {}

  // What the host window asks of its root object, a board: lay the children
  // out for the current view size, and take data another program copied to
  // the window (a pointer valid during the call).
  virtual void OnLayout() {}
  virtual void ExtraHook(uintptr_t /*copy_data*/) {}
};

class MarkupTextRenderer;

// Installed in ObjectModule by the layer that defines the object classes.
// The factory also owns what the module lends to the objects it makes (the
// mark-up renderer of the canvases).
class SceneObjectFactory {
 public:
  virtual ~SceneObjectFactory() = default;
  // A plain object.
  virtual SceneObject* NewObject() = 0;
  // A picture showing the frame, sized to it; nullptr until pictures exist.
  virtual SceneObject* NewPicture(const ImageDesc& /*desc*/) { return nullptr; }
  // A canvas of that size and colour key; nullptr until canvases exist.
  virtual SceneObject* NewCanvas(int32_t /*width*/, int32_t /*height*/, uint32_t /*color_key*/) {
    return nullptr;
  }
  virtual MarkupTextRenderer* GetMarkupTextRenderer() { return nullptr; }
};
