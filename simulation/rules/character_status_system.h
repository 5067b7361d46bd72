// CharacterStatusSystem: character set-up, status per tick, damage, dying,
// defeat, the horror transformation and shock.
//
// Damage enters through the signal OnCharacterDamage (melee hits and
// projectiles raise it with no team filter; this system decides what a hit
// does), healing through OnCharacterHeal, a defeat through
// OnCharacterDefeated. Kids go down at 0 health and stay dying until a
// teammate helps them up, the dying time runs out or no teammate is left;
// the horror never loses health, its shock bar fills and a full bar stuns it.
//
// The set-up creates character entities and writes their CharacterFields:
// a player's character when the player's record arrives (a rejoining player
// finds its character again and only gets the events that rebuild its view),
// the bots that take the free seats at the start of the match, and the
// re-set-up that switches a character between kid and horror while keeping
// its statistics, team, looks and health. Every combat and movement value
// comes from the catalogue at the character's level.
#pragma once

#include <array>
#include <cstdint>

#include "platform/simengine/engine_components.h"
#include "platform/simengine/system.h"
#include "simulation/model/qstring.h"
#include "simulation/model/signals.h"

namespace ht {

struct CharacterFields;

// Everything a set-up writes into a character besides the catalogue values.
struct CharacterSetupData {
  QString24 teamId;
  bool hasTeam = false;
  int32_t idKid = 0;
  int32_t idHorror = 0;
  int32_t skinKid = 0;
  int32_t skinHorror = 0;
  int32_t skinBackpack = 0;
  std::array<int32_t, 6> skinWeapons{};
  int32_t skinWeaponCount = 0;  // entries of skinWeapons given; the rest keep their values
  int32_t idAvatar = 0;
  int32_t idBanner = 0;
  QString32 nickname;
  int32_t levelKid = 0;
  int32_t levelHorror = 0;
  bool autoFire = false;
  bool autoDoor = false;
  bool autoAim = false;
  bool autoEquip = false;
  int32_t expRemain = 0;
  int32_t coinsRemain = 0;
  int32_t pointsRemain = 0;
  bool expX2 = false;
  int32_t totalGames = 0;
  bool horrorPass = false;
};

class CharacterStatusSystem : public SystemBase,
                              public ISignalOnCharacterDamage,
                              public ISignalOnCharacterHeal,
                              public ISignalOnCharacterDefeated,
                              public ISignalOnCollectPieceOfCostume,
                              public ISignalOnSetupCharacter,
                              public ISignalOnCharacterSetInvulnerable,
                              public ISignalOnSprayRay,
                              public ISignalOnCharacterTurnIntoKid,
                              public ISignalOnInputPressHealFriend,
                              public ISignalOnInputPressHorrorSummon,
                              public ISignalOnInputPressHorrorAbility {
 public:
  static constexpr int32_t kInventoryCapacity = 8;
  static constexpr int32_t kInventorySlots = 4;

  CharacterStatusSystem() : SystemBase("CharacterStatusSystem") {}
  void Update(Frame& f) override;
  void OnCharacterDamage(Frame& f, EntityRef sourceCharacter, EntityRef targetCharacter, FP amount,
                         FPVector3 hitPoint) override;
  void OnCharacterHeal(Frame& f, EntityRef character, FP amount, int32_t healId) override;
  void OnCharacterDefeated(Frame& f, EntityRef sourceCharacter, EntityRef defeatedCharacter,
                           QBoolean showDeadAnim, QBoolean countKillStat,
                           QBoolean killedByHorror) override;
  void OnCollectPieceOfCostume(Frame& f, EntityRef character) override;
  // A player's record arrived: a rejoin, or the player claims a character.
  void OnSetupCharacter(Frame& f, PlayerRef player) override;
  void OnCharacterSetInvulnerable(Frame& f, EntityRef character, QBoolean invulnerable) override;
  void OnSprayRay(Frame& f, EntityRef character, int32_t sprayIndex, int32_t youtubeIndex) override;
  void OnCharacterTurnIntoKid(Frame& f, EntityRef character) override;
  void OnInputPressHealFriend(Frame& f, EntityRef character) override;
  void OnInputPressHorrorSummon(Frame& f, EntityRef character) override;
  void OnInputPressHorrorAbility(Frame& f, EntityRef character) override;

  // The per-tick aim offset in the character's local space (the start of its
  // line of fire); also eases aimUIPosition towards it.
  static FPVector3 GetAim(Frame& f, CharacterFields& fields);
  // Another team's horror is in play (or a transformation is under way).
  static bool CheckBossExist(Frame& f, EntityRef character);
  // Puts a kid down: dying, drop and ghost timers started, the team rules asked.
  static void DoDyingCharacter(Frame& f, EntityRef source, EntityRef target);
  // The transformation time ran out: the kid becomes the horror.
  static void OnCharacterTurnIntoBoss(Frame& f, EntityRef character);
  static void CleanInteractableDic(Frame& f, EntityRef character);
  static void SprayRay(Frame& f, EntityRef character, int32_t sprayIndex, int32_t youtubeIndex);

  // A character reserved for a bot: not connected, no spawn point, with
  // its inventory, ammunition and interactable collections.
  static EntityRef CreateProtoCharacter(Frame& f);
  static void InitCharacterInventorySlots(Frame& f, EntityRef character, int32_t amount);
  static void InitCharacterAmmoInventory(Frame& f, EntityRef character);
  static void InitCurrentInteractableDic(Frame& f, EntityRef character);

  // Gathers the values (from the player's record with initSetup, else from
  // the character itself, so only isBoss changes) and writes the character.
  static void SetCharacterFields(Frame& f, EntityRef character, PlayerRef player, bool isBoss,
                                 bool initSetup);
  static void SetCharacterData(Frame& f, PlayerRef player, EntityRef character,
                               const CharacterSetupData& data, bool isBoss, bool initSetup);
  // Places the character beside a spawn point of its team.
  static void SetSpawn(Frame& f, EntityRef character);
  // Turns an unclaimed character into bot number IAid.
  static void SetCharacterIA(Frame& f, int32_t IAid, EntityRef character);
  // The box collider for standing or crouching.
  static void UpdateColliderCrouch(const CharacterFields& fields, PhysicsCollider3D& collider);

  // Removes the twelve kid ability components (never the horror's). The
  // set-up does this only at a character's first set-up.
  static void ClearAbilities(Frame& f, EntityRef character);
  // Adds the kid ability's component unless the character has it already.
  static void AddCharacterAbility(Frame& f, EntityRef character, int32_t ability, FP param1,
                                  FP param2, FP param3);
  // The same for the horror abilities.
  static void AddBossAbility(Frame& f, EntityRef character, int32_t ability, FP param1, FP param2,
                             FP param3);
};

}  // namespace ht
