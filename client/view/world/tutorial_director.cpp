/*
 * Drives the scripted tutorial match as a state machine: simulation events, the frame update and a
 * change of the nearest interactable are each checked against the current phase, and the right one
 * calls EnterPhase. EnterPhase first applies that phase's row of screen changes, then its own work
 * in the switch. The director reads the verified frame, and changes the match through Steer edits
 * and commands to the runner. Awake loads the guide, OnEnable hooks up the callbacks, and the map
 * is checked once, in the first Update that has both a verified frame and the local character.
 * Route, arrow and waypoint indexes move forward, so phases are meant to be entered once and in
 * order.
 */
#include "client/view/world/tutorial_director.h"

#include <cmath>
#include <map>

#include <cairo.h>

#include <fmt/format.h>

#include "client/online/simulation_runner.h"
#include "client/view/characters/player_view.h"
#include "client/view/world/camera_follow.h"
#include "client/view/world/input_manager.h"
#include "client/view/world/my_local_input.h"
#include "client/view/world/world_drawing.h"
#include "platform/engine/clock.h"
#include "platform/engine/log.h"
#include "platform/engine/transform.h"
#include "platform/simengine/engine_components.h"
#include "platform/simengine/frame.h"
#include "platform/simengine/physics_queries.h"
#include "simulation/model/bot_components.h"
#include "simulation/model/character_fields.h"
#include "simulation/model/commands.h"
#include "simulation/model/events.h"
#include "simulation/model/game_info_data.h"
#include "simulation/model/game_extra_data.h"
#include "simulation/model/heal_items.h"
#include "simulation/model/interactables.h"
#include "simulation/model/signals.h"
#include "simulation/model/singletons.h"
#include "simulation/model/tutorial_components.h"
#include "simulation/model/weapons.h"

