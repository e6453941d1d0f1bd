/*
 * Passes a scene object's requests about input routes, the listener, hover, focus and the cursor
 * on to the input module. The module is looked up through the object's core at each call instead
 * of being kept, so an object without a core needs no special care. The input-route and
 * input-listener calls go through the virtual listener calls, so overriding those changes both
 * sets.
 */
#include "engine/core/modules/game_core.h"
#include "engine/core/input/input_module.h"
#include "engine/objects/engine_object.h"
#include "platform/input/cursor.h"

// The services that reach InputModule. Each does nothing without it.

InputModule* EngineObject::GetInputModule() const {
  GameCore* core = GetCore();
  // A missing module and a module of another class both come out as null, the one case callers
  // test.
  return core ? dynamic_cast<InputModule*>(core->FindModule(kInputModuleId)) : nullptr;
}

void EngineObject::AddListenerRoute(uint32_t input_code, const EngineEvent* event) {
  if (InputModule* input = GetInputModule()) input->AddListenerRoute(input_code, event);
}

void EngineObject::RemoveListenerRoutes(uint32_t input_code) {
  if (InputModule* input = GetInputModule()) input->RemoveListenerRoutes(input_code);
}

uint32_t EngineObject::SetListener(uint32_t object_id) {
  InputModule* input = GetInputModule();
  return input ? input->SetListener(object_id) : 0;
}

void EngineObject::SetModalObject(uint32_t object_id) {
  if (InputModule* input = GetInputModule()) input->SetModalObject(object_id);
}

void EngineObject::RefreshHover() {
  if (InputModule* input = GetInputModule()) input->RefreshHover();
}

void EngineObject::SetCursor(plat::HCURSOR cursor) {
  if (InputModule* input = GetInputModule()) input->SetCursorShape(cursor);
}

void EngineObject::SetCursorFromFile(const char* path) {
  InputModule* input = GetInputModule();
  // A null path leaves the current cursor alone.
  if (!input || !path) return;
  // Loaded cursors are kept by the platform layer, which hands out the same
  // handle table for the whole run.
  input->SetCursorShape(plat::LoadCursorFromFile(path));
}

void EngineObject::ShowSystemCursor(int on) {
  if (InputModule* input = GetInputModule()) input->ShowSystemCursor(on);
}

void EngineObject::AddInputRoute(uint32_t input_code, const EngineEvent* event) {
  AddListenerRoute(input_code, event);
}

void EngineObject::RemoveInputRoutes(uint32_t input_code) { RemoveListenerRoutes(input_code); }

uint32_t EngineObject::SetFocus(uint32_t object_id) {
  InputModule* input = GetInputModule();
  return input ? input->SetFocus(object_id) : 0;
}

uint32_t EngineObject::SetInputListener(uint32_t object_id) { return SetListener(object_id); }

InputSnapshot* EngineObject::GetInputState(InputSnapshot* out) {
  // A null out is handed back before any lookup; otherwise the caller gets a filled snapshot, a
  // default one without the module.
  if (!out) return out;
  InputModule* input = GetInputModule();
  if (input) {
    input->GetInputState(out);
  } else {
    *out = InputSnapshot{};
  }
  return out;
}
