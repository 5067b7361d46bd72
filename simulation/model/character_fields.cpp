/*
 * Adapts the engine's two static entry points to the member ClearPointers; an entity without the
 * component is skipped.
 */
#include "simulation/model/character_fields.h"

#include "platform/simengine/frame.h"

namespace ht {

void CharacterFields::ClearPointers(Frame& f, EntityRef entity) {
  if (auto* c = f.Get<CharacterFields>(entity)) c->ClearPointers();
}

void CharacterFields::OnRemoved(Frame&, void* component) {
  static_cast<CharacterFields*>(component)->ClearPointers();
}

}  // namespace ht
