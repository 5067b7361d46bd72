// MyLocalInput: the local player's input source. Subscribed to the simulation runner's
// per-tick input poll, it answers each tick with one input record built from the control
// store (InputManager) and the camera rotation it accumulates itself, and fires the two
// interaction buttons (which travel as commands). Each rendered frame it turns the yaw
// toward the auto-aim point when the simulation asks for it, never against the player's
// drag; it keeps the yaw in step with the jumps and hideouts the simulation performs.
//
// A poll is left unanswered while no local character view exists and the match director
// is not in play, except once after SendLastInput (the end of a match).
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "client/online/simulation_runner.h"
#include "platform/engine/component.h"
#include "platform/simengine/entity.h"
#include "platform/simengine/fixed_point.h"

namespace ht {

class PlayerView;

class MyLocalInput final : public Component {
 public:
  static inline MyLocalInput* instance = nullptr;
  // The interaction and loot buttons' actions (the interaction buttons' layer); unset: nothing.
  static inline std::function<void()> interactAction, lootAction;
  // The pitch limit and the auto-aim speed when no catalogue is installed.
  static constexpr int kDefaultClampAngle = 60;

  bool isJumping = false;
  bool isMeleeAttacking = false;
  FPVector2 fullRotation;  // X yaw in (-180, 180], Y pitch within the clamp angle
  PlayerView* _localPlayerView = nullptr;
  bool sendLastInput = false;

  void Awake() override;
  void Start() override;
  void OnDestroy() override;

  // The answer to a poll: false leaves the tick unanswered, else `wire` holds the record.
  bool PollInput(std::vector<uint8_t>& wire);
  void SendLastInput() { sendLastInput = true; }
  void OnUpdate();
  void OnLocalPlayerInstantiated(PlayerView* view);
  // The four simulation-event reactions, for the local character.
  void JumpAction(EntityRef character, FP finalRotation);
  void InitJump(EntityRef character);
  void InitHide(EntityRef character, FP finalRotation);
  void ExitHide(EntityRef character);

  // A record's wire form read back (tests and tools): the bytes and each button's state,
  // buttons named by their bit in the wire order (alphabetical).
  enum RecordButton { kAim = 0, kCrouch, kHealFriend, kHorrorAbility, kHorrorSummon, kMelee, kRanged, kWeapon };
  struct Record {
    uint8_t angleX = 0, angleY = 0, direction = 0, weaponSlot = 0, buttons = 0;
    bool IsDown(RecordButton b) const { return (buttons >> b) & 1; }
  };
  static bool ReadRecord(const std::vector<uint8_t>& wire, Record& out);

  // The auto-aim step's yaw: toward the direction's heading by t, never against the
  // last drag (`drag`: 0 none, 1 left, 2 right); false when the yaw stays (a zero
  // direction has no heading, or the step would turn against the drag).
  static bool AutoAimYaw(FPVector3 direction, FP current, FP t, int drag, FP& yaw);

  // Folds any angle into (-180, 180], however many turns it holds.
  static FP FoldAngle(FP degrees);

 private:
  void Subscribe();
  void SubscribeEvents();
  void Unsubscribe();
  bool IsLocal(EntityRef character) const;
  SimulationRunner* subscribedRunner = nullptr;
  ListenerId pollId = 0, localViewId = 0;
  int generation = 0;
  bool started = false;
};

}  // namespace ht