namespace ht {

namespace {
using P = TutorialGameDirector::Phase;
// 655 raw is about 0.01 s: written into a countdown it runs out at the next tick.
constexpr FP kNextTick = FP::FromRaw(655);
// The solid layers the guide's line tests look for walls on (FloorPlan 8, Prop 2, Door 4,
// Furniture 5, ControllableWall 7); a character's collider moves to layer 9 once it hid
// or turned, so that layer would have the watched character's own body wall its guide in.
constexpr int32_t kSolids = (1 << 8) | (1 << 2) | (1 << 4) | (1 << 5) | (1 << 7);

// Positions are fixed point with 16 fraction bits, so 65536 raw is 1.0 and 98304 raw becomes 1.5.
Vector3 ToVector(FPVector3 v) { return {float(v.X.raw) / 65536.0f, float(v.Y.raw) / 65536.0f, float(v.Z.raw) / 65536.0f}; }
FPVector3 ToFP(Vector3 v) {
  // The cast cuts toward zero instead of rounding: 0.01 is 655.36 and becomes 655 raw, and -0.01
  // becomes -655. The error stays under 1/65536 of a unit, which does not matter for the line
  // tests this feeds.
  return {FP::FromRaw(int64_t(v.x * 65536.0f)), FP::FromRaw(int64_t(v.y * 65536.0f)),
          FP::FromRaw(int64_t(v.z * 65536.0f))};
}
// Degrees between two rotations: the turn from one to the other, whatever Euler angles
// name them (a turn across 0/360 is the few degrees it is).
float TurnDegrees(Quaternion a, Quaternion b) {
  // A quaternion and its negative name the same rotation, so the sign of the dot product is
  // dropped. Without that, two equal views with opposite signs would give -1 and read as a turn of
  // 360 degrees instead of 0.
  const float dot = std::fabs(a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w);
  // The dot product is the cosine of half the turn, hence the factor 2: 0.7071 gives 45 degrees,
  // doubled to 90. Rounding can lift it slightly over 1, where acos returns NaN; added to the
  // running camera total, that would keep the Camera phase from ever passing its threshold.
  return 2.0f * std::acos(std::min(1.0f, dot)) * 180.0f / float(M_PI);
}
// The on-screen objects of the script's HUD names: the match controls by name, the HUD's
// and the combat panel's widgets as "Panel/path".
const std::vector<std::string>& Controls(const std::string& hudName) {
  // One script name can drive several objects, and one object can stand under several names:
  // ButtonShoot belongs to both weapons and rangedButton, so hiding either name writes the same
  // entry. A name with a slash is a HUD widget, and OnDestroy uses that slash to decide what it
  // must release.
  static const std::map<std::string, std::vector<std::string>> names = {
      {"healthBar", {"PanelHud/Hud/TopLeft/Health", "PanelHud/Hud/TopLeft/Costume"}},
      {"weapons", {"ButtonSlot0", "ButtonSlot1", "ButtonSlot2", "ButtonSlot3", "ButtonShoot"}},
      {"infoIcons", {"PanelHud/Hud/TopLeft/Kills", "PanelHud/Hud/TopLeft/Players"}},
      {"horrorButton", {"ButtonHorrorSummon"}},
      {"emojisButton", {"PanelCombatFeedback/ButtonEmotes"}},
      {"interactButton", {"ButtonInteract", "ButtonLoot"}},
      {"aimButton", {"ButtonAim"}},
      {"rangedButton", {"ButtonShoot"}},
      {"meleeButton", {"ButtonMelee"}},
      {"crouchButton", {"ButtonCrouch"}},
      {"horrorAttackButton", {"ButtonHorrorAttack"}},
      {"leftControllers", {"Stick"}},
      {"padCamera", {"CameraPad"}},
      {"oxygenBar", {"PanelHud/Hud/OxygenBar"}},
      // Where a dragged weapon slot is dropped: nothing is dragged in the tutorial.
      {"weaponDropArea", {"PanelHud/Hud/WeaponDropArea"}},
  };
  // The empty list is static because the function returns a reference. An unknown script name
  // therefore makes Show and Touchable do nothing, without a message, so a misspelt name shows up
  // as a control that does not react.
  static const std::vector<std::string> none;
  const auto it = names.find(hudName);
  return it != names.end() ? it->second : none;
}
// What entering a phase changes on screen, one row per phase: the lesson's info panel,
// the HUD controls and pointer arrows shown or hidden, the target arrow, the guide line
// and the wall it opens or closes. What a phase does beyond that (steering the bots, the
// slot arrows, its counters) is in EnterPhase's switch.
struct PhaseScreen {
  // Keep must stay first: it is zero and the default of the flags below, so a field a row leaves
  // out changes nothing. A plain bool could not tell "hide it" from "leave it as it is".
  enum Flag : int8_t { Keep, Off, On };
  int8_t hideInfo = -1, showInfo = -1;
  std::vector<std::pair<const char*, bool>> controls, arrows;
  bool arrowToNext = false, nextWaypoint = false;
  Flag targetArrow = Keep, mesh = Keep, simple = Keep, complex = Keep;
  // An index into blockWallList, with -1 for no wall. A row that names a wall but leaves wallOpen
  // out closes it, as ExitHide does with wall 1 and CancelSummon with wall 2, each opened by an
  // earlier phase.
  int8_t wall = -1;
  bool wallOpen = false;
};

const PhaseScreen& ScreenOf(P phase) {
  using F = PhaseScreen;
  // Rows hold changes, not whole screens, so what a phase shows depends on the rows before it.
  // Some panels are also handled outside the table: panel 2, shown by Jump, is hidden when the
  // jump starts, and panel 3, which Loot hides, is shown when a chest becomes the current
  // interactable during Chest. When moving a row, follow each panel and arrow through its
  // neighbours.
  static const std::map<P, PhaseScreen> rows = {
      {P::Camera, {.showInfo = 0, .controls = {{"padCamera", true}}, .targetArrow = F::Off}},
      {P::Movement, {.hideInfo = 0, .showInfo = 1, .controls = {{"leftControllers", true}},
                     .arrows = {{"movementArrow", true}}, .arrowToNext = true, .targetArrow = F::On}},
      // The action button the arrow points at: this client's controls do not bring it up
      // by themselves when something is within reach.
      {P::Jump, {.hideInfo = 1, .showInfo = 2, .controls = {{"interactButton", true}},
                 .arrows = {{"movementArrow", false}, {"interactActionArrow", true}}}},
      {P::Chest, {.controls = {{"leftControllers", true}, {"padCamera", true}, {"interactButton", true}, {"weapons", true}},
                  .arrows = {{"interactActionArrow", false}, {"interactLootArrow", true}},
                  .simple = F::On, .complex = F::Off}},
      {P::Loot, {.hideInfo = 3, .showInfo = 4, .arrowToNext = true, .mesh = F::Off, .simple = F::Off, .complex = F::Off}},
      {P::Crouch, {.hideInfo = 4, .showInfo = 5, .controls = {{"crouchButton", true}},
                   .arrows = {{"crouchArrow", true}, {"interactLootArrow", false}}, .nextWaypoint = true,
                   .targetArrow = F::Off, .mesh = F::On, .simple = F::Off, .complex = F::On, .wall = 0, .wallOpen = true}},
      {P::Heal, {.hideInfo = 5, .showInfo = 6,
                 .controls = {{"healthBar", true}, {"leftControllers", false}, {"padCamera", false}},
                 .arrows = {{"crouchArrow", false}}}},
      {P::Shot, {.hideInfo = 6, .showInfo = 7, .controls = {{"leftControllers", false}}, .arrowToNext = true,
                 .targetArrow = F::On}},
      {P::DefeatLoot, {.hideInfo = 7, .showInfo = 8, .controls = {{"weapons", true}}, .arrows = {{"actionArrow", false}},
                       .mesh = F::On, .simple = F::On, .complex = F::Off}},
      {P::DefendEnemy, {.hideInfo = 8, .showInfo = 9, .arrowToNext = true, .mesh = F::Off, .simple = F::Off,
                        .complex = F::Off}},
      {P::AppearVesperine, {.hideInfo = 9, .showInfo = 10, .arrowToNext = true, .nextWaypoint = true, .mesh = F::On,
                            .simple = F::Off, .complex = F::On, .wall = 1, .wallOpen = true}},
      {P::Hide, {.hideInfo = 10, .showInfo = 11, .arrows = {{"interactActionArrow", true}}}},
      {P::HoldHide, {.hideInfo = 11, .showInfo = 12, .controls = {{"interactButton", false}},
                     .arrows = {{"interactActionArrow", false}}, .targetArrow = F::Off, .mesh = F::Off,
                     .simple = F::Off, .complex = F::Off}},
      {P::ExitHide, {.hideInfo = 12, .showInfo = 13, .controls = {{"interactButton", true}},
                     .arrows = {{"interactActionArrow", true}}, .arrowToNext = true, .targetArrow = F::On, .wall = 1}},
      {P::LootLast, {.hideInfo = 13, .showInfo = 14, .controls = {{"oxygenBar", false}}, .nextWaypoint = true,
                     .mesh = F::On, .simple = F::On, .complex = F::Off}},
      {P::SummonHorror, {.hideInfo = 14, .showInfo = 15, .controls = {{"horrorButton", true}},
                         .arrows = {{"horrorCancelArrow", true}}, .targetArrow = F::Off, .mesh = F::Off,
                         .simple = F::Off, .complex = F::Off}},
      {P::FindKid, {.hideInfo = 15, .showInfo = 16, .controls = {{"horrorAttackButton", false}},
                    .arrows = {{"horrorCancelArrow", false}}, .arrowToNext = true, .targetArrow = F::On, .wall = 2,
                    .wallOpen = true}},
      {P::KillKid, {.hideInfo = 16, .showInfo = 17, .controls = {{"horrorAttackButton", true}},
                    .arrows = {{"horrorAttackArrow", true}}}},
      {P::CancelSummon, {.hideInfo = 17, .showInfo = 18,
                         .arrows = {{"horrorAttackArrow", false}, {"horrorCancelArrow", true}}, .targetArrow = F::Off,
                         .mesh = F::Off, .simple = F::Off, .complex = F::Off, .wall = 2}},
      {P::GoPortal, {.hideInfo = 18, .showInfo = 19,
                     .arrows = {{"horrorCancelArrow", false}, {"interactActionArrow", true}}, .arrowToNext = true,
                     .nextWaypoint = true, .targetArrow = F::On, .mesh = F::On, .simple = F::Off, .complex = F::On}},
  };
  // A phase without a row, such as MapPath, gets this default: no panel, no control, no wall, and
  // each flag on Keep.
  static const PhaseScreen none;
  const auto it = rows.find(phase);
  return it != rows.end() ? it->second : none;
}
}  // namespace

// ---- life cycle ------------------------------------------------------------------------------

void TutorialGameDirector::Awake() {
  GameDirector::Awake();
  if (GameDirector::instance != this) return;  // a duplicate went
  // Set after the duplicate test, because the other callbacks compare it with this before they
  // act. A second director thus leaves the first one's hooks, subscriptions and phase alone.
  instanceTutorial = this;
  // A failed load is only noted here. The text in refusal makes CheckMap return false later, and
  // Update then leaves the tutorial through SkipTutorial. The inner test supplies a reason when no
  // file was named, or when Load failed without giving one.
  if (guideFile.empty() || !guide.Load(guideFile, refusal)) {
    if (refusal.empty()) refusal = "no guide file";
  }
  // The lessons start from a bare screen and the phase rows bring controls back as they are
  // taught. The melee and shoot buttons show how names overlap: ButtonShoot goes dark with both
  // weapons and rangedButton here, and returns when Chest shows weapons.
  for (const char* c : {"healthBar", "weapons", "infoIcons", "horrorButton", "emojisButton", "interactButton",
                        "aimButton", "rangedButton", "meleeButton", "crouchButton", "horrorAttackButton",
                        "leftControllers", "padCamera"})
    Show(c, false);
  // Dragging stays off for the whole tutorial (the slots' buttons only select), so the
  // area a dragged slot is dropped on means nothing there.
  Show("weaponDropArea", false);
  _listEnemies.clear();
  _currentIdPosition = _arrowIndex = _waypointIndex = 0;
  if (TutorialOverlay::instance != nullptr) TutorialOverlay::instance->Init();
  // Assigned directly rather than through EnterPhase, so the starting phase reports no step and is
  // not added to phasesEntered.
  phase = Phase::MapPath;
  // Waypoint pair 0 is aimed at just when the guide loaded; after a failed load the arrays may be
  // empty and index 0 would be out of range.
  if (refusal.empty()) guidePath.Aim(guide.targetWaypoints[0], guide.complexTargetWaypoints[0]);
  guidePath.simpleShown = false;
  guidePath.complexShown = true;
}

void TutorialGameDirector::OnEnable() {
  GameDirector::OnEnable();
  if (instanceTutorial != this) return;
  otherViewListener_ =
      CharacterViewSignals::OnOtherPlayerInstantiated.Add([this](PlayerView* view) { OtherPlayerInstantiated(view); });
  // The action and loot buttons use the nearest interactable of their kind (until the
  // HUD has its own).
  if (!MyLocalInput::interactAction && !MyLocalInput::lootAction) {
    // The callback captures no director. It looks instanceTutorial up at the moment of the press,
    // and does nothing if the director, runner, verified frame or target is absent. The target is
    // also chosen afresh at the press rather than taken from currentInteractable, because action
    // and loot each need the nearest of their own kind.
    const auto use = [](bool loot) {
      TutorialGameDirector* d = instanceTutorial;
      SimulationRunner* r = d != nullptr ? d->Runner() : nullptr;
      const Frame* f = d != nullptr ? d->Verified() : nullptr;
      const EntityRef target = f != nullptr ? d->NearestUsable(*f, loot ? Usable::Loot : Usable::Action) : EntityRef{};
      if (r == nullptr || !target) return;
      InteractCommand c;
      c.Interactable = target;
      c.isLoot = loot;
      r->SendCommand(CommandSetup::Factory().Encode(c));
    };
    MyLocalInput::interactAction = [use] { use(false); };
    MyLocalInput::lootAction = [use] { use(true); };
  }
  // The overlay callback holds this, so OnDisable has to remove it by the stored id before the
  // director goes away.
  overlayListener_ = WorldDrawing::AddOverlay([this](WorldSketch& s, const Frame& f) { DrawGuide(s, f); });
  // The runner may not be running yet, in which case this does nothing; Update calls it again each
  // frame until it succeeds.
  SubscribeTutorial();
}

void TutorialGameDirector::OnDisable() {
  if (instanceTutorial == this) {
    WorldDrawing::RemoveOverlay(overlayListener_);
    overlayListener_ = 0;
    CharacterViewSignals::OnOtherPlayerInstantiated.Remove(otherViewListener_);
    otherViewListener_ = 0;
    // The ids are meaningful just to the runner that issued them, so they are given back only if
    // the current runner is still that one. Clearing tutorialSubscribedTo_ below makes the next
    // OnEnable subscribe afresh instead of taking the early return.
    if (SimulationRunner* r = Runner(); r != nullptr && r == tutorialSubscribedTo_ && r->Events() != nullptr)
      for (int id : tutorialSubscriptions_) r->Events()->Unsubscribe(id);
    tutorialSubscriptions_.clear();
    tutorialSubscribedTo_ = nullptr;
  }
  GameDirector::OnDisable();
}

void TutorialGameDirector::OnDestroy() {
  // The HUD's panels outlive the tutorial (its map scene's controls go with it): what the
  // lessons held back there is let go for the matches after it.
  if (showControl)
    for (const auto& [name, word] : lessonControls_)
      if (name.find('/') != std::string::npos) showControl(name, true, true);
  lessonControls_.clear();
  // The button hooks are cleared by the active director alone. A duplicate being destroyed skips
  // this, otherwise it would cut the buttons of the director still in charge.
  if (instanceTutorial == this) {
    instanceTutorial = nullptr;
    MyLocalInput::interactAction = nullptr;
    MyLocalInput::lootAction = nullptr;
  }
  GameDirector::OnDestroy();
}

const Frame* TutorialGameDirector::Verified() const {
  SimulationRunner* r = Runner();
  return r != nullptr ? r->VerifiedFrame() : nullptr;
}

void TutorialGameDirector::SubscribeTutorial() {
  SimulationRunner* r = Runner();
  if (r == nullptr || !r->IsRunning() || r->Events() == nullptr) return;
  // Called every frame, so this is the usual way out. The generation is compared as well as the
  // pointer, because the same runner object can carry a new session, and the handlers then have to
  // be registered again.
  if (r == tutorialSubscribedTo_ && r->Generation() == tutorialGeneration_) return;
  tutorialSubscriptions_.clear();
  tutorialSubscribedTo_ = r;
  tutorialGeneration_ = r->Generation();
  for (int id : {EventCharacterInitJump::kId, EventCharacterEndJump::kId, EventCharacterAttackState::kId,
                 EventCharacterOpenChestAction::kId, EventCharacterPickItem::kId, EventTutorialTriggerEnter::kId,
                 EventCharacterSelectWeapon::kId, EventCharacterCrouchState::kId, EventCharacterDoHeal::kId,
                 EventPlayerDefeated::kId, EventCharacterDoDamage::kId, EventCharacterHideInClosetAction::kId,
                 EventCharacterHideOutClosetAction::kId, EventCharacterTurnIntoBoss::kId, EventEndGame::kId,
                 EventOnIATargetReached::kId})
    tutorialSubscriptions_.push_back(r->Events()->Subscribe(id, [this, r](const EventBase& e) {
      // HandleEvent reads components from the frame, so an event that arrives while there is no
      // verified frame is dropped.
      if (const Frame* f = r->VerifiedFrame()) HandleEvent(*f, e);
    }));
}

void TutorialGameDirector::Update() {
  GameDirector::Update();
  if (instanceTutorial != this) return;
  SubscribeTutorial();
  const Frame* f = Verified();
  // The check waits for the local character because CheckMap counts every other character as a
  // bot. The flag is set before the check, so a refused map is reported and left once and not
  // again on each frame.
  if (f != nullptr && localCharacter && !checked_) {
    checked_ = true;
    if (!CheckMap(*f)) {
      EngineLog::Error("the tutorial map is refused: " + refusal);
      SkipTutorial();
      return;
    }
  }
  // The current interactable: the nearest the character may use now.
  if (f != nullptr && localCharacter) {
    const EntityRef now = NearestUsable(*f, Usable::Any);
    if (now != currentInteractable) {
      // Stored before the call because OnChangeCurrentInteractable can enter a phase, and
      // EnterPhase reads this field at its end. When the character walks away the field becomes
      // empty, so coming back to the same object counts as a change again.
      currentInteractable = now;
      OnChangeCurrentInteractable(*f, now);
    }
  }
  // The HUD's widgets come and go with its panel (made after this director, made anew
  // on a rejoin): what the lessons show or hide is held on them every frame.
  HoldControls();
  // The pointer stays null until both the camera and the local view exist. DoUpdate then leaves
  // the Camera lesson waiting instead of counting a made-up rotation as a turn.
  Quaternion rotation;
  const Quaternion* seen = nullptr;
  if (CameraFollow::instance != nullptr && localPlayerView != nullptr) {
    rotation = CameraFollow::instance->transform().rotation();
    seen = &rotation;
  }
  DoUpdate(float(Time::DeltaTime()), seen);
}

void TutorialGameDirector::OnLocalPlayerInstantiated(PlayerView* view) {
  GameDirector::OnLocalPlayerInstantiated(view);
  if (instanceTutorial != this) return;
  localCharacter = EntityOf(view);
  // Takes the present camera rotation as the starting point, so that the first measured difference
  // is not the whole angle from an unset rotation.
  if (CameraFollow::instance != nullptr) _lastPlayerRotation = CameraFollow::instance->transform().rotation();
  Show("meleeButton", false);
  // The route positions, by their ids.
  _listPositions.clear();
  if (const Frame* f = Verified())
    for (EntityRef e : f->Filter<TutorialPosition>()) {
      // Inserting at index id works while the positions come in rising order: 0, 1, 2 fill the
      // list, then an id of 4 finds size 3 and is skipped. A repeated id would push the earlier
      // entity one place along. CheckMap demands that ids 0 to 5 stand at their own index, so such
      // a map is refused.
      const int32_t id = f->Get<TutorialPosition>(e)->idPosition;
      if (id < 0 || size_t(id) > _listPositions.size()) continue;  // CheckMap names the gap
      _listPositions.insert(_listPositions.begin() + id, e);
    }
}

void TutorialGameDirector::OtherPlayerInstantiated(PlayerView* view) {
  if (instanceTutorial == this) RegisterBot(EntityOf(view));
}

EntityRef TutorialGameDirector::NearestUsable(const Frame& f, Usable kind) const {
  const CharacterFields* c = f.Get<CharacterFields>(localCharacter);
  if (c == nullptr) return {};
  EntityRef best;
  FP bestDistance = FP::FromRaw(INT64_MAX);
  // ResolveDictionary needs a non-const frame, hence the cast; the dictionary is only read here.
  const FrameDictionary<EntityRef, QBoolean> dict = const_cast<Frame&>(f).ResolveDictionary(c->currentInteractables());
  for (int32_t i = 0; i < dict.Count(); ++i) {
    const EntityRef e = dict.KeyAt(i);
    const InteractableFields* fields = f.Get<InteractableFields>(e);
    // Listed, usable, and not an opened chest (its button is gone).
    if (!dict.ValueAt(i) || fields == nullptr || !fields->CanInteract || (fields->IsUsed && !fields->IsReusable)) continue;
    // These component types make an interactable loot; whatever has none of them, such as an
    // obstacle or a hideout, counts as action. A new lootable type has to be added here, or the
    // loot button will pass it by and the action button will take it.
    const bool loot = f.Has<InteractableChest>(e) || f.Has<WeaponFields>(e) || f.Has<HealFields>(e) || f.Has<AppleHealFields>(e) ||
                      f.Has<AmmunitionFields>(e) || f.Has<InteractablePoc>(e);
    if ((kind == Usable::Loot && !loot) || (kind == Usable::Action && loot)) continue;
    const Transform3D* a = f.Get<Transform3D>(localCharacter);
    const Transform3D* b = f.Get<Transform3D>(e);
    // Squared distances are enough for comparing and avoid a square root: 3 units and 4 units give
    // 9 and 16. An entity without a Transform3D counts as distance zero and so wins over those
    // farther off. On a tie the one listed first stays.
    const FP d = a != nullptr && b != nullptr ? FPVector3::SqrDistance(a->position, b->position) : FP{};
    if (!best || d < bestDistance) {
      best = e;
      bestDistance = d;
    }
  }
  return best;
}

bool TutorialGameDirector::CheckMap(const Frame& f) {
  if (!refusal.empty()) return false;
  // The walls are collected in the frame's order, and that order gives them the numbers the phase
  // rows use (0, 1 and 2). The fades are made to match, one per wall at the same index.
  blockWallList.clear();
  for (EntityRef e : f.Filter<ControllableWall>()) blockWallList.push_back(e);
  blurMeshWallList.assign(blockWallList.size(), TutorialWallFade{});
  std::vector<int32_t> ids;
  for (EntityRef e : f.Filter<TutorialPosition>()) ids.push_back(f.Get<TutorialPosition>(e)->idPosition);
  int32_t bots = 0;
  for (EntityRef e : f.Filter<CharacterFields>())
    if (e != localCharacter) ++bots;
  if (blockWallList.size() < 3)
    refusal = fmt::format("the map has {} controllable walls, the script opens 3", blockWallList.size());
  // The script's route uses positions 0 to 5, so six are needed. The size is tested before the
  // index to keep the read in range, and the loop ends at the first gap, so the message names the
  // lowest id that is wrong.
  for (int32_t id = 0; id <= 5 && refusal.empty(); ++id)
    if (ids.size() <= size_t(id) || ids[size_t(id)] != id)
      refusal = fmt::format("route position {} is missing or out of order", id);
  if (refusal.empty() && bots < 2) refusal = fmt::format("the map has {} bots, the script steers 2", bots);
  return refusal.empty();
}

void TutorialGameDirector::SkipTutorial() {
  // Skipping reports the number of the GoPortal phase, the same value that entering that phase
  // gives. The offset 11 is also used in EnterPhase, so the two must change together.
  if (ftueStep) ftueStep(static_cast<int32_t>(Phase::GoPortal) + 11);
  if (SimulationRunner* r = Runner()) r->Shutdown();
  if (leaveTutorial) leaveTutorial();
}

// ---- the guide as a person sees it ----------------------------------------------------------------

void TutorialGameDirector::DrawGuide(WorldSketch& s, const Frame& f) const {
  cairo_t* cr = s.cr;
  // The walls: drawn solid while closed, faint as they fade out.
  for (size_t i = 0; i < blockWallList.size(); ++i) {
    const ControllableWall* wall = f.Get<ControllableWall>(blockWallList[i]);
    // A wall without a fade entry is drawn at full strength. The opacity below runs from 0.15 +
    // 0.6 = 0.75 at fade 1 down to 0.15 at fade 0, so an opened wall stays faintly visible.
    const float fade = i < blurMeshWallList.size() ? blurMeshWallList[i].fade : 1.0f;
    const Vector3 at = WorldSketch::PositionOf(f, blockWallList[i]);
    const bool closed = wall != nullptr && bool(wall->active);
    s.Shape(f, blockWallList[i], 0.5f, {0.55f, 0.3f, 0.9f, 0.15f + 0.6f * fade}, {0.8f, 0.6f, 1, 1}, 2);
    s.Label(at, fmt::format("WALL {} {}", i, closed ? "closed" : "open"), {0.85f, 0.7f, 1, 1}, 13, -18);
  }
  // Footprints.
  for (const Vector3& p : guidePath.footprints) s.Circle(p, 0.12f, {0.9f, 0.9f, 1, 0.5f}, {0, 0, 0, 0}, 0);
  // The guide line on the ground, thick and yellow.
  const std::vector<Vector3> line = guidePath.Sample();
  if (line.size() >= 2) {
    // Saved and restored around the line, because the dash pattern and line width would otherwise
    // carry over into whatever is drawn next with the same context.
    cairo_save(cr);
    cairo_set_source_rgba(cr, 1.0, 0.84, 0.2, 0.9);
    cairo_set_line_width(cr, 6);
    const double dash[] = {14, 8};
    cairo_set_dash(cr, dash, 2, 0);
    for (size_t i = 0; i < line.size(); ++i) {
      const Vector2 p = s.ToScreen(line[i]);
      i == 0 ? cairo_move_to(cr, p.x, p.y) : cairo_line_to(cr, p.x, p.y);
    }
    cairo_stroke(cr);
    cairo_restore(cr);
  }
  // The floating target arrow over the next goal.
  if (guidePath.targetArrowShown) {
    const Vector2 p = s.ToScreen(guidePath.targetArrow);
    cairo_save(cr);
    cairo_set_source_rgba(cr, 1.0, 0.55, 0.1, 0.95);
    // Screen y grows downward, so the point lies on the target and the base 30 pixels above it, 32
    // wide: an arrow pointing down. The label is put at -44 to clear that base.
    cairo_move_to(cr, p.x, p.y);
    cairo_line_to(cr, p.x - 16, p.y - 30);
    cairo_line_to(cr, p.x + 16, p.y - 30);
    cairo_close_path(cr);
    cairo_fill(cr);
    cairo_restore(cr);
    s.Label(guidePath.targetArrow, "GO HERE", {1, 0.7f, 0.2f, 1}, 15, -44);
  }
}

// ---- what the script touches ----------------------------------------------------------------

void TutorialGameDirector::Show(const std::string& control, bool shown) {
  // The last word on each on-screen object counts (two script names share the melee
  // button); it is held until changed (see HoldControls).
  for (const std::string& name : Controls(control)) lessonControls_[name].shown = shown;
  // Applied at once as well as every frame, so a change made in an event handler does not wait for
  // the next Update.
  HoldControls();
}

// Kept apart from the shown flag: a control can stay visible yet refuse touches, as horrorButton
// does from FindKid until CancelSummon.
void TutorialGameDirector::Touchable(const std::string& control, bool touchable) {
  for (const std::string& name : Controls(control)) lessonControls_[name].touchable = touchable;
  HoldControls();
}

void TutorialGameDirector::HoldControls() const {
  // Without a showControl callback the words are still kept in lessonControls_, and they take
  // effect on the first call after one is set.
  if (!showControl) return;
  for (const auto& [name, word] : lessonControls_) showControl(name, word.shown, word.touchable);
}

void TutorialGameDirector::Arrow(const std::string& arrow, bool shown) {
  // Unlike the controls, arrows are not held: a call made while there is no overlay is lost and is
  // not repeated later.
  if (TutorialOverlay::instance != nullptr) TutorialOverlay::instance->ShowArrow(arrow, shown);
}

void TutorialGameDirector::Info(int32_t hide, int32_t show) {
  if (TutorialOverlay::instance == nullptr) return;
  if (hide >= 0) TutorialOverlay::instance->HideInfo(hide);
  if (show >= 0) TutorialOverlay::instance->ShowInfo(show);
}

void TutorialGameDirector::ArrowToNext() {
  // Moves the target without showing it; visibility is the separate targetArrowShown flag. Eight
  // rows step the index, from Movement (1) to GoPortal (8). Past the end of the list the index
  // still grows while the arrow stays on its last target.
  ++_arrowIndex;
  if (size_t(_arrowIndex) < guide.arrowTargets.size()) guidePath.targetArrow = guide.arrowTargets[size_t(_arrowIndex)];
}

void TutorialGameDirector::GuideToNextWaypoint() {
  // Followed through the script: Crouch aims at pair 1, AppearVesperine at 2, LootLast at 3,
  // FindKid only raises the index to 4, and GoPortal aims at 5. Both lists must have the index,
  // otherwise the previous line stays.
  ++_waypointIndex;
  const size_t i = size_t(_waypointIndex);
  if (i < guide.targetWaypoints.size() && i < guide.complexTargetWaypoints.size())
    guidePath.Aim(guide.targetWaypoints[i], guide.complexTargetWaypoints[i]);
}

void TutorialGameDirector::ShowPaths(bool mesh, bool simple, bool complex) {
  guidePath.meshShown = mesh;
  guidePath.simpleShown = simple;
  guidePath.complexShown = complex;
}

// The simulation and the picture are changed apart: the command sets the wall's active state,
// which is the opposite of open, while the fade starts here at once and is moved on by DoUpdate.
// An index beyond the walls found by CheckMap is ignored.
void TutorialGameDirector::OpenWall(size_t i, bool open) {
  if (i >= blockWallList.size()) return;
  if (SimulationRunner* r = Runner()) {
    ControllableWallCommand c;
    c.wall = blockWallList[i];
    c.active = !open;
    r->SendCommand(CommandSetup::Factory().Encode(c));
  }
  if (i < blurMeshWallList.size()) open ? blurMeshWallList[i].FadeOut() : blurMeshWallList[i].FadeIn();
}

// Returns false without a runner, and the edit is then not run. The edits passed in capture entity
// references and values, and look their components up in the frame they are given, testing each
// for null because an entity may lack it.
bool TutorialGameDirector::Steer(const char* what, Session::Steering edit) {
  SimulationRunner* r = Runner();
  if (r == nullptr) return false;
  return r->Steer(what, std::move(edit));
}

void TutorialGameDirector::SetBot1Target() {
  const EntityRef bot = Bot(1);
  if (!bot || size_t(_currentIdPosition) >= _listPositions.size()) return;
  const EntityRef goal = _listPositions[size_t(_currentIdPosition)];
  Steer("bot 1 target", [bot, goal](Frame& f) {
    IABehaviour* b = f.Get<IABehaviour>(bot);
    if (b == nullptr) return;
    b->currentTarget = goal;
    b->hasTarget = true;
    // Sent after both fields are set, so that whoever answers the signal finds the new target
    // already in place.
    f.Signal(&ISignalOnTutorialSetTarget::OnTutorialSetTarget, bot);
  });
}

void TutorialGameDirector::RegisterBot(EntityRef character) {
  // The order in which views arrive decides the roles: the first becomes bot 0, the second bot 1,
  // and a third is taken but gets no special values. Further characters are ignored.
  if (!character || character == localCharacter || _listEnemies.size() >= 3) return;
  for (EntityRef e : _listEnemies)
    if (e == character) return;  // a view made again for the same bot
  const size_t index = _listEnemies.size();
  _listEnemies.push_back(character);
  Steer("tutorial bot set-up", [character, index](Frame& f) {
    CharacterFields* c = f.Get<CharacterFields>(character);
    if (c == nullptr) return;
    if (index == 0) {
      c->maxHealthPoints = c->currentHealthPoints = FP(60);
      c->pieceOfCostumeCount = 3;
    } else if (index == 1) {
      // 655 raw is about 0.01 as a factor (655 / 65536). Bot 1 also starts at 100 health, which
      // matters to DefendEnemy: that lesson ends once its health falls below 60.
      c->damageFactorRanged = FP::FromRaw(655);
      c->maxHealthPoints = c->currentHealthPoints = FP(100);
      c->pieceOfCostumeCount = 5;
    }
    // Bots start without automatic fire and the script turns it on when a lesson needs it: bot 0
    // from trigger 6 until Heal, bot 1 from DefendEnemy until AppearVesperine.
    c->autoFire = false;
    c->autoAim = false;
  });
}

void TutorialGameDirector::SlotArrows(int32_t itemType, bool aboveMelee) {
  const Frame* f = Verified();
  const CharacterFields* c = f != nullptr ? f->Get<CharacterFields>(localCharacter) : nullptr;
  if (c == nullptr) return;
  for (const Inventory& entry : f->ReadList(c->inventorySlotsPtr)) {
    // With aboveMelee set, slot 0 is passed over, so the Shot lesson does not point at it. Every
    // other matching slot gets an arrow, and each is put out when that slot is selected.
    if (!entry.InUse || static_cast<int32_t>(entry.itemType) != itemType || (aboveMelee && entry.slot < 1)) continue;
    Arrow("slotArrow" + std::to_string(entry.slot), true);
  }
}

// ---- the frame update and the current interactable --------------------------------------------

void TutorialGameDirector::DoUpdate(float deltaSeconds, const Quaternion* viewRotation) {
  if (const Frame* f = Verified(); f != nullptr && localCharacter) {
    if (const Transform3D* t = f->Get<Transform3D>(localCharacter)) {
      const Vector3 at = ToVector(t->position);
      guidePath.Anchor(at);
      const Vector3 forward = ToVector(t->rotation * FPVector3{FP(0), FP(0), FP(1)});
      const Vector3 right = ToVector(t->rotation * FPVector3{FP(1), FP(0), FP(0)});
      // The line tests start one unit above the character's position and run two units forward,
      // right and left, so a wall within that reach can bend the guide line.
      const FPVector3 start = t->position + FPVector3{FP(0), FP(1), FP(0)};
      const auto hit = [&](Vector3 dir) {
        return Physics3D::LineCast(*f, start, start + ToFP(dir * 2.0f), kSolids).has_value();
      };
      const bool hf = hit(forward), hr = hit(right), hl = hit(right * -1.0f);
      const Vector3 F = GuidePath::Flat(forward);
      // The direction is reversed here and reversed again in the Reshape call, so PlayerWeight
      // receives the direction toward pathSimple[0]. The complex path uses pathComplex[3] with no
      // reversal.
      const Vector3 toSimple = GuidePath::Flat(guidePath.pathSimple[0] - at) * -1.0f;
      const Vector3 toComplex = GuidePath::Flat(guidePath.pathComplex[3] - at);
      const auto unit = [](Vector3 v) {
        const float l = std::sqrt(v.x * v.x + v.z * v.z);
        // When the character stands on the path point the length is nearly zero; a zero vector is
        // returned instead of dividing by it.
        return l > 1e-5f ? v * (1 / l) : Vector3{};
      };
      guidePath.Reshape(F, GuidePath::PlayerWeight(F, unit(toSimple) * -1.0f, right, hf, hr, hl),
                        GuidePath::PlayerWeight(F, unit(toComplex), right, hf, hr, hl));
    }
  }
  for (TutorialWallFade& w : blurMeshWallList) w.Step(deltaSeconds);
  // Only phases that depend on time, game state or camera movement are handled here. The others
  // move on from HandleEvent or OnChangeCurrentInteractable.
  switch (phase) {
    case P::MapPath:
      if (gameState == GameState::Game) EnterPhase(P::Camera);
      break;
    case P::Camera:
      if (viewRotation == nullptr) break;
      // Turns add up whatever their direction: 30 degrees right and 30 back left make 60, so
      // looking around counts even if the view ends where it began.
      _amountCameraChange += TurnDegrees(_lastPlayerRotation, *viewRotation);
      _lastPlayerRotation = *viewRotation;
      if (_amountCameraChange > guide.amountCameraMoveToChange) EnterPhase(P::Movement);
      break;
    case P::HoldHide:
      // While route position 2 is the goal the time adds up, and the arrival there sets it back to
      // zero. Once it reaches amountWaitForAbility the index becomes 3 and the horror is sent on.
      if (_currentIdPosition != 2) break;
      _abilityTimer += deltaSeconds;
      if (_abilityTimer >= guide.amountWaitForAbility) {
        _currentIdPosition += 1;
        SetBot1Target();
      }
      break;
    default:
      break;
  }
}

void TutorialGameDirector::OnChangeCurrentInteractable(const Frame& f, EntityRef entity) {
  // Losing an interactable changes no lesson: a phase reached by coming near an object is not
  // taken back when the character leaves it.
  if (!entity) return;
  if (phase == P::Movement && f.Has<InteractableObstacleFields>(entity)) EnterPhase(P::Jump);
  else if (phase == P::Chest && f.Has<InteractableChest>(entity)) Info(-1, 3);
  else if (phase == P::AppearVesperine && f.Has<InteractableHideoutFields>(entity)) EnterPhase(P::Hide);
}

// ---- the phase entries --------------------------------------------------------------------------

void TutorialGameDirector::EnterPhase(Phase next) {
  if (ftueStep) ftueStep(static_cast<int32_t>(next) + 11);
  // Set before the effects, because the end of this method can enter a further phase from within:
  // Movement goes straight to Jump if an obstacle is already within reach. Nothing after that
  // nested call may assume that phase still equals next.
  phase = next;
  phasesEntered.push_back(next);
  EngineLog::Info(fmt::format("tutorial phase {}", static_cast<int>(next)));
  // The screen, as the phase's row says.
  const PhaseScreen& row = ScreenOf(next);
  // The row is applied before the switch, so the switch can build on it or override it.
  Info(row.hideInfo, row.showInfo);
  for (const auto& [control, shown] : row.controls) Show(control, shown);
  for (const auto& [arrow, shown] : row.arrows) Arrow(arrow, shown);
  if (row.arrowToNext) ArrowToNext();
  if (row.targetArrow != PhaseScreen::Keep) guidePath.targetArrowShown = row.targetArrow == PhaseScreen::On;
  if (row.nextWaypoint) GuideToNextWaypoint();
  // Keep resolves to the present value, which lets a row change one of the three guide lines while
  // ShowPaths still receives all three.
  const auto shownAs = [](PhaseScreen::Flag flag, bool now) { return flag == PhaseScreen::Keep ? now : flag == PhaseScreen::On; };
  ShowPaths(shownAs(row.mesh, guidePath.meshShown), shownAs(row.simple, guidePath.simpleShown),
            shownAs(row.complex, guidePath.complexShown));
  if (row.wall >= 0) OpenWall(size_t(row.wall), row.wallOpen);
  // What the phase does beyond the screen.
  const EntityRef bot0 = Bot(0), bot1 = Bot(1);
  switch (next) {
    case P::Camera:
      _amountCameraChange = 0;
      if (TutorialOverlay::instance != nullptr) {
        TutorialOverlay::instance->ShowSkip(true);
        TutorialOverlay::instance->ShowHand(true);
      }
      for (TutorialWallFade& w : blurMeshWallList) w.FadeIn();
      guidePath.footprints.clear();
      // Takes each fourth step: a path of 10 points leaves footprints at 0, 4 and 8.
      for (size_t i = 0; i < guide.stepsPath.size(); i += 4) guidePath.footprints.push_back(guide.stepsPath[i]);
      break;
    case P::Movement:
      if (TutorialOverlay::instance != nullptr) TutorialOverlay::instance->ShowHand(false);
      for (EntityRef bot : {bot0, bot1})
        if (bot) Steer("bot weapon slot", [bot](Frame& f) {
            f.Signal(&ISignalOnInputPressWeaponSlot::OnInputPressWeaponSlot, bot, uint8_t(1));
          });
      break;
    case P::Jump:
      Steer("portal appear", [](Frame& f) {
        // The countdown is shortened to its last moment rather than set to zero, so the
        // simulation's own timer still runs out and does what follows from that.
        if (SingletonPortal* p = f.GetSingleton<SingletonPortal>()) p->currentTimerToAppear = kNextTick;
      });
      break;
    case P::Loot:
      // _weaponPicked serves both Loot and DefeatLoot, so it is cleared on entry here and again
      // when Loot ends; otherwise the first weapon would count for the later lesson too.
      _healPicked = _weaponPicked = false;
      break;
    case P::Crouch:
      _amountShotsReceived = 0;
      break;
    case P::Heal:
      if (bot0) Steer("bot 0 stops firing", [bot0](Frame& f) {
          if (CharacterFields* c = f.Get<CharacterFields>(bot0)) c->autoFire = false;
        });
      SlotArrows(static_cast<int32_t>(InventoryType::Heal), false);
      break;
    case P::Shot:
      SlotArrows(static_cast<int32_t>(InventoryType::Weapon), true);
      break;
    case P::DefendEnemy:
      if (bot1) Steer("bot 1 fires", [bot1](Frame& f) {
          if (CharacterFields* c = f.Get<CharacterFields>(bot1)) c->autoFire = true;
        });
      // The route index is still 0 at this point, so bot 1 is sent to position 0. HoldHide raises
      // it to 1 before setting the next target.
      SetBot1Target();
      break;
    case P::AppearVesperine:
      if (bot1) Steer("bot 1 turns", [bot1](Frame& f) {
          f.Signal(&ISignalOnInputPressHorrorSummon::OnInputPressHorrorSummon, bot1);
          if (CharacterFields* c = f.Get<CharacterFields>(bot1)) c->autoFire = false;
        });
      break;
    case P::HoldHide:
      _currentIdPosition += 1;
      SetBot1Target();
      if (bot1) Steer("the horror comes", [bot1](Frame& f) {
          if (CharacterFields* c = f.Get<CharacterFields>(bot1)) c->currentTransformTimer = kNextTick;
          // Systems are switched off by index, so the list is searched by name. If AIAimSystem
          // were renamed, nothing would match and it would keep running without any message.
          const auto* systems = f.Context() != nullptr ? f.Context()->systems : nullptr;
          for (int i = 0; systems != nullptr && i < systems->Count(); ++i)
            if (systems->At(i).Name() == "AIAimSystem") f.SystemDisable(i);
        });
      break;
    case P::FindKid:
      Touchable("horrorButton", false);  // the hunt cannot be cancelled
      ++_waypointIndex;  // advanced without re-aiming
      break;
    case P::CancelSummon:
      Touchable("horrorButton", true);
      guidePath.footprints.clear();
      break;
    case P::GoPortal:
      Steer("portal notice", [](Frame& f) {
        if (SingletonPortal* p = f.GetSingleton<SingletonPortal>()) p->currentTimerToNotification = kNextTick;
      });
      break;
    default:
      break;
  }
  // The lessons that wait for the current interactable ask it as they begin too: one
  // already within reach (the character stopped by it before) has made no change to hear.
  if ((next == P::Movement || next == P::Chest || next == P::AppearVesperine) && currentInteractable)
    if (const Frame* f = Verified()) OnChangeCurrentInteractable(*f, currentInteractable);
}

// ---- the simulation's events ----------------------------------------------------------------------

void TutorialGameDirector::HandleEvent(const Frame& f, const EventBase& event) {
  const EntityRef local = localCharacter;
  const EntityRef bot1 = Bot(1);
  switch (event.Id()) {
    case EventCharacterInitJump::kId:
      if (static_cast<const EventCharacterInitJump&>(event).character == local) Info(2, -1);
      return;
    case EventCharacterEndJump::kId:
      // Only the lesson that waits for the jump moves on: a later jump changes nothing.
      if (static_cast<const EventCharacterEndJump&>(event).character == local && phase == P::Jump)
        EnterPhase(P::Chest);
      return;
    case EventCharacterAttackState::kId:
      if (static_cast<const EventCharacterAttackState&>(event).character == local && phase == P::Camera)
        Show("meleeButton", false);
      return;
    case EventCharacterOpenChestAction::kId:
      if (static_cast<const EventCharacterOpenChestAction&>(event).character == local && phase == P::Chest)
        EnterPhase(P::Loot);
      return;
    case EventCharacterPickItem::kId: {
      const auto& e = static_cast<const EventCharacterPickItem&>(event);
      if (e.character != local) return;
      if (phase == P::LootLast && e.pickId == PickItemType::POC) {
        EnterPhase(P::SummonHorror);
      } else if (phase == P::DefeatLoot) {
        if (e.pickId == PickItemType::Ammo) _ammoPicked = true;
        if (e.pickId == PickItemType::POC) ++_pocPicked;
        if (e.pickId == PickItemType::Weapon) _weaponPicked = true;
        // Three costume pieces are needed besides ammunition and a weapon, in whatever order they
        // come. RegisterBot gives bot 0 a pieceOfCostumeCount of 3, so weigh both numbers when
        // changing either.
        if (_ammoPicked && _weaponPicked && _pocPicked > 2) EnterPhase(P::DefendEnemy);
      } else if (phase == P::Loot) {
        if (e.pickId == PickItemType::Weapon) _weaponPicked = true;
        if (e.pickId == PickItemType::Apple || e.pickId == PickItemType::HealKit) _healPicked = true;
        if (_weaponPicked) {
          _weaponPicked = _healPicked = false;
          EnterPhase(P::Crouch);
        }
      }
      return;
    }
    case EventCharacterCrouchState::kId: {
      const auto& e = static_cast<const EventCharacterCrouchState&>(event);
      // The arrow follows the stance: it goes out when the character crouches and returns if they
      // stand up before the lesson ends.
      if (e.character == local && phase == P::Crouch) Arrow("crouchArrow", !e.active);
      return;
    }
    case EventCharacterSelectWeapon::kId: {
      const auto& e = static_cast<const EventCharacterSelectWeapon&>(event);
      if (e.character != local || (phase != P::Heal && phase != P::Shot)) return;
      Arrow("slotArrow" + std::to_string(e.weaponSlot), false);
      Arrow("actionArrow", true);
      // Heal took movement and camera away, and Shot begins with movement still off. Selecting a
      // slot gives both back, so the player picks the weapon before walking on.
      if (phase == P::Shot) {
        Show("leftControllers", true);
        Show("padCamera", true);
      }
      return;
    }
    case EventCharacterDoHeal::kId: {
      const auto& e = static_cast<const EventCharacterDoHeal&>(event);
      if (e.character != local || phase != P::Heal) return;
      if (e.init) Arrow("actionArrow", false);
      // An ended heal that restored nothing does not count, so an interrupted one leaves the
      // lesson waiting.
      if (e.end && e.amount > FP{}) {
        const CharacterFields* c = f.Get<CharacterFields>(local);
        // If the character still crouches, the crouch button is pressed on the player's behalf
        // before the Shot lesson begins.
        if (c != nullptr && c->isCrouch && InputManager::instance != nullptr)
          InputManager::instance->SetButtonDown(InputManager::ButtonType::Crouch);
        EnterPhase(P::Shot);
      }
      return;
    }
    case EventCharacterDoDamage::kId: {
      const auto& e = static_cast<const EventCharacterDoDamage&>(event);
      if (e.targetCharacter == local && phase == P::Crouch) {
        // The count is raised before the comparison: with amountShotsToHeal at 3, the third hit
        // starts the Heal lesson.
        if (++_amountShotsReceived >= guide.amountShotsToHeal) EnterPhase(P::Heal);
      } else if (bot1 && e.targetCharacter == bot1 && phase == P::DefendEnemy) {
        const CharacterFields* c = f.Get<CharacterFields>(bot1);
        // Health is read from the verified frame and compared strictly: at exactly 60 the lesson
        // goes on, just below it bot 1 starts to turn.
        if (c != nullptr && c->currentHealthPoints < FP(60)) EnterPhase(P::AppearVesperine);
      }
      return;
    }
    case EventPlayerDefeated::kId: {
      // Only a defeat caused by the local character moves the script. The phase then tells which
      // of the three scripted defeats it was.
      if (static_cast<const EventPlayerDefeated&>(event).sourcePlayer != local) return;
      if (phase == P::Shot) EnterPhase(P::DefeatLoot);
      else if (phase == P::ExitHide) EnterPhase(P::LootLast);
      else if (phase == P::KillKid) EnterPhase(P::CancelSummon);
      return;
    }
    case EventCharacterHideInClosetAction::kId:
      if (phase == P::Hide) EnterPhase(P::HoldHide);
      return;
    case EventCharacterHideOutClosetAction::kId:
      if (phase != P::ExitHide) return;
      Arrow("interactActionArrow", false);
      if (local) {
        const auto info = MasterData::gameInfoData();
        // Without master data the refill falls back to 30.
        const FP oxygen = info ? info->gameplay.maxOxygenTime : FP(30);
        Steer("oxygen refill", [local, oxygen](Frame& fr) {
          if (CharacterFields* c = fr.Get<CharacterFields>(local)) c->currentOxygenTime = oxygen;
        });
      }
      return;
    case EventCharacterTurnIntoBoss::kId: {
      const auto& e = static_cast<const EventCharacterTurnIntoBoss&>(event);
      // Bot 1 turning in HoldHide gets its speed and acceleration. The local character's two turns
      // are told apart by the active flag: becoming the horror ends SummonHorror, and turning back
      // ends CancelSummon.
      if (bot1 && e.character == bot1 && e.active && phase == P::HoldHide) {
        // The scripted horror's speed and acceleration: bot 1's own (match state).
        Steer("horror speed", [bot1](Frame& fr) {
          if (CharacterController3D* k = fr.Get<CharacterController3D>(bot1)) {
            k->maxSpeed = FP(20);
            k->acceleration = FP(40);
          }
          if (CharacterFields* c = fr.Get<CharacterFields>(bot1)) c->acceleration = FP(40);
        });
      } else if (e.character == local && e.active && phase == P::SummonHorror) {
        EnterPhase(P::FindKid);
      } else if (e.character == local && !e.active && phase == P::CancelSummon) {
        EnterPhase(P::GoPortal);
      }
      return;
    }
    case EventTutorialTriggerEnter::kId: {
      const auto& e = static_cast<const EventTutorialTriggerEnter&>(event);
      // Bots cross the same triggers, so entries by anyone else are ignored. Each number is also
      // tied to the phases it belongs to: walking over trigger 20 outside AppearVesperine and Hide
      // does nothing.
      if (e.character != local) return;
      const bool hideLessons = phase == P::AppearVesperine || phase == P::Hide;
      const bool hunt = phase == P::FindKid || phase == P::KillKid;
      if (e.trigger == 6 && phase == P::Crouch) {
        if (Bot(0)) {
          const EntityRef bot0 = Bot(0);
          Steer("bot 0 fires", [bot0](Frame& fr) {
            if (CharacterFields* c = fr.Get<CharacterFields>(bot0)) c->autoFire = true;
          });
        }
        ShowPaths(false, false, false);
        // Closes the wall that entering Crouch opened, once the character is through, while bot 0
        // begins to fire and the guide lines go dark.
        OpenWall(0, false);
      } else if (e.trigger == 17 && phase == P::FindKid) {
        EnterPhase(P::KillKid);
      } else if ((e.trigger == 20 && hideLessons) || (e.trigger == 22 && hunt)) {
        // Triggers 20 and 22 switch to the complex line, 21, 23 and 24 back to the simple one; the
        // mesh flag is passed through unchanged.
        ShowPaths(guidePath.meshShown, false, true);
      } else if ((e.trigger == 21 && hideLessons) || (e.trigger == 23 && hunt) ||
                 (e.trigger == 24 && phase == P::GoPortal)) {
        ShowPaths(guidePath.meshShown, true, false);
      }
      return;
    }
    case EventOnIATargetReached::kId: {
      // Only the scripted horror's own arrival moves its route on.
      if (phase != P::HoldHide || !bot1 || static_cast<const EventOnIATargetReached&>(event).character != bot1)
        return;
      // The whole route: HoldHide sets 1; arriving at 1 sends it to 2 at speed 6; arriving at 2
      // uses the ability and the timer sends it to 3; arriving at 3 goes on to 4 at speed 1;
      // arriving at 4 goes on to 5 at speed 6. Arriving at 5 turns the horror back and begins
      // ExitHide.
      const int32_t i = _currentIdPosition;
      if (i > 4) {
        Steer("the horror turns back", [bot1](Frame& fr) {
          if (CharacterFields* c = fr.Get<CharacterFields>(bot1)) c->currentBossTime = kNextTick;
        });
        EnterPhase(P::ExitHide);
      } else if (i == 2) {
        // The index is not raised here: DoUpdate does that after the wait, which keeps the horror
        // at position 2 for the ability.
        _abilityTimer = 0;
        Steer("the horror's ability", [bot1](Frame& fr) {
          fr.Signal(&ISignalOnInputPressHorrorAbility::OnInputPressHorrorAbility, bot1);
        });
      } else {
        const FP speed = i == 1 ? FP(6) : i == 3 ? FP(1) : i == 4 ? FP(6) : FP{};
        if (speed > FP{})
          Steer("horror pace", [bot1, speed, i](Frame& fr) {
            if (CharacterFields* c = fr.Get<CharacterFields>(bot1)) {
              c->maxSpeed = speed;
              if (i == 1) c->acceleration = FP(11);
            }
            if (CharacterController3D* k = fr.Get<CharacterController3D>(bot1); k != nullptr && i == 1)
              k->acceleration = FP(11);
          });
        _currentIdPosition += 1;
        SetBot1Target();
      }
      return;
    }
    case EventEndGame::kId:
      // The skip button is withdrawn when the match ends through the portal; with another end type
      // it is left as it is.
      if (static_cast<const EventEndGame&>(event).endGameType == EndGameType::EnterPortal &&
          TutorialOverlay::instance != nullptr)
        TutorialOverlay::instance->ShowSkip(false);
      return;
    default:
      return;
  }
}

}  // namespace ht
