#include "client/view/characters/match_view_hooks.h"

#include "platform/engine/engine.h"

namespace ht {

MatchViewHooks& MatchViewHooks::Current() { return Engine::Current().State<MatchViewHooks>(); }

}  // namespace ht
