// UIManager: the match HUD. It shows the watched character (the one the match director
// follows: the local character while it plays, another while the local player
// spectates): health with its damage trail, kills, characters still in play, costume
// pieces "n/4", the key icon, the portal countdown "mm:ss" with its eye and escape bar,
// the oxygen bar in a closet, the weapon slots, the attack buttons that fit the selected
// item, the horror's own time, shock and skill cooldown, the other horrors' bars, the
// horror alert, the tracker marks, the dying countdown and the reviving circle. It
// listens to the simulation's events for the watched character and reads the frames;
// it writes nothing to the simulation (its weapon slots and interaction buttons send
// the player's commands).
//
// Its widgets come from the panel file data/ui/PanelHud.json (bound by path below the
// HUD's object, see Bind) and from the on-screen controls (MatchControls). It reads the
// frames through the runner each time: a frame lives one tick, so nothing of one is
// kept across ticks.
//
// Per frame (OnUpdateView, hud_view.cpp): ping, portal timer, escape bar, oxygen, horror
// alert or tracker, the horror bars, dying, helping and reviving, and the one full
// refresh that waitUpdate asks for. Other views reach it through `instance`.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "client/foundation/hub_scope.h"
#include "client/online/view_callbacks.h"
#include "client/view/world/hud_widgets.h"
#include "platform/engine/math.h"
#include "platform/engine/object.h"
#include "platform/simengine/entity.h"
#include "platform/simengine/fixed_point.h"
#include "simulation/model/qstring.h"

namespace ht {

class AimTarget;
class CharacterAlertBoss;
struct CharacterFields;
class Frame;
class GameObject;
class HorrorInfoUI;
class Image;
class InteractButtonManager;
class PanelNotifications;
class HudTrackerMarks;
class PlayerView;
class PortalCompass;
class SimulationRunner;
class Text;
class WeaponSlot;
struct Inventory;
struct SingletonPortal;

class UIManager : public ViewCallbacks {
 public:
  static inline UIManager* instance = nullptr;
  // Connection colours (the menu's UI parameters): at most 300 ms, up to 500, above.
  static inline Color wifiLagLow{0.4f, 0.9f, 0.4f, 1}, wifiLagMid{1.0f, 0.8f, 0.2f, 1}, wifiLagHigh{1.0f, 0.25f, 0.25f, 1};
  // The measured round trip of the multiplayer client in ms; unset or negative: not connected.
  static inline std::function<int()> pingMilliseconds;
  // The duo card's set-up (the combat panel's card, FriendInfoUI::Setup, installed by the
  // match screens' binding); unset: the card is only shown or hidden.
  static inline std::function<void(EntityRef teammate)> setupFriendInfo;
  static constexpr float kToastY = -200;

  // ---- widgets (bound from the layout) ----
  Text* playersLabel = nullptr;
  Text* killsLabel = nullptr;
  Image* killEyes = nullptr;
  GameObject* touchController = nullptr;
  Text* timerLabel = nullptr;
  hud::CountdownText timerText;  // what timerLabel shows
  Image* timerEye = nullptr;
  GameObject* timerGlow = nullptr;
  GameObject* portalBar = nullptr;
  Image* portalBarFill = nullptr;
  Text* portalBarLabel = nullptr;
  GameObject* portalDuosArrow = nullptr;
  GameObject* oxygenBar = nullptr;
  Image* oxygenBarFill = nullptr;
  GameObject* weaponDropArea = nullptr;
  GameObject* spectatorsBack = nullptr;
  Text* spectatorsAmount = nullptr;
  GameObject* duosFriendInfo = nullptr;  // the combat panel's duo card (set by the binding)
  AimTarget* aimTarget = nullptr;         // the combat panel's crosshair (set by the binding)
  Image* revivingCircle = nullptr;
  GameObject* iconNoWifi = nullptr;
  Text* pingLabel = nullptr;
  GameObject* keyIcon = nullptr;
  GameObject* pinkKeyGlow = nullptr;
  GameObject* blueKeyGlow = nullptr;
  Color colorPinkKey{1, 0.36f, 0.7f, 1}, colorBlueKey{0.3f, 0.6f, 1, 1};
  GameObject* joystickLockIcon = nullptr;
  std::vector<GameObject*> characterGo, bossGo, buttonsToHideInHide;
  Image* healthBar = nullptr;       // the bar's health part (its fill is the health fraction)
  Image* healthTrail = nullptr;     // the damage trail behind it
  Image* healthFlash = nullptr;     // the heal flash over it
  Text* healthBarLabel = nullptr;
  Image* customeBar = nullptr;
  Text* customeBarLabel = nullptr;
  GameObject* allFourCrystalsVFX = nullptr;
  Image* horrorIcon = nullptr;
  GameObject* containerHorrorInfoMulti = nullptr;
  HorrorInfoUI* horrorInfoSolo = nullptr;
  std::vector<HorrorInfoUI*> horrorInfoMulti;
  CharacterAlertBoss* charAlertBoss = nullptr;
  PortalCompass* portalCompass = nullptr;
  HudTrackerMarks* trackerMarks = nullptr;
  std::vector<WeaponSlot*> weaponSlots;
  InteractButtonManager* interactButtonManager = nullptr;
  GameObject* buttonAim = nullptr;
  Image* iconAim = nullptr;
  GameObject* buttonMelee = nullptr;
  GameObject* buttonRanged = nullptr;
  Image* buttonRangedIcon = nullptr;
  GameObject* buttonHealFriend = nullptr;
  Image* crouchIcon = nullptr;
  GameObject* lowHealth = nullptr;
  Image* timeBar = nullptr;
  Text* timeBarLabel = nullptr;
  hud::CountdownText timeBarText;  // what timeBarLabel shows
  Image* shockBar = nullptr;
  GameObject* bossSkillButton = nullptr;
  Text* bossSkillCooldownLabel = nullptr;
  GameObject* lootInfo = nullptr;

