#pragma once
// A widget whose look is a child object, its face: the control itself takes
// no hits, and its geometry queries, flag changes and child management go to
// the face for the aspects the face's link follows. Routes added to the
// control are copied to the face, which fires them.
#include <cstdint>

#include "engine/objects/engine_object.h"

class Control : public EngineObject {
 public:
  Control() = default;
  ~Control() override = default;

  int GetType() const override { return 4; }

  int AddChild(GameObject* child, uint32_t link_flags) override;
  uint32_t GetChildLinkFlags(uint32_t child_id) const override;
  void SetChildLinkFlags(uint32_t child_id, uint32_t flags) override;
  void RemoveChild(uint32_t child_id) override;
  void ClearChildLinks() override;
  void SetInputEnabled(int on) override;
  void SetDraggable(int on) override;
  void SetFlags(uint32_t flags) override;
  void AddFlags(uint32_t bits) override;
  void ClearFlags(uint32_t bits) override;
  void SetLayer(uint32_t layer) override;
  void SetTopLayer() override;
  int IsInputEnabled() const override;
  int HasFocus() const override;
  uint32_t GetFlags() const override;
  uint32_t GetLayer() const override;
  int HitTest(int32_t x, int32_t y) override;
  uint32_t IsShown() const override;
  double GetX() const override;
  double GetY() const override;
  double GetZ() const override;
  double GetTopZ() const override;
  double GetWidth() const override;
  double GetHeight() const override;
  double GetAlpha() const override;
  double GetAngle() const override;
  Rect* GetClipRect(Rect* out) const override;
  double GetLeft() const override;
  double GetTop() const override;
  double GetRight() const override;
  double GetBottom() const override;

  // Unlinks the old face (it stays registered) and links the new one with
  // the flags plus route copying; null leaves the control faceless.
  virtual void SetFace(GameObject* face, uint32_t link_flags);
  // Enables or disables input and tells the control's own handler.
  virtual void Enable(int on);
  // The face, or the control itself without one.
  virtual GameObject* GetFace();
  // The face when it is a T; null without one.
  template <class T>
  T* GetFaceAs() {
    GameObject* face = GetFace();
    return face == this ? nullptr : dynamic_cast<T*>(face);
  }
  void ExtraHook(uintptr_t /*value*/) override {}
  virtual void ExtraHook2() {}

 private:
  // The face while it is still linked to the control; a face destroyed by
  // someone else unlinks itself and is no longer followed.
  GameObject* Face() const;
  // The face when its link has all of `bits`.
  GameObject* FaceFollowing(uint32_t bits) const;

  GameObject* face_ = nullptr;
  uint32_t face_id_ = 0;
};
