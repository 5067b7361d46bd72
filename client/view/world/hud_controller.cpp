/*
 * Turns the simulation's frames and events into what the match HUD shows. Awake registers for
 * client signals and fills WorldViewHooks, Bind finds the widgets and puts them in their starting
 * state, and OnEnable subscribes to the simulation's events. Those events change single widgets,
 * mostly from the predicted frame, while UpdateUI redraws nearly everything from the frame it is
 * given. Update moves the timed effects, whose clocks and levels the event handlers set. Most
 * handlers compare the event's character with Watched, so the HUD follows the director's current
 * player view.
 */
#include "client/view/world/hud_controller.h"

#include "client/view/world/combat_hud.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <iterator>

#include "client/foundation/character_view_signals.h"
#include "client/foundation/events_manager.h"
#include "client/online/game_director.h"
#include "client/online/game_manager.h"
#include "client/online/simulation_events.h"
#include "client/online/simulation_runner.h"
#include "client/view/characters/player_view.h"
#include "client/view/world/combat_hud.h"
#include "client/view/world/horror_alert.h"
#include "client/view/world/input_manager.h"
#include "client/view/world/hud_widgets.h"
#include "client/view/world/interact_buttons.h"
#include "client/view/world/match_notifications.h"
#include "client/view/world/tracker.h"
#include "client/view/world/weapon_slot.h"
#include "client/view/world/world_view_hooks.h"
#include "client/view/world/world_catalogue.h"
#include "platform/engine/clock.h"
#include "platform/engine/game_object.h"
#include "platform/engine/localisation.h"
#include "platform/engine/log.h"
#include "platform/engine/ui_graphics.h"
#include "platform/simengine/frame.h"
#include "simulation/model/character_fields.h"
#include "simulation/model/events.h"
#include "simulation/model/interactables.h"
#include "simulation/model/singletons.h"
#include "simulation/model/weapons.h"

