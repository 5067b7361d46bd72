/*
 * Listens to a fixed list of simulation events while the component is enabled. OnEnable looks up
 * each listed name in EventTypeTable to get the id that Subscribe takes, and keeps the returned
 * subscription ids together with the dispatcher that issued them. OnDisable gives those ids back
 * to that same dispatcher. TarvoskUtils::Log discards the text, so the line counter is what shows
 * that events arrive.
 */
#include "client/foundation/test_events.h"

#include "client/foundation/tarvosk_utils.h"
#include "platform/simengine/event.h"
#include "simulation/model/events.h"

namespace ht {

const std::vector<std::string>& TestEvents::EventNames() {
  // Built on the first call and shared afterwards, so the returned reference stays valid. A name
  // must equal the table's spelling exactly, since an unmatched one is skipped without notice.
  static const std::vector<std::string> names = {
      "EventCharacterJumpAction", "EventCharacterCrouchState", "EventCharacterAttackState",
      "EventCharacterMeleeAttack", "EventCharacterRangedAttack", "EventCharacterRangedAttackTrigger",
      "EventCharacterOpenClosetAction", "EventCharacterHideInClosetAction", "EventCharacterHideOutClosetAction",
      "EventCharacterHideOutNoOxygenClosetAction", "EventCharacterEndRecover", "EventBossInShock",
      "EventCharacterInitTurnIntoBoss", "EventCharacterTurnIntoBoss", "EventActiveAbility", "EventBossHitKill",
      "EventCharacterDead", "EventCharacterNoAmmo", "EventCharacterDoHeal", "EventCharacterMsjFullHealth",
      "EventCharacterMsjNoPocs", "EventCharacterMsjOtherHorror", "EventPlayerDefeated", "EventCharacterExile",
      "EventCharacterAimState", "EventCharacterPickItem", "EventCharacterDoDamage", "EventCharacterUsePOC",
      "EventSpectatingChange", "EventTryTransformInPortal", "EventCharacterEnterPortal", "EventCharacterExitPortal",
      "EventCharacterInitJump", "EventCharacterEndJump", "EventCharacterInteractWithDoor", "EventCharacterGetWeapon",
      "EventCharacterGetAmmoInWeapon", "EventSprayRay", "EventCharacterOpenChestAction", "EventCharacterFinishFall",
      "EventCharacterSelectWeapon", "EventCharacterSetHeal", "EventCharacterSetWeapon", "EventShotProjectile",
      "EventCreateInteractableWeapon", "EventPortalCreated", "EventPortalNotify", "EventPortalAppear",
      "EventPortalEndGame", "EventPortalOpened", "EventInitGame", "EventEndGame", "EventCreateItemByChest",
      "EventEnterVfxLight", "EventTriggerVfx", "EventEmojiAction", "EventCharacterEnterEnviroment",
      "EventCharacterUpdateAmmo", "EventCharacterReconnect", "EventCharacterDisconnect",
      "EventCleanCurrentInteractable", "EventOnGetPx", "EventInstanceCharacter"};
  return names;
}

void TestEvents::OnEnable() {
  // Calling an empty std::function throws, so an unset hook counts as no dispatcher.
  EventDispatcher* d = dispatcher ? dispatcher() : nullptr;
  if (d == nullptr) return;
  subscribedTo = d;
  for (const std::string& name : EventNames())
    for (const EventTypeInfo* info : EventTypeTable())
      if (info != nullptr && name == info->name) {
        // The handler captures this, so the subscription must end before the component is
        // destroyed.
        subscriptions.push_back(d->Subscribe(info->id, [this, typeName = info->name](const EventBase&) {
          ++lines;
          TarvoskUtils::Log(std::string("CHECK EVENT: ") + typeName);
        }));
        // One subscription per listed name, even if the table repeats it.
        break;
      }
}

void TestEvents::OnDisable() {
  if (subscribedTo != nullptr)
    for (int id : subscriptions) subscribedTo->Unsubscribe(id);
  subscriptions.clear();
  subscribedTo = nullptr;
}

}  // namespace ht
