/*
 * Provides the shared hook set, which KeptState holds.
 */
#include "client/view/characters/match_view_hooks.h"

#include "platform/engine/kept_state.h"

namespace ht {

MatchViewHooks& MatchViewHooks::Current() { return KeptState<MatchViewHooks>::Current(); }

}  // namespace ht
