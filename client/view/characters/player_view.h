// PlayerView: the root of a character object, one per character entity (a player's or a
// bot's), made and bound by the match's entity-view binding (character_templates.h).
//
// Once its entity is in the verified frame after the simulation's EventInstanceCharacter,
// it announces the character as the local player's own (OnLocalPlayerInstantiated: audio,
// spawn zone, intro camera, the room's player data) or as another one
// (OnOtherPlayerInstantiated); a player's character is announced once, a bot's at every
// such event. Every rendered frame it moves the character's camera pivot from the
// predicted frame. It shows a bullet for each of its character's shots and posts the
// character's weapon and landing sounds, and shows the egg-weapon toast once.
//
// Subscriptions (nine simulation events, one hub event) exist while it is enabled.
#pragma once

#include <memory>

#include "client/foundation/character_view_signals.h"
#include "client/online/view_callbacks.h"
#include "platform/engine/math.h"
#include "platform/engine/signal.h"
#include "platform/simengine/entity.h"
#include "platform/simengine/fixed_point.h"

namespace ht {

class CharacterModelsManager;
class CharacterVFXManager;
class EntityView;
class EventCharacterAttackState;
class EventCharacterFinishFall;
class EventCharacterSelectWeapon;
class EventCharacterSetWeapon;
class EventCharacterTurnIntoBoss;
class EventInstanceCharacter;
class EventReInstanceCharacterAI;
class EventShotProjectile;
class Frame;
class FriendInfoGame;
class GameObject;
class SkinManager;
class Transform;
class WeaponManager;

class PlayerView final : public ViewCallbacks {
 public:
  static constexpr float kEntityWaitStep = 0.2f;   // seconds between presence checks
  static constexpr float kEntityWaitLimit = 20;    // seconds before giving the match up
  static constexpr int kOwnResourceProjectileSkin = 389;
  static constexpr int kEggWeaponId = 5;

  // Raised with the view once its character is announced (see the header comment).
  static inline Signal<PlayerView*>& OnLocalPlayerInstantiated = CharacterViewSignals::OnLocalPlayerInstantiated;
  static inline Signal<PlayerView*>& OnOtherPlayerInstantiated = CharacterViewSignals::OnOtherPlayerInstantiated;

  EntityView* entityView = nullptr;  // this object's binding; none found: the one above it
  Transform* CameraDirection = nullptr;  // the camera pivot the follow camera and aim read
  Transform* TargetDirection = nullptr;  // the aim target under the pivot
  CharacterModelsManager* characterModelsManager = nullptr;
  SkinManager* skinManager = nullptr;
  WeaponManager* weaponManager = nullptr;
  CharacterVFXManager* characterVFXManager = nullptr;
  FriendInfoGame* friendInfoGame = nullptr;
  FPVector2 currentRotation;       // the character's fullRotation: X yaw, Y pitch (degrees)
  PlayerRef playerRefInstantiate;  // the player last announced
  bool isCharacterInstantiate = false;
  bool showEggWeaponToast = false;

  // The bound character; none before binding.
  EntityRef Entity() const;
  // The HUD refreshed its display for the watched character: the selected slot's sound.
  void UpdateWeaponSound(const Frame& frame);

  void OnUpdateView(SimulationRunner& game) override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  void StartEntityWait();
  static Sequence CharacterInstantiate(std::weak_ptr<Object> self, PlayerView* view, std::shared_ptr<const Frame> frame,
                                       int localPlayer, bool multiplayer);
  void Announce(const Frame& frame, int localPlayer);
  void OnShotProjectile(const EventShotProjectile& e);
  void OnAttackState(const EventCharacterAttackState& e);
  void OnTurnIntoBoss(const EventCharacterTurnIntoBoss& e);
  void OnSelectWeapon(const EventCharacterSelectWeapon& e);
  void OnSetWeapon(const EventCharacterSetWeapon& e);
  void OnFinishFall(const EventCharacterFinishFall& e);
  void OnBeginCameraMap();
  void ShowEggWeaponToast();
  bool IsWatched() const;
  SimulationRunner* Game() const;

  // The camera pivot's turn for the pitch it was last made from (its raw fixed-point
  // value): the pitch changes only when the character looks up or down, and the turn
  // is a function of it alone.
  bool pitchTurnMade = false;
  int64_t pitchTurnRaw = 0;
  Quaternion pitchTurn;
};

}  // namespace ht