  // ---- state ----
  QString24 currentPortalTeam;  // the team in the portal the escape bar names
  float currentDamage = 0;
  float healthFlashLevel = 0;  // the flash's blue channel: 1 at the start, 0 when done
  bool healthFlashing = false;
  bool waitUpdate = true;
  double _tapTimer = -10;
  int32_t idMap = -1;  // the match's map (key colours, costume pieces); -1: the runner's

  // The last values drawn (what the screen shows), for tests and the pilot.
  struct Shown {
    float healthFraction = 0, trailFraction = 0;
    Color healthColour;
    Color pingColour;
    int ping = -1;
  } shown;

  // Finds every widget below `hud` (the panel's HUD object) and of the on-screen
  // controls (`controls`, may be null: a HUD without touch controls); throws
  // HudLayoutError naming a missing one.
  void Bind(GameObject* hud, GameObject* controls);
  void Setup();

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;
  void Update() override;
  void OnGameStart(SimulationRunner& game) override;
  void OnGameResync(SimulationRunner& game) override;
  void OnUpdateView(SimulationRunner& game) override;

  // The full refresh for a character from one frame.
  void UpdateUI(const Frame& frame, EntityRef character);
  void UpdateHealth(const CharacterFields& fields);
  // The watched horror's own bars: its time (no countdown in the tutorial, whose horrors
  // have all the time there is), its shock and its skill's cooldown.
  void SetLocalHorrorDisplayInfo(const CharacterFields& local);
  void UpdatePOC(int32_t poc);
  void UpdatePlayersAlive(const Frame& frame);
  void UpdateActiveWeaponSlots(const Frame& frame, EntityRef character);
  void AttackButtons(int32_t mode, bool isBoss);
  void ChangeCrouch(bool active);
  void ChangeAim(bool active);
  void ActiveKey();
  void DisableKey();
  void HideButtons(bool hide);
  void SetupFriendInfo(const Frame& frame, EntityRef character);
  void FlashHealth();

  // The configured length of the match (the three portal phases), whole or fixed point.
  FP GetTimeLeftGame() const;
  // The countdown the timer shows, and the eye to go with it.
  FP GetCurrentPortalTimer();
  FP GetCurrentPortalTimer(const SingletonPortal* portal);
  // The ping's colour band (also the icon's shown flag: >= 300 ms).
  static Color PingColour(int rtt);

  // Client notifications.
  void OnLocalPlayerInstantiated(PlayerView* view);
  void OnOtherPlayerInstantiated(PlayerView* view);
  void OnBeginGame();
  void ChangePlayerView(PlayerView* view);

  // Bound to HUD controls.
  void DoTap();
  void DoPress();
  void OnKeyTap();

  // The watched character and the running match (none outside one).
  // Bound to the layout, and the map scene's controls it reads are still there: a rejoin
  // that loads the scene again takes them before this HUD is replaced.
  bool Bound() const { return bound && (!hadControls_ || controlsAlive_.Get() != nullptr); }
  static EntityRef Watched();
  static SimulationRunner* Runner();
  static const Frame* Verified();
  static const Frame* Predicted();
  static const SingletonPortal* Portal(const Frame& frame);
  // Entry i of a character's inventory in a frame, or null.
  static const Inventory* Slot(const Frame& frame, EntityRef character, int32_t index);

 private:
  void Subscribe();
  void Toast(const std::string& term, bool overridePrevious = false, const std::string& hash = {});
  void KillFlash(EntityRef source);
  void StartDamageTrail();
  void HealthFromEvent(EntityRef character);
  void SetOtherHorrorDisplayInfo(HorrorInfoUI* info, const CharacterFields& horror);
  int32_t PiecesHorror() const;

  struct HideGo {
    GameObject* go = nullptr;
    bool lastState = false;
  };
  std::vector<HideGo> buttonsHide;
  HubScope hub;        // hub events and view notices: from creation to destruction
  float trailFrom = 0, trailTarget = 0, trailClock = -1;  // the damage trail: -1 none running
  float killEyesAlpha = 0;
  double recountAt = -1;  // the players' recount 2 s after the HUD shows
  bool bound = false;
  Ref<GameObject> controlsAlive_;
  bool hadControls_ = false;
  std::string noticeText;  // a toast's or notice's text as it is built, in storage kept between them
};

}  // namespace ht