namespace ht {

namespace {
const Color kButtonGame{1.0f, 46 / 255.0f, 144 / 255.0f, 1};  // "#ff2e90", the game's button colour
// Alphas of the horror icon: about 0.24 while pieces are lacking and 0.78 once there are enough.
constexpr float kHorrorIconDim = 60 / 255.0f, kHorrorIconLit = 200 / 255.0f;

// Without a GameManager the state counts as Game, so the HUD still refreshes in a scene that has
// none.
bool InPlay() {
  const auto state = GameManager::instance != nullptr ? GameManager::instance->gameState : GameManager::GameState::Game;
  return state == GameManager::GameState::Tutorial || state == GameManager::GameState::Game;
}


}  // namespace

// ---- where the HUD reads from ----

SimulationRunner* UIManager::Runner() {
  // The director's runner wins; the running one is the fallback when there is no director or it
  // holds no runner.
  if (GameDirector::instance != nullptr && GameDirector::instance->runner != nullptr) return GameDirector::instance->runner;
  return SimulationRunner::running;
}
const Frame* UIManager::Verified() {
  SimulationRunner* r = Runner();
  return r != nullptr ? r->VerifiedFrame() : nullptr;
}
const Frame* UIManager::Predicted() {
  SimulationRunner* r = Runner();
  const Frame* p = r != nullptr ? r->PredictedFrame() : nullptr;
  // Falls back to the verified frame, so null here means that neither frame exists. Callers still
  // have to check for it.
  return p != nullptr ? p : Verified();
}
EntityRef UIManager::Watched() {
  GameDirector* d = GameDirector::instance;
  // No director or no current view gives an invalid reference, which the event handlers treat as
  // watching nobody.
  if (d == nullptr || d->currentPlayerView == nullptr) return {};
  return d->EntityOf(d->currentPlayerView);
}
const SingletonPortal* UIManager::Portal(const Frame& frame) { return frame.GetSingleton<SingletonPortal>(); }
const Inventory* UIManager::Slot(const Frame& frame, EntityRef character, int32_t index) {
  const CharacterFields* c = frame.Get<CharacterFields>(character);
  // Null covers an entity without CharacterFields, a negative index and an index past the end of
  // the list, so a caller needs one check for all three.
  if (c == nullptr || index < 0) return nullptr;
  const auto items = frame.ReadList(c->inventorySlots());
  return size_t(index) < items.size() ? &items[size_t(index)] : nullptr;
}

// ---- binding ----

void UIManager::Bind(GameObject* h, GameObject* controls) {
  using hud::Find;
  using hud::Object;
  playersLabel = Find<Text>(h, "TopLeft/Players/Label");
  killsLabel = Find<Text>(h, "TopLeft/Kills/Label");
  killEyes = Find<Image>(h, "TopLeft/Kills/KillEyes");
  timerLabel = Find<Text>(h, "Timer/Label");
  timerEye = Find<Image>(h, "Timer/Eye");
  timerGlow = Object(h, "Timer/Glow");
  portalBar = Object(h, "Timer/PortalBar");
  portalBarFill = Find<Image>(h, "Timer/PortalBar/Fill");
  portalBarLabel = Find<Text>(h, "Timer/PortalBar/Label");
  portalDuosArrow = Object(h, "Timer/PortalBar/DuosArrow");
  oxygenBar = Object(h, "OxygenBar");
  oxygenBarFill = Find<Image>(h, "OxygenBar/Fill");
  weaponDropArea = Object(h, "WeaponDropArea");
  spectatorsBack = Object(h, "TopLeft/Spectators");
  spectatorsAmount = Find<Text>(h, "TopLeft/Spectators/Amount");
  revivingCircle = Find<Image>(h, "Reviving/Circle");
  iconNoWifi = Object(h, "Ping/IconNoWifi");
  pingLabel = Find<Text>(h, "Ping/Label");
  keyIcon = Object(h, "TopLeft/KeyIcon");
  pinkKeyGlow = Object(h, "TopLeft/KeyIcon/PinkGlow");
  blueKeyGlow = Object(h, "TopLeft/KeyIcon/BlueGlow");
  joystickLockIcon = Object(h, "JoystickLockIcon");
  healthBar = Find<Image>(h, "TopLeft/Health/Fill");
  healthTrail = Find<Image>(h, "TopLeft/Health/Trail");
  healthFlash = Find<Image>(h, "TopLeft/Health/Flash");
  healthBarLabel = Find<Text>(h, "TopLeft/Health/Label");
  customeBar = Find<Image>(h, "TopLeft/Costume/Fill");
  customeBarLabel = Find<Text>(h, "TopLeft/Costume/Label");
  allFourCrystalsVFX = Object(h, "TopLeft/Costume/AllFour");
  horrorIcon = Find<Image>(h, "TopLeft/Costume/HorrorIcon");
  containerHorrorInfoMulti = Object(h, "HorrorInfoMulti");
  horrorInfoSolo = HorrorInfoUI::Bind(Object(h, "HorrorInfoSolo"));
  horrorInfoMulti = {HorrorInfoUI::Bind(Object(h, "HorrorInfoMulti/Info0")),
                     HorrorInfoUI::Bind(Object(h, "HorrorInfoMulti/Info1"))};
  charAlertBoss = CharacterAlertBoss::Bind(Object(h, "HorrorAlert"));
  portalCompass = PortalCompass::Bind(Object(h, "Compass"));
  trackerMarks = HudTrackerMarks::Bind(Object(h, "Tracker"));
  lowHealth = Object(h, "LowHealth");
  timeBar = Find<Image>(h, "BossInfo/TimeBar/Fill");
  timeBarLabel = Find<Text>(h, "BossInfo/TimeBar/Label");
  shockBar = Find<Image>(h, "BossInfo/ShockBar");
  bossSkillCooldownLabel = Find<Text>(h, "BossInfo/SkillCooldown");
  lootInfo = Object(h, "LootInfo");
  // characterGo and bossGo are shown in opposition: Setup, the transformation event and UpdateUI
  // switch one set on and the other off. A widget that belongs to one form only goes into the
  // matching list.
  characterGo = {Object(h, "TopLeft/Health"), Object(h, "TopLeft/Costume")};
  bossGo = {Object(h, "BossInfo")};

  auto* buttons = gameObject()->AddComponent<InteractButtonManager>();
  interactButtonManager = buttons;
  std::vector<GameObject*> lootRows;
  for (int i = 0; i < 3; ++i) lootRows.push_back(Object(h, "LootInfo/Row" + std::to_string(i)));
  buttons->BindLoot(lootInfo, lootRows);

  weaponSlots.clear();
  // A HUD may come without touch controls. The slot list was emptied above and then stays empty,
  // so the loops over weaponSlots do nothing.
  if (controls != nullptr) {
    auto control = [controls](const char* name) { return Object(controls, name); };
    touchController = controls;
    buttonAim = control("ButtonAim");
    iconAim = buttonAim->GetComponent<Image>();
    buttonMelee = control("ButtonMelee");
    buttonRanged = control("ButtonShoot");
    buttonRangedIcon = buttonRanged->GetComponent<Image>();
    buttonHealFriend = control("ButtonHeal");
    crouchIcon = control("ButtonCrouch")->GetComponent<Image>();
    bossSkillButton = control("ButtonHorrorAbility");
    // The horror button stays for the horror too: pressed again, it turns the horror back.
    bossGo.push_back(bossSkillButton);
    bossGo.push_back(control("ButtonHorrorAttack"));
    buttons->BindButtons(control("ButtonInteract"), control("ButtonLoot"));
    // What HideButtons takes away while the character is in a closet; the four slot cells are
    // added below. The interact button is not in the list, so hiding leaves it as it is.
    buttonsToHideInHide = {buttonMelee, buttonRanged, buttonAim, control("ButtonCrouch"), control("ButtonLoot")};
    for (int i = 0; i < 4; ++i) {
      GameObject* cell = control(("ButtonSlot" + std::to_string(i)).c_str());
      buttonsToHideInHide.push_back(cell);
      weaponSlots.push_back(WeaponSlot::Attach(cell, this));
    }
  }
  controlsAlive_ = controls;
  hadControls_ = controls != nullptr;
  bound = true;
  // Setup comes last because it walks the lists filled above and writes to the widgets found
  // there.
  Setup();
}

void UIManager::Setup() {
  buttonsHide.clear();
  // Each entry starts with the button's present state, so that showing has something to restore
  // even before the first hide. HideButtons(true) overwrites it.
  for (GameObject* o : buttonsToHideInHide) buttonsHide.push_back({o, o->activeSelf()});
  for (size_t i = 0; i < weaponSlots.size(); ++i) weaponSlots[i]->slotIndex = int32_t(i);
  for (GameObject* o : characterGo) hud::SetShown(o, true);
  for (GameObject* o : bossGo) hud::SetShown(o, false);
  // The same three buttons as AttackButtons(0, false) would show: melee only, until a frame or an
  // event tells the selected item's mode.
  hud::SetShown(buttonMelee, true);
  hud::SetShown(buttonAim, false);
  hud::SetShown(buttonRanged, false);
  hud::SetShown(buttonHealFriend, false);
  hud::SetShown(duosFriendInfo, false);
  horrorIcon->color = {1, 1, 1, kHorrorIconDim};
  hud::SetShown(joystickLockIcon, false);
  spectatorsAmount->text = "0";
  hud::SetShown(spectatorsBack, false);
  hud::SetShown(iconNoWifi, false);
  hud::SetShown(pingLabel->gameObject(), false);
  hud::SetShown(keyIcon, false);
  currentPortalTeam = {};
  killEyes->color.a = 0;
}

// ---- lifecycle ----

void UIManager::Awake() {
  instance = this;
  hub.On(CharacterViewSignals::OnLocalPlayerInstantiated, [this](PlayerView* v) { OnLocalPlayerInstantiated(v); });
  hub.On(CharacterViewSignals::OnOtherPlayerInstantiated, [this](PlayerView* v) { OnOtherPlayerInstantiated(v); });
  hub.On(EventsManager::OnBeginGame, {this, &UIManager::OnBeginGame});
  waitUpdate = true;
  // What the world's views ask of the HUD and its notification layer.
  WorldViewHooks& views = WorldViewHooks::Current();
  // These hooks capture this HUD, so OnDestroy has to clear them before the object goes. The
  // notification hooks below capture nothing and look up the panel at each call, so the panel may
  // appear later or be missing.
  views.timeLeftGame = [this] { return hud::ToFloat(GetTimeLeftGame()); };
  views.enableCompass = [this](Vector3 portal, bool on) {
    if (portalCompass != nullptr) portalCompass->EnableCompass(portal, on);
  };
  views.showTimeNotification = [](const std::string& text) {
    if (PanelNotifications::instance != nullptr) PanelNotifications::instance->ShowTimeNotification(text);
  };
  views.showFinalTimeNotification = [](const std::string& text) {
    if (PanelNotifications::instance != nullptr) PanelNotifications::instance->ShowFinalTimeNotification(text);
  };
  views.showNotification = [](const std::string& text, float seconds, bool overridePrevious, float y) {
    if (PanelNotifications::instance != nullptr) PanelNotifications::instance->ShowNotification(text, seconds, overridePrevious, y);
  };
  views.addExp = [](int amount) {
    if (PanelNotifications::instance != nullptr) PanelNotifications::instance->AddExp(amount);
  };
}

void UIManager::OnDestroy() {
  // Awake of a newer HUD overwrites both the instance and the hooks. The older one must then leave
  // them alone, or its late destruction would cut the newer HUD off from the world's views.
  if (instance == this) {
    WorldViewHooks& views = WorldViewHooks::Current();
    views.timeLeftGame = nullptr;
    views.enableCompass = nullptr;
    views.showTimeNotification = views.showFinalTimeNotification = nullptr;
    views.showNotification = nullptr;
    views.addExp = nullptr;
  }
  hub.End();
  SimulationEvents::UnsubscribeListener(this);
  if (instance == this) instance = nullptr;
}

void UIManager::OnEnable() {
  ViewCallbacks::OnEnable();
  Subscribe();
  // Arms a single recount of the players, 2 s of game time from now; Update performs it and sets
  // the time back to -1, which means none is due.
  recountAt = Time::GameTime() + 2;
}

void UIManager::OnDisable() {
  SimulationEvents::UnsubscribeListener(this);
  // A flash or trail under way is dropped, so enabling the HUD again does not resume an old one.
  // -1 is the trail's idle value, while 0 and above is a running clock.
  healthFlashing = false;
  trailClock = -1;
  ViewCallbacks::OnDisable();
}

void UIManager::OnGameStart(SimulationRunner&) { waitUpdate = true; }
void UIManager::OnGameResync(SimulationRunner&) { waitUpdate = true; }

// What the HUD animates itself: the damage trail, the heal flash, the kill eyes, the
// players' recount. Each ends with the HUD (nothing runs on another object).
void UIManager::Update() {
  if (!Bound()) return;
  const float dt = Time::DeltaTime();
  if (recountAt >= 0 && Time::GameTime() >= recountAt) {
    recountAt = -1;
    if (const Frame* f = Verified()) UpdatePlayersAlive(*f);
  }
  const Frame* predicted = Predicted();
  // May be null, for instance while nobody is watched. The trail's clock still runs then; only the
  // redraw is left out.
  const CharacterFields* c = predicted != nullptr ? predicted->Get<CharacterFields>(Watched()) : nullptr;
  if (trailClock >= 0) {
    trailClock += dt;
    // Example with a trail going from 100 to 60: until 1 s it stays at 100, at 1.5 s t is 0.5 and
    // the eased value 0.5, giving 80, and at 2 s it reaches 60 and the clock goes idle.
    const float t = std::clamp((trailClock - 1.0f) / 1.0f, 0.0f, 1.0f);  // after 1 s, over 1 s
    const float eased = -(std::cos(float(M_PI) * t) - 1) / 2;            // in-out sine
    currentDamage = trailFrom + (trailTarget - trailFrom) * eased;
    if (t >= 1) trailClock = -1;
    if (c != nullptr) UpdateHealth(*c);
  }
  if (healthFlashing) {
    // The level falls by 1 per second from 1, so the flash fades from alpha 0.8 to nothing in one
    // second.
    healthFlashLevel = std::max(0.0f, healthFlashLevel - dt);
    healthFlash->color.a = healthFlashLevel * 0.8f;
    if (healthFlashLevel <= 0) healthFlashing = false;
  }
  if (killEyesAlpha > 0) {
    // Unscaled time: the eyes fade in 2 s of real time even when the game's time scale is changed.
    killEyesAlpha = std::max(0.0f, killEyesAlpha - Time::UnscaledDeltaTime() / 2);
    killEyes->color.a = killEyesAlpha;
  }
}

// ---- the simulation's events ----

void UIManager::Subscribe() {
  noticeText.reserve(128);  // the longest term and a name or number: made before the match
  // Drops earlier subscriptions of this HUD first, so enabling it again does not make each event
  // arrive twice.
  SimulationEvents::UnsubscribeListener(this);
  // The validity test matters: with nobody watched, an event carrying an empty reference would
  // otherwise compare equal to the empty Watched.
  auto watched = [](EntityRef e) { return e.IsValid() && e == Watched(); };
  SimulationEvents::Subscribe<EventCharacterTurnIntoBoss>(this, [this, watched](const EventCharacterTurnIntoBoss& e) {
    const Frame* f = Predicted();
    if (f == nullptr || !Watched().IsValid()) return;
    if (watched(e.character)) {
      for (GameObject* o : characterGo) hud::SetShown(o, !e.active);
      for (GameObject* o : bossGo) hud::SetShown(o, bool(e.active));
      hud::SetShown(buttonAim, !e.active);
      UpdateActiveWeaponSlots(*f, e.character);
      // Overrides the aim button set above: back in kid form, the event's attack mode decides
      // which of the melee, aim and ranged buttons show.
      if (!e.active) AttackButtons(e.attackMode, false);
    } else if (e.active) {
      const CharacterFields* c = f->Get<CharacterFields>(e.character);
      if (c != nullptr && PanelNotifications::instance != nullptr) {
        noticeText.assign(Localisation::Current().Term("GameMessageHorrorAppeared"));
        // Appends the horror's id to the term, padded to four digits: 7 becomes 0007 and 1001
        // stays 1001. The notice is for other characters' transformations, as the watched one took
        // the branch above.
        fmt::format_to(std::back_inserter(noticeText), "{:04}", c->skins.idHorror);
        PanelNotifications::instance->ShowNotification(noticeText, 0.8f, true, -150);
      }
    }
  });
  SimulationEvents::Subscribe<EventPlayerDefeated>(this, [this, watched](const EventPlayerDefeated& e) {
    const Frame* f = Predicted();
    if (f == nullptr || !Watched().IsValid()) return;
    // The dying event can start the same flash. KillFlash reads the total from the frame rather
    // than adding one, so hearing both events does not count a kill twice.
    if (e.countKillStat && watched(e.sourcePlayer)) KillFlash(e.sourcePlayer);
    // The controls go with the watched character's defeat; UpdateUI shows them again when it is
    // given a character that is not killed.
    if (watched(e.defeatedPlayer)) hud::SetShown(touchController, false);
    UpdatePlayersAlive(*f);
  });
  SimulationEvents::Subscribe<EventCharacterExile>(this, [this](const EventCharacterExile& e) {
    const Frame* v = Verified();
    if (v == nullptr || !Watched().IsValid()) return;
    if (const CharacterFields* c = v->Get<CharacterFields>(e.character); c != nullptr && PanelNotifications::instance)
      PanelNotifications::instance->ShowDisconnection(c->nickName.ToString());
    if (const Frame* p = Predicted()) UpdatePlayersAlive(*p);
  });
  SimulationEvents::Subscribe<EventCharacterAimState>(this, [this, watched](const EventCharacterAimState& e) {
    if (watched(e.character)) ChangeAim(e.active);
  });
  SimulationEvents::Subscribe<EventCharacterPickItem>(this, [this, watched](const EventCharacterPickItem& e) {
    // Here the number of pieces comes with the event, in weaponId; the closet and costume-use
    // events go through pocOf and read it from the predicted frame instead.
    if (watched(e.character) && e.pickId == PickItemType::POC) UpdatePOC(e.weaponId);
  });
  SimulationEvents::Subscribe<EventCharacterCrouchState>(this, [this, watched](const EventCharacterCrouchState& e) {
    if (watched(e.character)) ChangeCrouch(e.active);
  });
  SimulationEvents::Subscribe<EventCharacterDoDamage>(this, [this, watched](const EventCharacterDoDamage& e) {
    if (!watched(e.targetCharacter)) return;
    const Frame* f = Predicted();
    const CharacterFields* c = f != nullptr ? f->Get<CharacterFields>(e.targetCharacter) : nullptr;
    // As a horror the health group is hidden, so damage to that form moves neither the bar nor the
    // trail.
    if (c == nullptr || c->isBoss) return;
    // The bar drops at once while currentDamage still holds the old value. With 100 maximum and a
    // hit from 100 to 70, the bar shows 0.7 and the trail 1.0; StartDamageTrail then lets the
    // trail follow.
    UpdateHealth(*c);
    StartDamageTrail();
  });
  SimulationEvents::Subscribe<EventCharacterDoHeal>(this, [this, watched](const EventCharacterDoHeal& e) {
    if (watched(e.character)) HealthFromEvent(e.character);
  });
  SimulationEvents::Subscribe<EventCharacterUpdateHp>(this, [this, watched](const EventCharacterUpdateHp& e) {
    if (watched(e.character)) HealthFromEvent(e.character);
  });
  SimulationEvents::Subscribe<EventOnHelpingDying>(this, [this, watched](const EventOnHelpingDying& e) {
    if (watched(e.target) && e.finish) HealthFromEvent(e.target);
  });
  // Answers -1 when the character is not the watched one or has no CharacterFields. 0 is a real
  // count, so callers test for n >= 0.
  auto pocOf = [watched](EntityRef character) -> int32_t {
    const Frame* f = Predicted();
    const CharacterFields* c = f != nullptr && watched(character) ? f->Get<CharacterFields>(character) : nullptr;
    return c != nullptr ? c->pieceOfCostumeCount : -1;
  };
  SimulationEvents::Subscribe<EventCharacterUsePOC>(this, [this, pocOf](const EventCharacterUsePOC& e) {
    if (int32_t n = pocOf(e.character); n >= 0) UpdatePOC(n);
  });
  SimulationEvents::Subscribe<EventCharacterAttackState>(this, [this, watched](const EventCharacterAttackState& e) {
    if (!watched(e.character)) return;
    const Frame* f = Predicted();
    const CharacterFields* c = f != nullptr ? f->Get<CharacterFields>(e.character) : nullptr;
    AttackButtons(e.attackMode, c != nullptr && c->isBoss);
  });
  SimulationEvents::Subscribe<EventCharacterHideInClosetAction>(this, [this, watched](const EventCharacterHideInClosetAction& e) {
    if (watched(e.character)) HideButtons(true);
  });
  auto hideOut = [this, pocOf](EntityRef character) {
    if (int32_t n = pocOf(character); n >= 0) {
      // The buttons return only for the watched character. Both ways out of a closet, by choice or
      // for lack of oxygen, come through here.
      HideButtons(false);
      UpdatePOC(n);
    }
  };
  SimulationEvents::Subscribe<EventCharacterHideOutClosetAction>(this, [hideOut](const EventCharacterHideOutClosetAction& e) {
    hideOut(e.character);
  });
  SimulationEvents::Subscribe<EventCharacterHideOutNoOxygenClosetAction>(
      this, [hideOut](const EventCharacterHideOutNoOxygenClosetAction& e) { hideOut(e.character); });
  SimulationEvents::Subscribe<EventOnDyingState>(this, [this, watched](const EventOnDyingState& e) {
    if (watched(e.source) && e.countKillStat) KillFlash(e.source);
  });
  SimulationEvents::Subscribe<EventOnEndDropAll>(this, [this, watched](const EventOnEndDropAll& e) {
    if (const Frame* v = Verified(); v != nullptr && watched(e.character)) UpdateUI(*v, e.character);
  });
  SimulationEvents::Subscribe<EventSpectatingChange>(this, [this, watched](const EventSpectatingChange& e) {
    // -1 means that the event concerns neither side of interest. A count of 0 is valid and hides
    // the spectator badge; if the watched player is both old and new, the old count is used.
    int32_t count = -1;
    if (watched(e.oldPlayer)) count = e.oldCount;
    else if (watched(e.newPlayer)) count = e.newCount;
    if (count < 0) return;
    hud::SetShown(spectatorsBack, count > 0);
    spectatorsAmount->text = std::to_string(count);
  });
  SimulationEvents::Subscribe<EventTryTransformInPortal>(this, [this, watched](const EventTryTransformInPortal& e) {
    if (watched(e.character)) Toast("GameplayNoTransformPortal", true);
  });
  SimulationEvents::Subscribe<EventOnGetKey>(this, [this, watched](const EventOnGetKey& e) {
    if (watched(e.character)) ActiveKey();
  });
  SimulationEvents::Subscribe<EventOnUseKey>(this, [this, watched](const EventOnUseKey& e) {
    if (watched(e.character)) DisableKey();
  });
  SimulationEvents::Subscribe<EventCharacterNoAmmo>(this, [this, watched](const EventCharacterNoAmmo& e) {
    if (!watched(e.character)) return;
    // The slot number comes from the simulation and the cells from the controls, so it is checked
    // before indexing. The toast below appears either way.
    if (e.weaponSlot >= 0 && size_t(e.weaponSlot) < weaponSlots.size()) {
      weaponSlots[size_t(e.weaponSlot)]->FlashRedWeapon();
    } else {
      // Static, so the warning is written once per run of the program, not once per HUD or match.
      static bool logged = false;  // an index the HUD has no cell for changes nothing
      if (!logged) EngineLog::Warning(fmt::format("HUD: no-ammunition event for slot {} of {}", e.weaponSlot, weaponSlots.size()));
      logged = true;
    }
    Toast("GameMessageNoAmmo");
  });
  SimulationEvents::Subscribe<EventCharacterMsjFullHealth>(this, [this, watched](const EventCharacterMsjFullHealth& e) {
    if (watched(e.character)) Toast("GameMessageNoHealth");
  });
  SimulationEvents::Subscribe<EventCharacterMsjNoPocs>(this, [this, watched](const EventCharacterMsjNoPocs& e) {
    if (watched(e.character)) Toast("GameMessageNoPocs", false, std::to_string(e.pocs));
  });
  SimulationEvents::Subscribe<EventCharacterMsjOtherHorror>(this, [this, watched](const EventCharacterMsjOtherHorror& e) {
    if (watched(e.character)) Toast("GameMessageOtherHorror");
  });
}

void UIManager::Toast(const std::string& term, bool overridePrevious, const std::string& hash) {
  if (PanelNotifications::instance == nullptr) return;
  // noticeText is a shared buffer, also used for the horror's notice. Each use assigns it anew,
  // and reusing it keeps the room reserved in Subscribe.
  noticeText.assign(Localisation::Current().Term(term));
  // Each '#' in the term is replaced by the given text: "Need #" with "3" becomes "Need 3". The
  // search goes on behind the inserted text, so a '#' inside that text is not replaced again and
  // the loop ends.
  if (!hash.empty())
    for (size_t at = noticeText.find('#'); at != std::string::npos; at = noticeText.find('#', at + hash.size()))
      noticeText.replace(at, 1, hash);
  PanelNotifications::instance->ShowToast(noticeText, overridePrevious, kToastY);
}

void UIManager::KillFlash(EntityRef source) {
  const Frame* f = Predicted();
  const CharacterFields* c = f != nullptr ? f->Get<CharacterFields>(source) : nullptr;
  // Without CharacterFields the old number stays, but the eyes still light up.
  if (c != nullptr) killsLabel->text = std::to_string(c->stat_Kills);
  // The level lives in killEyesAlpha, which Update lowers and copies to the image. Setting the
  // image's colour alone would not start the fade.
  killEyesAlpha = 1;
  killEyes->color = {1, 1, 1, 1};
}

void UIManager::HealthFromEvent(EntityRef character) {
  const Frame* f = Predicted();
  const CharacterFields* c = f != nullptr ? f->Get<CharacterFields>(character) : nullptr;
  if (c == nullptr) return;
  // Fixed point with 16 fractional bits: a raw value of 4915200 is 75 health points. The division
  // runs in double, and only the result is narrowed to float.
  currentDamage = float(double(c->currentHealthPoints.raw) / 65536.0);
  // A heal or correction ends a running trail. currentDamage was just set to the present health,
  // so the trail lies level with the bar.
  trailClock = -1;
  UpdateHealth(*c);
  // Has to follow UpdateHealth, which clears the flash each time it runs.
  FlashHealth();
}

void UIManager::FlashHealth() {
  healthFlashing = true;
  healthFlashLevel = 1;
}

void UIManager::StartDamageTrail() {
  const Frame* f = Predicted();
  const CharacterFields* c = f != nullptr ? f->Get<CharacterFields>(Watched()) : nullptr;
  if (c == nullptr) return;
  // Starts from where the trail stands now, not from the last health value. A second hit during
  // the glide therefore continues from the drawn position and waits its full second again.
  trailFrom = currentDamage;
  trailTarget = float(double(c->currentHealthPoints.raw) / 65536.0);
  trailClock = 0;
}

// ---- the refresh ----

void UIManager::UpdateUI(const Frame& frame, EntityRef character) {
  // Does nothing outside the tutorial and the game, or before the widgets are bound.
  if (!InPlay() || !Bound()) return;
  const CharacterFields* c = frame.Get<CharacterFields>(character);
  if (c == nullptr) return;
  for (GameObject* o : characterGo) hud::SetShown(o, !c->isBoss);
  for (GameObject* o : bossGo) hud::SetShown(o, bool(c->isBoss));
  hud::SetShown(buttonAim, !c->isBoss);
  killsLabel->text = std::to_string(c->stat_Kills);
  UpdatePlayersAlive(frame);
  ChangeCrouch(c->isCrouch);
  // Set before UpdateHealth, which draws the trail from it: after a full refresh the trail and the
  // bar are level.
  currentDamage = float(double(c->currentHealthPoints.raw) / 65536.0);
  UpdateHealth(*c);
  ChangeAim(c->isAim);
  UpdatePOC(c->pieceOfCostumeCount);
  hud::SetShown(touchController, !c->isKilled);
  UpdateActiveWeaponSlots(frame, character);
  const auto items = frame.ReadList(c->inventorySlots());
  // Limited by both lengths, since the list may hold more or fewer items than there are cells. For
  // a horror this also fills the cells that UpdateActiveWeaponSlots has just hidden without
  // setting their contents.
  for (size_t i = 0; i < items.size() && i < weaponSlots.size(); ++i)
    weaponSlots[i]->SetSlot(frame, character, items[i], int32_t(i) == c->selectedItem, int32_t(i));
  // -1 stays when nothing is selected, the item is neither weapon nor heal, or the game data is
  // absent; AttackButtons then hides all three buttons.
  int32_t mode = -1;
  int32_t aimType = 0;  // the crosshair's shape: the selected weapon's, 0 for a heal item or none
  if (c->selectedItem >= 0 && size_t(c->selectedItem) < items.size()) {
    const Inventory& item = items[size_t(c->selectedItem)];
    if (item.itemType == InventoryType::Weapon) {
      if (const auto& info = MasterData::gameInfoData()) {
        const auto& weapon = info->GetWeapon(item.weapon.weaponGameData);
        mode = weapon.attackMode;
        aimType = weapon.aimType;
      }
    } else if (item.itemType == InventoryType::Heal) {
      mode = item.heal.healMode;
    }
  }
  AttackButtons(mode, c->isBoss);
  if (aimTarget != nullptr) aimTarget->SetAimType(aimType);
  const bool hasKey = frame.Has<KeyPorter>(character);
  hud::SetShown(keyIcon, hasKey);
  if (hasKey) ActiveKey();
  else DisableKey();
}

// Mode 0 shows melee, a mode above 0 shows the ranged button, and a negative one shows nothing.
// Modes 5 and 6 use the ranged button with the heal picture and no aim button: 5 gives heal alone,
// 1 gives aim and shot. A horror gets none of the three.
void UIManager::AttackButtons(int32_t m, bool isBoss) {
  hud::SetShown(buttonMelee, m == 0 && !isBoss);
  hud::SetShown(buttonAim, m > 0 && !isBoss && m != 5 && m != 6);
  hud::SetShown(buttonRanged, m > 0 && !isBoss);
  if (buttonRangedIcon != nullptr) buttonRangedIcon->sprite = hud::GetSprite(m == 5 || m == 6 ? "ControlHeal" : "ControlShot");
}

void UIManager::UpdateActiveWeaponSlots(const Frame& frame, EntityRef character) {
  const CharacterFields* c = frame.Get<CharacterFields>(character);
  if (c == nullptr) return;
  const auto items = frame.ReadList(c->inventorySlots());
  // Walks the cells, not the items, so that leftover cells are hidden: with two items and four
  // cells, 0 and 1 show and 2 and 3 go. A horror has all of them hidden.
  for (size_t i = 0; i < weaponSlots.size(); ++i) {
    GameObject* cell = weaponSlots[i]->gameObject();
    if (c->isBoss) {
      hud::SetShown(cell, false);
    } else if (i < items.size()) {
      hud::SetShown(cell, true);
      weaponSlots[i]->SetSlot(frame, character, items[i], int32_t(i) == c->selectedItem, int32_t(i));
    } else {
      hud::SetShown(cell, false);
    }
  }
}

void UIManager::UpdateHealth(const CharacterFields& c) {
  // Every redraw ends a flash, including the ones the trail makes in Update. Whoever wants a flash
  // starts it after this call.
  healthFlashing = false;
  healthFlash->color.a = 0;
  const float max = float(double(c.maxHealthPoints.raw) / 65536.0);
  // A character without maximum health shows an empty bar (nothing to divide by).
  const float health = max > 0 ? float(double(c.currentHealthPoints.raw) / 65536.0) / max : 0.0f;
  const float trail = max > 0 ? currentDamage / max : 0.0f;
  healthBar->type = healthTrail->type = Image::Type::Filled;
  healthBar->fillAmount = std::clamp(health, 0.0f, 1.0f);
  // The trail is at least as long as the bar: if health rises above the trail's position, the
  // trail is drawn level with it and not behind it.
  healthTrail->fillAmount = std::clamp(std::max(trail, health), 0.0f, 1.0f);
  healthBar->color = health < 0.25f ? Color{0.95f, 0.25f, 0.25f, 1} : Color{0.35f, 0.85f, 0.35f, 1};
  // These fractions are kept unclamped, unlike the bars' fill amounts; healthColour carries health
  // in red and the trail in green.
  shown.healthFraction = health;
  shown.trailFraction = trail;
  shown.healthColour = {health, trail, 0, 1};
  // Rounded up, so a character with 0.3 points left reads 1 and not 0; values below zero read 0.
  healthBarLabel->text = fmt::format("{}", int(std::ceil(std::max(0.0, double(c.currentHealthPoints.raw) / 65536.0))));
  // Strictly under a quarter, like the bar's red: with 100 maximum, 25 is still normal and 24.9 is
  // low. Without maximum health the warning stays off.
  hud::SetShown(lowHealth, max > 0 && float(double(c.currentHealthPoints.raw) / 65536.0) < max * 0.25f);
}

int32_t UIManager::PiecesHorror() const {
  const auto& info = MasterData::gameInfoData();
  if (!info) return 0;
  // A map number of 0 or more set on the HUD has precedence; a negative one means asking the
  // runner. ActiveKey follows the same rule.
  int32_t map = idMap;
  if (map < 0)
    if (SimulationRunner* r = Runner()) map = r->Description().idMap;
  // An unknown map gives 0 pieces, which UpdatePOC treats as no costume to complete.
  if (map < 0 || size_t(map) >= info->listMaps.size()) return 0;
  return info->listMaps[size_t(map)].piecesHorror;
}

void UIManager::UpdatePOC(int32_t poc) {
  const int32_t needed = PiecesHorror();
  // No pieces needed on this map: the bar stays empty and nothing lights.
  const float ratio = needed > 0 ? float(poc) / float(needed) : 0.0f;
  customeBar->type = Image::Type::Filled;
  // With 4 needed, 3 pieces fill 0.75 and read "3/4". With 5 the fill stays at 1, the label reads
  // "5/4" and the icon is lit.
  customeBar->fillAmount = std::clamp(ratio, 0.0f, 1.0f);
  customeBarLabel->text = fmt::format("{}/{}", poc, needed);
  const bool all = needed > 0 && ratio >= 1;
  hud::SetShown(allFourCrystalsVFX, all);
  horrorIcon->color = {1, 1, 1, all ? kHorrorIconLit : kHorrorIconDim};
}

void UIManager::UpdatePlayersAlive(const Frame& frame) {
  if (!InPlay()) return;
  SimulationRunner* r = Runner();
  // Without a running simulation the label keeps its last number and does not drop to 0.
  if (r == nullptr || !r->IsRunning()) return;
  int alive = 0;
  // Counts the characters that are not killed, whatever their form or team, so a dying one still
  // counts until isKilled is set.
  for (EntityRef e : frame.Filter<CharacterFields>())
    if (!frame.Get<CharacterFields>(e)->isKilled) ++alive;
  playersLabel->text = std::to_string(alive);
}

void UIManager::ChangeCrouch(bool active) {
  if (crouchIcon != nullptr) crouchIcon->color = active ? kButtonGame : Color{0.15f, 0.15f, 0.2f, 0.7f};
}
void UIManager::ChangeAim(bool active) {
  if (iconAim != nullptr) iconAim->color = active ? kButtonGame : Color{0.15f, 0.15f, 0.2f, 0.7f};
}

void UIManager::ActiveKey() {
  hud::SetShown(keyIcon, true);
  int32_t map = idMap;
  if (map < 0)
    if (SimulationRunner* r = Runner()) map = r->Description().idMap;
  auto* image = keyIcon->GetComponent<Image>();
  // The glow depends on the map: pink on 0 and 1, blue on 2. On another map only the plain icon
  // appears.
  if (map == 0 || map == 1) {
    if (image != nullptr) image->color = colorPinkKey;
    hud::SetShown(pinkKeyGlow, true);
  } else if (map == 2) {
    if (image != nullptr) image->color = colorBlueKey;
    hud::SetShown(blueKeyGlow, true);
  }
}

void UIManager::DisableKey() {
  hud::SetShown(keyIcon, false);
  // Both glows go off without asking for the map, so this also works once the runner is gone.
  hud::SetShown(pinkKeyGlow, false);
  hud::SetShown(blueKeyGlow, false);
}

void UIManager::HideButtons(bool hide) {
  for (HideGo& h : buttonsHide) {
    if (hide) {
      // Remembers what was visible at the moment of hiding. A ranged button that was off because a
      // melee weapon is selected therefore stays off when the character comes out.
      h.lastState = h.go->activeSelf();
      h.go->SetActive(false);
    } else if (h.lastState) {
      h.go->SetActive(true);
    }
  }
}

void UIManager::SetupFriendInfo(const Frame& frame, EntityRef character) {
  const CharacterFields* c = frame.Get<CharacterFields>(character);
  // Stays invalid when there is no mate. An empty team id is excluded first, or players without a
  // team would all match one another; among several matches the first in the frame's order is
  // taken.
  EntityRef mate;
  if (c != nullptr && !c->teamId.IsEmpty())
    for (EntityRef e : frame.Filter<CharacterFields>())
      if (e != character && frame.Get<CharacterFields>(e)->teamId == c->teamId) {
        mate = e;
        break;
      }
  hud::SetShown(duosFriendInfo, mate.IsValid());
  // Called without a mate too, with an invalid reference, so the receiver can tell that there is
  // nobody to show.
  if (setupFriendInfo) setupFriendInfo(mate);
}

FP UIManager::GetTimeLeftGame() const {
  const Frame* f = Verified();
  const SingletonPortal* p = f != nullptr ? Portal(*f) : nullptr;
  if (p == nullptr) return FP(0);
  // The three phases of the portal's timing added up: 10, 20 and 30 s left make 60. Without a
  // verified frame or a portal the answer is 0, the same as for time run out.
  return p->portalTimeToNotification + p->portalTimeToAppear + p->portalTimeToEnd;
}

// ---- client notifications ----

void UIManager::OnLocalPlayerInstantiated(PlayerView* view) {
  const Frame* v = Verified();
  if (v == nullptr || view == nullptr || !Bound()) return;
  const EntityRef e = view->Entity();
  const CharacterFields* c = v->Get<CharacterFields>(e);
  if (c == nullptr) return;
  // Set before the first draw, so a new character starts with the trail level with its health and
  // not with a former character's value.
  currentDamage = float(double(c->currentHealthPoints.raw) / 65536.0);
  UpdateHealth(*c);
  killsLabel->text = "0";
  UpdatePlayersAlive(*v);
  UpdatePOC(c->pieceOfCostumeCount);
  ChangeCrouch(false);
  ChangeAim(false);
  // The slots come from the predicted frame, the rest from the verified one. The predicted frame
  // may not hold the character yet; UpdateActiveWeaponSlots then changes nothing.
  if (const Frame* p = Predicted()) UpdateActiveWeaponSlots(*p, e);
  SetupFriendInfo(*v, e);
}

void UIManager::OnOtherPlayerInstantiated(PlayerView* view) {
  const Frame* v = Verified();
  const EntityRef w = Watched();
  if (v == nullptr || view == nullptr || !w.IsValid() || !Bound()) return;
  const CharacterFields* a = v->Get<CharacterFields>(w);
  const CharacterFields* b = v->Get<CharacterFields>(view->Entity());
  // Covers a teammate whose view appears after the watched player's, when SetupFriendInfo may have
  // found nobody. Empty team ids are refused here too, so two players without a team are not taken
  // for mates.
  if (a == nullptr || b == nullptr || a->teamId.IsEmpty() || a->teamId != b->teamId) return;
  hud::SetShown(duosFriendInfo, true);
  if (setupFriendInfo) setupFriendInfo(view->Entity());
}

void UIManager::OnBeginGame() {
  // The mate is searched again as the game begins, since the earlier search ran when the local
  // view appeared.
  if (const Frame* v = Verified(); v != nullptr && Bound()) SetupFriendInfo(*v, Watched());
}

// Sets only the key and the friend's panel from the new view; health, pieces and slots are
// UpdateUI's work.
void UIManager::ChangePlayerView(PlayerView* view) {
  const Frame* v = Verified();
  if (v == nullptr || view == nullptr || !Bound()) return;
  if (v->Has<KeyPorter>(view->Entity())) ActiveKey();
  else DisableKey();
  SetupFriendInfo(*v, view->Entity());
}

// ---- bound to controls ----

void UIManager::DoTap() {
  InputManager* input = InputManager::instance;
  // A tap while the movement is already locked is ignored; DoPress does the unlocking.
  if (input == nullptr || input->MovementLocked) return;
  const double now = Time::GameTime();
  // Two taps less than 0.5 s of game time apart lock the movement: 10.0 and 10.3 do, 10.0 and 10.6
  // do not, and the tap at 10.6 then counts as the first of a new pair.
  if (now - _tapTimer < 0.5) {
    // The pair is used up, so a later tap starts a new one instead of joining the second tap.
    _tapTimer = 0;
    input->MovementLocked = true;
    hud::SetShown(joystickLockIcon, true);
  } else {
    _tapTimer = now;
  }
}

void UIManager::DoPress() {
  InputManager* input = InputManager::instance;
  // Acts only on a locked joystick, so ordinary presses pass through without effect and do not
  // disturb the tap timer.
  if (input == nullptr || !input->MovementLocked) return;
  input->MovementLocked = false;
  hud::SetShown(joystickLockIcon, false);
}

void UIManager::OnKeyTap() { Toast("GameMessageKey", true); }

}  // namespace ht
