// TutorialGameDirector: the match director of the scripted tutorial (a local match of
// one player on the tutorial map). It keeps every duty of the match director and adds a
// script of twenty phases (Camera ... GoPortal) that teaches moving, jumping, looting,
// crouching, healing, shooting, hiding, the horror and the portal. It reads the local
// character's simulation events, the action button's current interactable (the first
// interactable the character can use now, from the verified frame) and its own frame
// update; each phase entry reports the first-run step, swaps the overlay's info panel
// (TutorialOverlay), shows or hides HUD controls and pointer arrows, opens or closes the
// tutorial walls, moves the guide line and target arrow (GuidePath) and steers the
// tutorial bots.
//
// Steering goes through SimulationRunner::Steer: applied at the next tick boundary
// through the local session (and refused, with a log line, anywhere else). The horror's
// speed and acceleration are written on bot 1's character and its controller (match
// state), never into a shared settings asset.
//
// Only the phase that waits for an event advances on it: a jump's end enters Chest only
// from Jump; the route of the scripted horror advances only on bot 1's target-reached
// event. The camera lesson measures the turn between successive view rotations (a turn
// across 0/360 degrees counts as the few degrees it is). Every frame read is the verified
// one (the guide's line tests too).
//
// The map must carry what the script reaches: the guide file (TutorialGuideData), at
// least 3 controllable walls (by entity order), route positions 0 to 5 and at least 2
// bots; a map that lacks them is refused at the start with the reason (`refusal`), and
// the tutorial is left as the skip button leaves it.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "client/online/game_director.h"
#include "client/view/world/tutorial_guide.h"
#include "platform/simengine/session.h"

namespace ht {

class EventBase;

// The tutorial match's overlay (the menus' PanelTutorialGame installs itself): info
// panels by phase number, the hand, the skip button and the pointer arrows by name.
class TutorialOverlay {
 public:
  static inline TutorialOverlay* instance = nullptr;
  virtual ~TutorialOverlay() = default;
  virtual void Init() = 0;  // skip button, hand and every info panel hidden
  virtual void ShowInfo(int32_t panel) = 0;
  virtual void HideInfo(int32_t panel) = 0;
  void ShowHideInfo(int32_t hide, int32_t show) {
    HideInfo(hide);
    ShowInfo(show);
  }
  virtual void ShowSkip(bool shown) = 0;
  virtual void ShowHand(bool shown) = 0;
  // A pointer arrow ("movementArrow", "interactActionArrow", ..., "slotArrow1").
  virtual void ShowArrow(const std::string& arrow, bool shown) = 0;
};

class TutorialGameDirector final : public GameDirector {
 public:
  enum class TutorialGamePhases : int32_t {
    MapPath = -1, Camera = 0, Movement, Jump, Chest, Loot, Crouch, Heal, Shot, DefeatLoot, DefendEnemy,
    AppearVesperine, Hide, HoldHide, ExitHide, LootLast, SummonHorror, FindKid, KillKid, CancelSummon, GoPortal
  };
  using Phase = TutorialGamePhases;
  static inline TutorialGameDirector* instanceTutorial = nullptr;
  // Where the guide file is read from (the app sets the data folder's file).
  static inline std::string guideFile;
  // The first-run step of a phase (FTUE step p + 11) goes to the analytics (set by the app).
  static inline std::function<void(int32_t step)> ftueStep;
  // The tutorial is left (skip, or a refused map): back to the menu (set by the app).
  static inline std::function<void()> leaveTutorial;

  TutorialGuideData guide;
  GuidePath guidePath;
  std::vector<EntityRef> blockWallList;
  std::vector<TutorialWallFade> blurMeshWallList;
  Phase phase = Phase::MapPath;
  int32_t _arrowIndex = 0, _waypointIndex = 0, _currentIdPosition = 0, _amountShotsReceived = 0;
  float _amountCameraChange = 0, _abilityTimer = 0;
  Quaternion _lastPlayerRotation;
  bool _healPicked = false, _ammoPicked = false, _weaponPicked = false;
  int32_t _pocPicked = 0;
  std::vector<EntityRef> _listEnemies, _listPositions;
  EntityRef localCharacter;  // the local view's character
  EntityRef currentInteractable;
  std::string refusal;  // why the map was refused, empty while it is fine
  std::vector<Phase> phasesEntered;
  // Lets an on-screen object be seen and touched, or not, as the lessons say (set by the
  // app): a match control by name ("ButtonInteract", "Stick"), a panel's widget as
  // "PanelHud/Hud/TopLeft/Health". A shown object that is not touchable is drawn dimmed
  // and takes no touch (the HORROR button while the hunt cannot be cancelled). It is the
  // lesson's word alone: what the HUD shows or hides itself (the action button while
  // nothing is within reach) stays the HUD's, so a control is on screen while both let it.
  static inline std::function<void(const std::string& control, bool shown, bool touchable)> showControl;

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;
  void Update() override;
  void OnLocalPlayerInstantiated(PlayerView* view) override;
  void OtherPlayerInstantiated(PlayerView* view);

  void SkipTutorial();
  // Checks the map against what the script reaches; false with `refusal` set.
  bool CheckMap(const Frame& verified);
  // The per-frame update (the hub's OnUpdate), with the local view's rotation.
  void DoUpdate(float deltaSeconds, const Quaternion* viewRotation);
  void OnChangeCurrentInteractable(const Frame& verified, EntityRef entity);
  // Every simulation event the script hears (public so tests hand events over).
  void HandleEvent(const Frame& verified, const EventBase& event);
  void EnterPhase(Phase next);
  // The nearest interactable the local character may use now (in its current list,
  // usable, not an opened chest): of any kind, of the action button's (obstacles,
  // hideouts, doors) or of the loot button's (chests and pick-ups).
  enum class Usable { Any, Action, Loot };
  EntityRef NearestUsable(const Frame& verified, Usable kind) const;
  // Registers a bot by its character (in the order views appear).
  void RegisterBot(EntityRef character);

 private:
  void SubscribeTutorial();
  void Show(const std::string& control, bool shown);
  void Touchable(const std::string& control, bool touchable);
  void HoldControls() const;
  void Arrow(const std::string& arrow, bool shown);
  void Info(int32_t hide, int32_t show);
  void ArrowToNext();
  void GuideToNextWaypoint();
  void ShowPaths(bool mesh, bool simple, bool complex);
  void OpenWall(size_t i, bool open);
  bool Steer(const char* what, Session::Steering edit);
  void SetBot1Target();
  void SlotArrows(int32_t itemType, bool aboveMelee);
  EntityRef Bot(size_t i) const { return i < _listEnemies.size() ? _listEnemies[i] : EntityRef::None(); }
  const Frame* Verified() const;
  void DrawGuide(struct WorldSketch& s, const Frame& f) const;

  struct LessonControl {
    bool shown = true, touchable = true;
  };
  std::map<std::string, LessonControl> lessonControls_;  // on-screen object -> the lessons' word
  std::vector<int> tutorialSubscriptions_;
  SimulationRunner* tutorialSubscribedTo_ = nullptr;
  int tutorialGeneration_ = 0;
  ListenerId otherViewListener_ = 0, overlayListener_ = 0;
  bool checked_ = false;
};

}  // namespace ht
