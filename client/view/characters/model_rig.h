// The parts of a model that model assembly and the weapon models set: the animation
// handler (animation_handler.h), the IK master (ik_master.h) and the animation view.
#pragma once

#include <map>
#include <string>

#include "client/view/characters/animation_handler.h"
#include "client/view/characters/character_animation_view.h"
#include "client/view/characters/ik_master.h"
#include "platform/engine/component.h"

namespace ht {

class CharacterModelsManager;
class CharacterVFXManager;
class GameObject;
class Transform;

}  // namespace ht
