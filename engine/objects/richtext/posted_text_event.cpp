/*
 * Puts an event and its text into one malloc block and posts that block to the object module,
 * together with ReleaseTextEvent as the function that gives it back.
 */
#include "engine/objects/richtext/posted_text_event.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "engine/core/modules/engine_event.h"
#include "engine/core/modules/game_core.h"
#include "engine/core/modules/module_message.h"
#include "engine/objects/game_object.h"

namespace {

// One block: the event, then the text it points to.
void ReleaseTextEvent(uintptr_t, EngineEvent* event, uintptr_t) {
  event->~EngineEvent();
  std::free(event);
}

}  // namespace

void PostTextEvent(GameObject* sender, uint32_t target, uint32_t code, std::string_view text, uintptr_t param2) {
  if (!sender || !sender->IsRegistered() || target == 0 || code == 0 || !sender->GetCore()) return;
  // For a five-byte text: the event, five bytes right behind it, and one more for the closing
  // zero.
  void* block = std::malloc(sizeof(EngineEvent) + text.size() + 1);
  if (!block) return;
  char* copy = static_cast<char*>(block) + sizeof(EngineEvent);
  // An empty view may hold a null pointer, which memcpy must not be given.
  if (!text.empty()) std::memcpy(copy, text.data(), text.size());
  copy[text.size()] = 0;
  auto* event = new (block) EngineEvent{target, code, reinterpret_cast<uintptr_t>(copy), param2};
  sender->GetCore()->PostModuleMessage(kObjectModuleId, module_msg::kDeliverHeapEvent,
                                       reinterpret_cast<uintptr_t>(event),
                                       reinterpret_cast<uintptr_t>(&ReleaseTextEvent));
}
