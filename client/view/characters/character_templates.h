// The object templates of the character presentation and the packs they are built from.
//
//   LoadCharacterPacks(dataDir, engine.resources());   // data/models/ as the packs "item"
//                                                      // and "Fxs", data/animators as
//                                                      // "animators/<name>"; false when
//                                                      // missing or malformed
//   RegisterCharacterTemplates(engine.resources());     // the character object, bullets
//   AddCharacterViews(runner.views);                    // every character entity gets one,
//                                                      // linked to the match director
//
// The character object ("Characters/Character"): the root holds its entity view,
// PlayerView, the effect manager (with its effects and the one pick-up point
// "PickedObject", where the pick-up effects show their models too), the pick-up effects
// (with the spray decal "Graffiti"), the name tag and the forced-update listener; under it
// the camera pivot "CameraDirection" with the aim target "TargetDirection", the look
// target "TargetPoint", and "Models", which holds the model builder, the model state and
// the weapon manager (the models are built under it). Binding hands the entity to every
// part that keeps one.
//
// Pick-up and key models: see character_pickup_effects.h.
//
// Bullets: "Projectiles/Projectile" + weapon id in two digits + "Base" for the ranged
// weapons 1 to 5, and "_389" for the skin with a bullet of its own; each root carries a
// ProjectileFake and a "Trail" child.
#pragma once

#include <filesystem>

namespace ht {

class EntityViewBinding;
class ResourceRegistry;

inline constexpr const char* kCharacterTemplate = "Characters/Character";

bool LoadCharacterPacks(const std::filesystem::path& dataDir, ResourceRegistry& into);
void RegisterCharacterTemplates(ResourceRegistry& into);
void AddCharacterViews(EntityViewBinding& binding);

}  // namespace ht
