// MyCharacterAnimationView: turns one character's simulation state and events into calls
// on its model's AnimationHandler. Each character has a kid and a horror model, each with
// its own view and handler; both views hear the same events and the handler ignores what
// does not apply to its kind.
//
// Every rendered frame of a match (app phase Tutorial or Game), from how the character's
// object moved since the last frame:
//   locomotion   the move in the character's own frame, divided by 6 units per second:
//                forward -> verticalValue, sideways -> horizontalValue
//   turning      the signed yaw change δ; rotationValue moves towards δ clamped to -1..1
//                with weight |δ| / 45 degrees, and is 0 below 0.45 degrees a frame
//   grounded     the simulation's character controller (a bot's navigation agent in the
//                predicted frame, otherwise the character in the verified frame), with a
//                grace time after leaving the ground of 0.08 s (kid) or 0.4 s (horror);
//                landing starts the step smoke, leaving the ground stops it
// and, once after the component's start, a game start or a resync, the handler takes its
// whole state from the verified frame (UpdateState).
//
// Simulation events of this character (matched by entity index; the transformation and the
// horror's kill hit by the whole reference) become handler actions: jump, crouch, attack
// state and attacks, hiding, recovery, shock, ability, transformation, kill, death, heal,
// aim, dying and helping. A horror's kill hit is remembered by the kid it hit; when that
// horror's kill animation ends (the hub's OnBossKill) the kid plays the matching death.
// The local player's jump sends one analytics event ("game_interactuable").
//
// What the HUD and the game-over panel are asked goes through CharacterAnimationHooks;
// unset hooks do nothing.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "client/online/view_callbacks.h"
#include "platform/engine/math.h"
#include "platform/simengine/entity.h"

namespace ht {

class AnimationHandler;
class EntityView;
class Frame;

// What the local player's jump reports to analytics ("game_interactuable", type "Jump").
struct JumpReport {
  std::string mapZone;  // the zone's name
  int32_t time = 0;     // whole seconds of the HUD's match time
  int32_t x = 0, y = 0, z = 0;  // the character's position, rounded
};

struct CharacterAnimationHooks {
  // The selected game mode is duos (a death there plays through the dying state).
  std::function<bool()> duosMatch;
  // The analytics parameter store and event of the local player's jump.
  std::function<void(const JumpReport&)> jumpAnalytics;
  // The HUD's emoji button: hidden while the local character transforms.
  std::function<void(bool shown)> showEmojiButton;
  // The HUD's match time value, seconds.
  std::function<float()> timeLeftGame;
  // A character died: the game-over panel, when it exists and is active, shows its left
  // and right buttons exactly when the local character has no living team member.
  std::function<void()> refreshGameOverButtons;
  // The local input's jump flag (which blocks camera dragging) is cleared: a jump state ended.
  std::function<void()> clearLocalJump;
  static CharacterAnimationHooks& Current();  // one set per engine
};

class MyCharacterAnimationView final : public ViewCallbacks {
 public:
  static constexpr float kKidCoyoteTime = 0.08f;
  static constexpr float kHorrorCoyoteTime = 0.4f;
  static constexpr float kFullSpeed = 6;        // units per second that make a locomotion value of 1
  static constexpr float kFullTurn = 45;        // degrees per frame that give the new direction full weight
  static constexpr float kTurnDeadZone = 0.01f; // of kFullTurn
  static constexpr float kJumpOffset = 0.9f;    // taken off the obstacle's height

  struct BossInfo {
    EntityRef entity;
    int id = 0;  // the horror's id
    void Clean() {
      entity = EntityRef::None();
      id = 0;
    }
  };

  AnimationHandler* anim = nullptr;  // the handler of the same model
  EntityView* entityView = nullptr;  // the character's binding, found by Initialize
  Vector3 _lastPosition;
  Quaternion _lastRotation;
  // The yaw of _lastRotation once a frame has worked it out: a rotation of the same bits
  // has the same yaw, so a character that did not turn needs no new one.
  float _lastYaw = 0;
  bool _lastYawKept = false;
  bool ready = false;
  bool waitUpdate = false;
  double _lastNoGroundedTime = 0;  // engine time the character left the ground; 0 while grounded
  bool lastGrounded = false;
  BossInfo lastBossKillerYou;

  void Initialize();
  float coyoteTime() const;
  bool isGrounded() const;
  bool groundedFlag() const { return _groundedFlag; }
  void groundedFlag(bool value);
  void ApplyAnimations(float verticalSpeed, float horizontalSpeed, float rotationDir, bool grounded);

  void Start() override { waitUpdate = true; }
  void OnEnable() override;
  void OnDisable() override;
  void OnGameStart(SimulationRunner&) override { waitUpdate = true; }
  void OnGameResync(SimulationRunner&) override { waitUpdate = true; }
  void OnUpdateView(SimulationRunner& game) override;

  // The hub's OnBossKill: `boss`'s kill animation reached its end.
  void OnBossKill(EntityRef boss);

  EntityRef Entity() const;  // the bound character; none before Initialize

 private:
  bool Mine(EntityRef e) const;  // same entity index
  void Subscribe();
  void JumpAnalytics(const Frame& predicted);

  bool _groundedFlag = true;
};

}  // namespace ht
