// What the character views read of a frame about a character: the facts the one-time
// model sync and the freeze decision act on.
#pragma once

#include "client/view/characters/character_components.h"
#include "client/view/characters/character_models_manager.h"
#include "platform/simengine/entity.h"

namespace ht {

class Frame;

// Friends as the team rules count them: equal team ids (a character without one is
// nobody's enemy).
bool CharactersAreFriends(const Frame& frame, EntityRef a, EntityRef b);
CharacterModelFacts ModelFactsOf(const Frame& frame, EntityRef character, EntityRef watched);
// The character hit by `caster`'s freezing ability.
FreezeFacts FreezeFactsOf(const Frame& frame, EntityRef character, EntityRef caster);

}  // namespace ht
