/*
 * Holds the fixed table that ties each event number to its name, parent and maker, and answers
 * look-ups on it. GetEventType goes by number and refuses one outside the table, while
 * GetParentEventID gives the parent without touching the table. EventTypeTable puts an entry for
 * the common base in front and hands out the whole as a list of pointers. The table never changes
 * after start-up, so the references and pointers given out stay valid while the program runs.
 */
#include "simulation/model/events.h"

#include <array>
#include <stdexcept>

namespace ht {

namespace {
// Gives each event class a maker of one common function type, so that all of them fit the same
// table column. Each call returns a new, default-constructed event owned by the caller.
template <class E>
std::unique_ptr<EventBase> Make() {
  return std::make_unique<E>();
}

// A row's position must equal its number, because GetEventType indexes by position and nothing
// checks the first column. Add new rows at the end and raise kEventTypeCount with them: too many
// rows do not compile, but too few do, leaving default-filled entries at the end. The column
// before the maker is the parent's number: 61 for rows 62 to 66, and -1 for the rest, 61 included.
// Row 61 has a null maker, so test the maker before calling it.
const std::array<EventTypeInfo, kEventTypeCount> kEventTypes = {{
    {0, "EventLog", false, true, -1, &Make<EventLog>},
    {1, "EventDebugRay", false, false, -1, &Make<EventDebugRay>},
    {2, "EventChangePlayersConnected", false, true, -1, &Make<EventChangePlayersConnected>},
    {3, "EventCharacterOpenChestAction", false, true, -1, &Make<EventCharacterOpenChestAction>},
    {4, "EventCharacterOpenClosetAction", false, true, -1, &Make<EventCharacterOpenClosetAction>},
    {5, "EventCharacterHideInClosetAction", false, true, -1,
     &Make<EventCharacterHideInClosetAction>},
    {6, "EventCharacterHideOutClosetAction", false, true, -1,
     &Make<EventCharacterHideOutClosetAction>},
    {7, "EventCharacterHideOutNoOxygenClosetAction", false, true, -1,
     &Make<EventCharacterHideOutNoOxygenClosetAction>},
    {8, "EventCharacterEndRecover", false, true, -1, &Make<EventCharacterEndRecover>},
    {9, "EventCharacterFinishFall", false, true, -1, &Make<EventCharacterFinishFall>},
    {10, "EventCharacterJumpAction", true, true, -1, &Make<EventCharacterJumpAction>},
    {11, "EventCharacterInitJump", true, true, -1, &Make<EventCharacterInitJump>},
    {12, "EventCharacterEndJump", true, true, -1, &Make<EventCharacterEndJump>},
    {13, "EventCharacterInitHide", true, true, -1, &Make<EventCharacterInitHide>},
    {14, "EventCharacterExitHide", true, true, -1, &Make<EventCharacterExitHide>},
    {15, "EventCharacterInitTurnIntoBoss", true, true, -1, &Make<EventCharacterInitTurnIntoBoss>},
    {16, "EventCharacterTurnIntoBoss", true, true, -1, &Make<EventCharacterTurnIntoBoss>},
    {17, "EventCharacterMeleeAttack", false, true, -1, &Make<EventCharacterMeleeAttack>},
    {18, "EventCharacterRangedAttack", false, true, -1, &Make<EventCharacterRangedAttack>},
    {19, "EventCharacterPickItem", true, true, -1, &Make<EventCharacterPickItem>},
    {20, "EventCharacterRangedAttackTrigger", true, true, -1,
     &Make<EventCharacterRangedAttackTrigger>},
    {21, "EventCharacterCrouchState", true, true, -1, &Make<EventCharacterCrouchState>},
    {22, "EventCharacterUsePOC", true, true, -1, &Make<EventCharacterUsePOC>},
    {23, "EventCharacterAimState", false, true, -1, &Make<EventCharacterAimState>},
    {24, "EventCharacterAttackState", false, true, -1, &Make<EventCharacterAttackState>},
    {25, "EventCharacterSelectWeapon", true, true, -1, &Make<EventCharacterSelectWeapon>},
    {26, "EventBossInShock", true, true, -1, &Make<EventBossInShock>},
    {27, "EventActiveAbility", false, true, -1, &Make<EventActiveAbility>},
    {28, "EventCharacterSpirit", false, false, -1, &Make<EventCharacterSpirit>},
    {29, "EventPlayerDefeated", true, true, -1, &Make<EventPlayerDefeated>},
    {30, "EventCharacterSetHeal", true, true, -1, &Make<EventCharacterSetHeal>},
    {31, "EventCharacterUpdateHp", true, true, -1, &Make<EventCharacterUpdateHp>},
    {32, "EventCharacterSetWeapon", true, true, -1, &Make<EventCharacterSetWeapon>},
    {33, "EventCharacterDead", true, true, -1, &Make<EventCharacterDead>},
    {34, "EventCharacterDoDamage", true, true, -1, &Make<EventCharacterDoDamage>},
    {35, "EventCharacterDoHeal", false, true, -1, &Make<EventCharacterDoHeal>},
    {36, "EventCharacterEnterPortal", true, true, -1, &Make<EventCharacterEnterPortal>},
    {37, "EventCharacterExitPortal", true, true, -1, &Make<EventCharacterExitPortal>},
    {38, "EventShotProjectile", false, true, -1, &Make<EventShotProjectile>},
    {39, "EventCreateInteractableWeapon", false, true, -1, &Make<EventCreateInteractableWeapon>},
    {40, "EventBossHitKill", true, true, -1, &Make<EventBossHitKill>},
    {41, "EventPortalCreated", false, true, -1, &Make<EventPortalCreated>},
    {42, "EventPortalNotify", true, true, -1, &Make<EventPortalNotify>},
    {43, "EventPortalPreAppear", true, true, -1, &Make<EventPortalPreAppear>},
    {44, "EventPortalAppear", true, true, -1, &Make<EventPortalAppear>},
    {45, "EventPortalEndGame", true, true, -1, &Make<EventPortalEndGame>},
    {46, "EventPortalOpened", true, true, -1, &Make<EventPortalOpened>},
    {47, "EventInitGame", true, true, -1, &Make<EventInitGame>},
    {48, "EventEndGame", true, true, -1, &Make<EventEndGame>},
    {49, "EventCreateItemByChest", true, true, -1, &Make<EventCreateItemByChest>},
    {50, "EventEnterVfxLight", false, false, -1, &Make<EventEnterVfxLight>},
    {51, "EventTriggerVfx", false, false, -1, &Make<EventTriggerVfx>},
    {52, "EventEmojiAction", false, true, -1, &Make<EventEmojiAction>},
    {53, "EventCharacterEnterEnviroment", false, true, -1, &Make<EventCharacterEnterEnviroment>},
    {54, "EventCharacterInteractWithDoor", false, true, -1, &Make<EventCharacterInteractWithDoor>},
    {55, "EventCharacterUpdateAmmo", true, true, -1, &Make<EventCharacterUpdateAmmo>},
    {56, "EventCharacterGetAmmoInWeapon", false, true, -1, &Make<EventCharacterGetAmmoInWeapon>},
    {57, "EventCharacterGetWeapon", false, true, -1, &Make<EventCharacterGetWeapon>},
    {58, "EventCharacterReconnect", false, true, -1, &Make<EventCharacterReconnect>},
    {59, "EventCharacterDisconnect", false, true, -1, &Make<EventCharacterDisconnect>},
    {60, "EventSprayRay", false, true, -1, &Make<EventSprayRay>},
    {61, "EventPreEventBase", false, false, -1, nullptr},
    {62, "EventUpdateChest", false, false, 61, &Make<EventUpdateChest>},
    {63, "EventUpdateCloset", false, false, 61, &Make<EventUpdateCloset>},
    {64, "EventUpdatePortal", false, true, 61, &Make<EventUpdatePortal>},
    {65, "EventCharacterForceUpdateState", false, true, 61, &Make<EventCharacterForceUpdateState>},
    {66, "EventUpdateEndGame", false, true, 61, &Make<EventUpdateEndGame>},
    {67, "EventCharacterExile", true, true, -1, &Make<EventCharacterExile>},
    {68, "EventCharacterNoAmmo", false, true, -1, &Make<EventCharacterNoAmmo>},
    {69, "EventCleanCurrentInteractable", false, true, -1, &Make<EventCleanCurrentInteractable>},
    {70, "EventTutorialTriggerEnter", false, true, -1, &Make<EventTutorialTriggerEnter>},
    {71, "EventCharacterMsjFullHealth", false, true, -1, &Make<EventCharacterMsjFullHealth>},
    {72, "EventCharacterMsjNoPocs", false, true, -1, &Make<EventCharacterMsjNoPocs>},
    {73, "EventCharacterMsjOtherHorror", false, true, -1, &Make<EventCharacterMsjOtherHorror>},
    {74, "EventOnIATargetReached", false, true, -1, &Make<EventOnIATargetReached>},
    {75, "EventOnGetPx", false, true, -1, &Make<EventOnGetPx>},
    {76, "EventInstanceCharacter", true, true, -1, &Make<EventInstanceCharacter>},
    {77, "EventReInstanceCharacterAI", false, false, -1, &Make<EventReInstanceCharacterAI>},
    {78, "EventSpectatingChange", true, true, -1, &Make<EventSpectatingChange>},
    {79, "EventTryTransformInPortal", false, true, -1, &Make<EventTryTransformInPortal>},
    {80, "EventOnControllableWallChangeState", false, true, -1,
     &Make<EventOnControllableWallChangeState>},
    {81, "EventOnGetKey", false, true, -1, &Make<EventOnGetKey>},
    {82, "EventOnUseKey", false, true, -1, &Make<EventOnUseKey>},
    {83, "EventOnDyingState", true, true, -1, &Make<EventOnDyingState>},
    {84, "EventOnHelpingDying", true, true, -1, &Make<EventOnHelpingDying>},
    {85, "EventOnEndDropAll", true, true, -1, &Make<EventOnEndDropAll>},
}};
}  // namespace

// Returns a reference into the table, not a copy. A number inside the range can still lead to an
// entry without a maker, as 61 does.
const EventTypeInfo& GetEventType(int eventID) {
  // The test for negatives has to come before the cast below, which would turn -1 into a huge
  // index. It also means that the base entry, number -1, can be had from EventTypeTable only.
  if (eventID < 0 || eventID >= kEventTypeCount) throw std::out_of_range("eventID");
  return kEventTypes[size_t(eventID)];
}

// Repeats the parent column as a range test, so a new child of EventPreEventBase outside 62 to 66
// needs a change here as well as in its row. For example 64 gives kPreEventBaseId, while 61 and 67
// give -1. Unlike GetEventType it does not throw: 500 also gives -1.
int GetParentEventID(int eventID) { return eventID >= 62 && eventID <= 66 ? kPreEventBaseId : -1; }

// Entries are shifted by one against the event numbers, because the base comes first: position 0
// is EventBase, number 0 is at position 1 and number 64 at position 65. The list has
// kEventTypeCount + 1 entries, none of them a null pointer.
const std::vector<const EventTypeInfo*>& EventTypeTable() {
  // Static because the list keeps its address beyond this call. Its number, -1, is the value that
  // top-level rows carry as parent; its own parent is also -1, so a walk up the parents must stop
  // at -1 or it would never end.
  static const EventTypeInfo kBase{-1, "EventBase", false, false, -1, nullptr};
  // Filled once, on the first call; later calls return the same list. The lambda can use kBase
  // without capturing it because kBase is static.
  static const std::vector<const EventTypeInfo*> table = [] {
    std::vector<const EventTypeInfo*> t{&kBase};
    // Taken by reference, so that the stored address is that of the table's row and not of a loop
    // copy that ends with each pass.
    for (const auto& info : kEventTypes) t.push_back(&info);
    return t;
  }();
  return table;
}

}  // namespace ht
