// The game's signals: synchronous calls between systems inside a tick.
//
// Raising one (f.Signal(&ISignalOnX::OnX, args...)) runs, at once and in
// system-list order, the handler of every enabled system that implements the
// interface; a signal raised inside a handler is handled completely before
// the raising handler goes on. A signal nobody handles does nothing.
// OnCharacterDefeated's three flags are read by position:
// showDeadAnim, countKillStat, killedByHorror.
//
// The engine's own signals (player data, connection, triggers, navigation)
// are declared with the engine.
#pragma once

#include <cstdint>

#include "platform/simengine/entity.h"
#include "platform/simengine/fixed_point.h"
#include "simulation/model/end_game_type.h"
#include "simulation/model/team.h"

namespace ht {

// A forward declaration is enough, since the handlers take the frame by reference. A source that
// calls into the frame has to include the engine's frame header itself.
class Frame;

// The signals in their fixed order (handler lists are built in this order).
inline constexpr int kGameSignalCount = 55;

// The interfaces below share one shape: a virtual destructor and a single pure virtual handler, so
// a system that inherits one cannot be instantiated until it defines the handler with exactly
// these parameter types. Adding or removing an interface also means changing kGameSignalCount,
// which matches the 55 declared here.
struct ISignalOnCharacterDropAll {
  virtual ~ISignalOnCharacterDropAll() = default;
  virtual void OnCharacterDropAll(Frame& f, EntityRef character) = 0;
};
struct ISignalOnCharacterDamage {
  virtual ~ISignalOnCharacterDamage() = default;
  // Source comes before target. Both are EntityRef, so swapped arguments still compile and would
  // charge the damage to the wrong side. The amount is a fixed-point value and can carry a
  // fraction.
  virtual void OnCharacterDamage(Frame& f, EntityRef sourceCharacter, EntityRef targetCharacter,
                                 FP amount, FPVector3 hitPoint) = 0;
};
struct ISignalOnCharacterHeal {
  virtual ~ISignalOnCharacterHeal() = default;
  // The source of the healing is not passed as an entity; healId is the one hint of it that a
  // handler gets.
  virtual void OnCharacterHeal(Frame& f, EntityRef character, FP amount, int32_t healId) = 0;
};
struct ISignalOnBossInShock {
  virtual ~ISignalOnBossInShock() = default;
  // Same order as OnCharacterDamage: the acting character first, the affected entity second.
  virtual void OnBossInShock(Frame& f, EntityRef sourceCharacter, EntityRef targetBoss) = 0;
};
struct ISignalOnCharacterDying {
  virtual ~ISignalOnCharacterDying() = default;
  // Dying and defeated are two separate signals with the same leading arguments. Nothing in these
  // declarations makes one follow from the other, so a system that reacts to both has to implement
  // both interfaces.
  virtual void OnCharacterDying(Frame& f, EntityRef sourceCharacter, EntityRef dyingCharacter) = 0;
};
struct ISignalOnCharacterDefeated {
  virtual ~ISignalOnCharacterDefeated() = default;
  virtual void OnCharacterDefeated(Frame& f, EntityRef sourceCharacter, EntityRef defeatedCharacter,
                                   QBoolean showDeadAnim, QBoolean countKillStat,
                                   QBoolean killedByHorror) = 0;
};
struct ISignalOnInteract {
  // The trailing underscore in auto_ is needed because auto is a C++ keyword. isLoot and auto_
  // have the same type, so the compiler does not notice when they are exchanged.
  virtual ~ISignalOnInteract() = default;
  virtual void OnInteract(Frame& f, EntityRef character, EntityRef interactable, QBoolean isLoot,
                          QBoolean auto_) = 0;
};
struct ISignalOnSetMeleeWeapon {
  virtual ~ISignalOnSetMeleeWeapon() = default;
  // Unlike the ranged version, no weapon entity is passed, so a handler has to find the weapon
  // through the character or the frame.
  virtual void OnSetMeleeWeapon(Frame& f, EntityRef character) = 0;
};
struct ISignalOnSetRangedWeapon {
  virtual ~ISignalOnSetRangedWeapon() = default;
  // The weapon is given as an entity here and the ammunition travels with it, whereas
  // OnSetAmmunition names the weapon by a number.
  virtual void OnSetRangedWeapon(Frame& f, EntityRef character, EntityRef weapon,
                                 int32_t ammunitionAmount, QBoolean auto_) = 0;
};
struct ISignalOnSetHealItem {
  virtual ~ISignalOnSetHealItem() = default;
  virtual void OnSetHealItem(Frame& f, EntityRef character, EntityRef heal, QBoolean auto_) = 0;
};
struct ISignalOnSetAmmunition {
  // Two int32_t values stand side by side, id first. A call with 3, 30 means weapon id 3 with an
  // amount of 30; reversed, it compiles and means id 30 with an amount of 3.
  virtual ~ISignalOnSetAmmunition() = default;
  virtual void OnSetAmmunition(Frame& f, EntityRef character, int32_t weaponId,
                               int32_t ammunitionAmount) = 0;
};
struct ISignalOnCollectPieceOfCostume {
  virtual ~ISignalOnCollectPieceOfCostume() = default;
  virtual void OnCollectPieceOfCostume(Frame& f, EntityRef character) = 0;
};
struct ISignalOnSetupCharacter {
  virtual ~ISignalOnSetupCharacter() = default;
  // Takes a PlayerRef, the same key GetRuntimePlayer uses, where the other character signals here
  // take an EntityRef. OnCharacterEndSetup is the counterpart that passes the character's entity.
  virtual void OnSetupCharacter(Frame& f, PlayerRef player) = 0;
};
struct ISignalOnUpdateMaxSpeed {
  virtual ~ISignalOnUpdateMaxSpeed() = default;
  virtual void OnUpdateMaxSpeed(Frame& f, EntityRef character, FP addSpeed) = 0;
};
struct ISignalOnActiveHorrorAbility {
  virtual ~ISignalOnActiveHorrorAbility() = default;
  virtual void OnActiveHorrorAbility(Frame& f, EntityRef character) = 0;
};
struct ISignalOnPassObstacle {
  virtual ~ISignalOnPassObstacle() = default;
  virtual void OnPassObstacle(Frame& f, EntityRef character) = 0;
};
struct ISignalOnEnterBossMode {
  virtual ~ISignalOnEnterBossMode() = default;
  virtual void OnEnterBossMode(Frame& f, EntityRef character) = 0;
};
struct ISignalOnExitBossMode {
  virtual ~ISignalOnExitBossMode() = default;
  virtual void OnExitBossMode(Frame& f, EntityRef character) = 0;
};
struct ISignalOnCharacterInitJump {
  virtual ~ISignalOnCharacterInitJump() = default;
  // The character comes before the obstacle, and point before endAnimationPoint. Each pair shares
  // a type, so the order is not checked by the compiler.
  virtual void OnCharacterInitJump(Frame& f, EntityRef character, EntityRef obstacle,
                                   FPVector3 point, FPVector3 endAnimationPoint) = 0;
};
struct ISignalOnCharacterEndJump {
  virtual ~ISignalOnCharacterEndJump() = default;
  virtual void OnCharacterEndJump(Frame& f, EntityRef character) = 0;
};
struct ISignalOnCharacterPositionToCloset {
  virtual ~ISignalOnCharacterPositionToCloset() = default;
  // The three closet signals agree on character first, closet second. This one adds a point, and
  // the exit signal adds a kill flag.
  virtual void OnCharacterPositionToCloset(Frame& f, EntityRef character, EntityRef closet,
                                           FPVector3 point) = 0;
};
struct ISignalOnCharacterEndPositionToCloset {
  virtual ~ISignalOnCharacterEndPositionToCloset() = default;
  virtual void OnCharacterEndPositionToCloset(Frame& f, EntityRef character, EntityRef closet) = 0;
};
struct ISignalOnCharacterExitCloset {
  virtual ~ISignalOnCharacterExitCloset() = default;
  virtual void OnCharacterExitCloset(Frame& f, EntityRef character, EntityRef closet,
                                     QBoolean kill) = 0;
};
struct ISignalOnFriendDying {
  virtual ~ISignalOnFriendDying() = default;
  // Passes one character, with no reference to whoever is helping or attacking. The same holds for
  // OnFriendFinishHeal, so a handler that needs the other party must look it up in the frame.
  virtual void OnFriendDying(Frame& f, EntityRef character) = 0;
};
struct ISignalOnFriendFinishHeal {
  virtual ~ISignalOnFriendFinishHeal() = default;
  virtual void OnFriendFinishHeal(Frame& f, EntityRef character) = 0;
};
struct ISignalOnPortalPreparing {
  virtual ~ISignalOnPortalPreparing() = default;
  // Carries no portal reference; OnPortalAppear is the signal that hands over the portal entity.
  virtual void OnPortalPreparing(Frame& f) = 0;
};
struct ISignalOnPortalAppear {
  virtual ~ISignalOnPortalAppear() = default;
  virtual void OnPortalAppear(Frame& f, EntityRef portal) = 0;
};
struct ISignalOnCreateInteractable {
  virtual ~ISignalOnCreateInteractable() = default;
  virtual void OnCreateInteractable(Frame& f, EntityRef interactable) = 0;
};
struct ISignalOnEndGame {
  virtual ~ISignalOnEndGame() = default;
  // The winner is a Team passed by value, so assigning to its plain fields inside a handler
  // changes that handler's copy and not the stored team. Its member list is still a handle to
  // shared data. realWinner is a separate entity argument and is not derived from the team here.
  virtual void OnEndGame(Frame& f, EndGameType endGameType, Team winner, EntityRef realWinner) = 0;
};
struct ISignalOnDestroyInteractCollider {
  virtual ~ISignalOnDestroyInteractCollider() = default;
  virtual void OnDestroyInteractCollider(Frame& f) = 0;
};
struct ISignalOnCharacterEndSetup {
  virtual ~ISignalOnCharacterEndSetup() = default;
  virtual void OnCharacterEndSetup(Frame& f, EntityRef character) = 0;
};
struct ISignalOnCharacterSetInvulnerable {
  virtual ~ISignalOnCharacterSetInvulnerable() = default;
  // One signal covers both directions: true switches invulnerability on and false switches it off,
  // so a handler must read the flag and not treat the call itself as switching on.
  virtual void OnCharacterSetInvulnerable(Frame& f, EntityRef character, QBoolean invulnerable) = 0;
};
struct ISignalOnUpdateElements {
  virtual ~ISignalOnUpdateElements() = default;
  virtual void OnUpdateElements(Frame& f) = 0;
};
struct ISignalOnSprayRay {
  virtual ~ISignalOnSprayRay() = default;
  // Both indexes are int32_t and are told apart by position alone, sprayIndex first.
  virtual void OnSprayRay(Frame& f, EntityRef character, int32_t sprayIndex,
                          int32_t youtubeIndex) = 0;
};
struct ISignalOnPx {
  virtual ~ISignalOnPx() = default;
  virtual void OnPx(Frame& f, EntityRef character, EntityRef interactable) = 0;
};
struct ISignalOnCreateChestColliders {
  virtual ~ISignalOnCreateChestColliders() = default;
  virtual void OnCreateChestColliders(Frame& f) = 0;
};
struct ISignalOnDropItem {
  virtual ~ISignalOnDropItem() = default;
  // The slot is a signed 32-bit number here, while OnInputPressWeaponSlot takes a uint8_t. Passing
  // a slot on to that signal narrows it: -1 would arrive as 255 and 256 as 0.
  virtual void OnDropItem(Frame& f, EntityRef character, int32_t slot) = 0;
};
struct ISignalOnSwitchItem {
  virtual ~ISignalOnSwitchItem() = default;
  // Both slots refer to the single character passed, so this signal cannot describe an exchange
  // between two characters.
  virtual void OnSwitchItem(Frame& f, EntityRef character, int32_t slotA, int32_t slotB) = 0;
};
struct ISignalOnTutorialSetTarget {
  virtual ~ISignalOnTutorialSetTarget() = default;
  virtual void OnTutorialSetTarget(Frame& f, EntityRef character) = 0;
};
struct ISignalOnPlayerExit {
  virtual ~ISignalOnPlayerExit() = default;
  virtual void OnPlayerExit(Frame& f, EntityRef character) = 0;
};
struct ISignalOnControllableWall {
  virtual ~ISignalOnControllableWall() = default;
  // Like the invulnerability signal, this serves both states through its flag.
  virtual void OnControllableWall(Frame& f, EntityRef wall, QBoolean active) = 0;
};
struct ISignalOnCharacterTurnIntoKid {
  virtual ~ISignalOnCharacterTurnIntoKid() = default;
  virtual void OnCharacterTurnIntoKid(Frame& f, EntityRef character) = 0;
};
struct ISignalOnCharacterConnected {
  virtual ~ISignalOnCharacterConnected() = default;
  virtual void OnCharacterConnected(Frame& f, EntityRef character) = 0;
};
struct ISignalOnGetKey {
  virtual ~ISignalOnGetKey() = default;
  virtual void OnGetKey(Frame& f, EntityRef character, EntityRef interactable) = 0;
};
struct ISignalOnUseKey {
  virtual ~ISignalOnUseKey() = default;
  virtual void OnUseKey(Frame& f, EntityRef character, EntityRef interactable) = 0;
};
struct ISignalOnAutoDestruct {
  virtual ~ISignalOnAutoDestruct() = default;
  // No character is passed, so a handler cannot learn from the arguments who caused it.
  virtual void OnAutoDestruct(Frame& f, EntityRef interactable) = 0;
};
struct ISignalOnCheckInitSkills {
  virtual ~ISignalOnCheckInitSkills() = default;
  virtual void OnCheckInitSkills(Frame& f, EntityRef character) = 0;
};
struct ISignalOnInputPressWeaponSlot {
  virtual ~ISignalOnInputPressWeaponSlot() = default;
  virtual void OnInputPressWeaponSlot(Frame& f, EntityRef character, uint8_t weaponSlot) = 0;
};
struct ISignalOnInputPressCrouch {
  virtual ~ISignalOnInputPressCrouch() = default;
  // There is no pressed flag, so the call stands for the press alone. A handler that toggles
  // something has to take the current state from the frame.
  virtual void OnInputPressCrouch(Frame& f, EntityRef character) = 0;
};
struct ISignalOnInputPressHealFriend {
  virtual ~ISignalOnInputPressHealFriend() = default;
  virtual void OnInputPressHealFriend(Frame& f, EntityRef character) = 0;
};
struct ISignalOnInputPressAim {
  virtual ~ISignalOnInputPressAim() = default;
  virtual void OnInputPressAim(Frame& f, EntityRef character) = 0;
};
struct ISignalOnInputPressHorrorSummon {
  virtual ~ISignalOnInputPressHorrorSummon() = default;
  virtual void OnInputPressHorrorSummon(Frame& f, EntityRef character) = 0;
};
struct ISignalOnInputPressHorrorAbility {
  virtual ~ISignalOnInputPressHorrorAbility() = default;
  virtual void OnInputPressHorrorAbility(Frame& f, EntityRef character) = 0;
};
struct ISignalOnInputPressAttackMelee {
  virtual ~ISignalOnInputPressAttackMelee() = default;
  // The two attack signals carry pressed, unlike the other input signals here, so a handler has to
  // test the flag before it starts an attack.
  virtual void OnInputPressAttackMelee(Frame& f, EntityRef character, QBoolean pressed) = 0;
};
struct ISignalOnInputPressAttackRanged {
  virtual ~ISignalOnInputPressAttackRanged() = default;
  virtual void OnInputPressAttackRanged(Frame& f, EntityRef character, QBoolean pressed) = 0;
};

}  // namespace ht
