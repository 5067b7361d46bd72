// The effect manager's configuration on the character template and the effect templates it
// makes on first use.
//
//   RegisterCharacterEffectTemplates(engine.resources());  // "Fxs/DefrostVFX" and the others
//   AddCharacterEffects(root, *vfx);                        // effects under the character root
//
// Each effect is a child of the root named after its field, with a particle system of its own;
// one-shot effects emit for a second, the spirits, the shock and the help in progress loop
// until stopped, and the footprints only ever emit single particles. The turn effects start
// inactive (the manager switches them on when they play). The ice block fades in over its
// first second (IceBlockAppear).
#pragma once

#include "platform/engine/math.h"

namespace ht {

class CharacterVFXManager;
class GameObject;
class ResourceRegistry;

inline constexpr const char* kDefrostVfxTemplate = "Fxs/DefrostVFX";
inline constexpr const char* kTavrinSkillVfxTemplate = "Fxs/TavrinSkillVFX";
inline constexpr const char* kFreezeKidVfxTemplate = "Fxs/FreezeKidVFX";
inline constexpr const char* kIceBreakVfxTemplate = "Fxs/IceBreakVFX";
inline constexpr const char* kTavrinBreathVfxTemplate = "Fxs/TavrinBreathVFX";
inline constexpr const char* kIceBlockTemplate = "Fxs/IceBlock";
inline constexpr const char* kEndWorldParticlesTemplate = "Fxs/EndWorldParticles";
// The ice block's colour once it has faded in ("_MainCol" of its own material).
inline constexpr Color kIceBlockColour{0.72f, 0.9f, 1.0f, 1.0f};

void RegisterCharacterEffectTemplates(ResourceRegistry& into);
void AddCharacterEffects(GameObject& root, CharacterVFXManager& vfx);

}  // namespace ht
