/*
 * Turns trigger contacts of a foot into a step sound and a footprint. Enabling hooks the
 * collider's enter signal and keeps the listener id, disabling removes the listener by that id,
 * and each contact in between posts the sound before it deals with the effect manager.
 */
#include "client/view/characters/foot_trigger.h"

#include "client/view/characters/character_vfx_manager.h"
#include "client/view/characters/player_view.h"
#include "platform/engine/collider.h"
#include "platform/engine/game_object.h"
#include "platform/engine/recorder.h"
#include "platform/engine/transform.h"

namespace ht {

const char* FootTrigger::SoundName(StepSounds sound) {
  return sound == StepSounds::Character_StepWood ? "Character_StepWood" : "Character_Step";
}

void FootTrigger::OnEnable() {
  if (auto* collider = gameObject()->GetComponent<Collider>())
    contact_ = collider->onTriggerEnter.Add([this](Collider& other) { OnTriggerEnter(other); });
}

void FootTrigger::OnDisable() {
  if (auto* collider = gameObject()->GetComponent<Collider>()) collider->onTriggerEnter.Remove(contact_);
  contact_ = 0;
}

void FootTrigger::OnTriggerEnter(Collider& other) {
  if (other.gameObject()->layer == kLayer) return;
  // The model sits under the model holder, under the character object.
  const Transform* holder = model != nullptr ? model->parent() : nullptr;
  const Transform* character = holder != nullptr ? holder->parent() : nullptr;
  // Without a model, or with fewer than two levels above it, the event is still posted, with a
  // null object.
  SoundEngine::PostEvent(SoundName(stepSounds), character != nullptr ? character->gameObject() : nullptr);
  if (vfxManager != nullptr) {
    vfxManager->StepVFX(leftFoot);
    return;
  }
  // A contact with no PlayerView above the trigger leaves the manager null, so the next contact
  // searches again.
  if (const PlayerView* view = gameObject()->GetComponentInParent<PlayerView>()) vfxManager = view->characterVFXManager;
}

}  // namespace ht
