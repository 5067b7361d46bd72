// What the match director needs of its neighbours in a match: the character views and
// the world presentation (cameras, HUD, touch input, spectating points, end cinematics),
// the end-of-match screens and in-match notices, and analytics. Each is a narrow
// interface that its layer installs when it exists; until then a headless form stands
// in (client/online/headless_match.h), which records every call and plays each
// cinematic and camera path as finished at once, so a headless match runs through to
// its end screens. What the director needs of the profile is in ProfileServices
// (social_services.h).
//
//   MatchWorld::Install(&myWorld);   // the world layer, when the map scene loads
//   MatchWorld::Get().PlayerCamera(); // the director
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/simengine/entity.h"
#include "simulation/model/character_fields.h"
#include "simulation/model/end_game_type.h"

namespace ht {

class Frame;
class GameObject;
class PlayerView;  // a character's view (character presentation); only passed on here

// The end-of-match cinematic scenes and the looks they show.
enum class EndCinematicScene : int32_t { KidEndWorld = 0, KidWin = 1, KidWinPortal = 2, HorrorDeath = 3 };
struct EndCinematic {
  int32_t characterId = 0, skinId = 0, backpackId = 0;
  EndCinematicScene scene = EndCinematicScene::KidEndWorld;
  bool doReset = false;
  float delaySeconds = 0;
};

// How a character view is read (the character presentation fills these in): its entity
// and its scene object. The headless world asks them for views it was not given itself.
struct MatchViewLookup {
  static inline std::function<EntityRef(const PlayerView*)> entity;
  static inline std::function<GameObject*(const PlayerView*)> object;
};

// Character views, cameras, HUD, touch input, spectating points and cinematics.
class MatchWorld {
 public:
  virtual ~MatchWorld() = default;
  // The view's character entity and scene object (none for an unknown view).
  virtual EntityRef ViewEntity(const PlayerView* view) = 0;
  virtual GameObject* ViewObject(const PlayerView* view) = 0;
  // The follow camera points at the watched view.
  virtual void FollowView(PlayerView* view) = 0;
  // The intro fly-over of the map around a view, and whether its path still moves.
  virtual void StartMapCamera(PlayerView* view) = 0;
  virtual bool MapCameraMoving() = 0;
  // The follow camera takes the priority.
  virtual void PlayerCamera() = 0;
  // The in-match HUD's object on or off, and its wait panel hidden at once.
  virtual void SetHudActive(bool active) = 0;
  virtual void HideHudWaitPanel() = 0;
  // The whole HUD refreshed for a character, its tracker list rebuilt without the
  // view's character, its damage marks cleared.
  virtual void RefreshHud(const Frame& verified, EntityRef character) = 0;
  virtual void ChangeTrackList(PlayerView* view) = 0;
  virtual void ClearDamageMarks() = 0;
  // The match's time value of the HUD (seconds, constant for a match).
  virtual double MatchTimeSeconds() = 0;
  virtual void AllowMultiTouch() = 0;
  virtual void ResetAttackButtons() = 0;
  // The input source sends one more input even without a local view.
  virtual void SendLastInput() = 0;
  // Spectating starts on this character's point (or the first one); the points are
  // marked dead or alive from the verified frame.
  virtual void SetInitSpectatePoint(EntityRef character) = 0;
  virtual void CheckSpectateDeads() = 0;
  // Plays an end cinematic; `finished` runs when it ends.
  virtual void PlayCinematic(const EndCinematic& cinematic, std::function<void()> finished) = 0;

  static MatchWorld& Get();
  static void Install(MatchWorld* world);  // null: the headless form again
};

// The end-of-match screens and the in-match notices.
class MatchScreens {
 public:
  // The end screen's stages; showing one sets the director's phase (Finish, Spectate,
  // GameOver), and the screen only moves forward through them.
  enum class GameOverStage : int32_t { None = -1, Finish = 0, Spectate = 1, Resume = 2 };
  virtual ~MatchScreens() = default;
  virtual bool MenuDirectorExists() = 0;
  // The menu's canvases on or off (the end screens live there).
  virtual void SetMenuCanvasesActive(bool active) = 0;
  // The loading screen between lobby and match, hidden when shown.
  virtual void HideMatchWaitScreen() = 0;
  // The end screen: its left and right buttons, its spectate-exit button and the exit
  // confirmation; Setup stores the end and shows the Finish stage.
  virtual void ShowGameOverSideButtons(bool shown) = 0;
  virtual void ShowSpectateExitButton(bool shown) = 0;
  virtual void HideExitConfirmation() = 0;
  virtual void ResetGameOverStage() = 0;
  virtual void SetupGameOver(EndGameType type, const CharacterFields* winner, const CharacterFields& you) = 0;
  virtual void ShowGameOverStage(GameOverStage stage) = 0;
  // The winner banner with the winners' nicknames after `delaySeconds`.
  virtual void ShowWinBanner(const std::string& nicks, bool soloGame, float delaySeconds) = 0;
  virtual void HideWinBanner() = 0;
  // The kill feed; the second form adds the banner that the watched character won.
  virtual void ShowPlayerDefeated(const std::string& killer, const std::string& victim) = 0;
  virtual void ShowYouDefeatedPlayer(const std::string& killer, const std::string& victim) = 0;
  // The pick-up feed: an entry with an already localised text, only for the watched
  // character and never in the tutorial; weapons in their rarity's colour.
  virtual void ShowTakeItem(const std::string& text, PickItemType type, int32_t rarity, EntityRef character) = 0;
  // The reconnect screen's message box (a term key), with no action behind its button.
  virtual void ReconnectMessage(const std::string& term) = 0;

  static MatchScreens& Get();
  static void Install(MatchScreens* screens);
};

// The match's analytics events and the parameters they carry (the match flow's: the
// director's level start and end, kills, deaths, the portal escape and coins earned; the
// scene loader's scene-loaded event; the reconnect counter; the horror view's
// transformations and skill uses, each for the event's character).
class MatchAnalytics {
 public:
  virtual ~MatchAnalytics() = default;
  virtual void SetInt(const std::string& key, int32_t value) = 0;
  virtual void AddToInt(const std::string& key, int32_t amount) = 0;
  virtual void SetString(const std::string& key, const std::string& value) = 0;
  virtual void LevelStart() = 0;
  // `localDefeated`: the match ended by the local player's defeat (no "game_end").
  virtual void LevelEnd(bool win, const std::string& endType, bool localDefeated) = 0;
  virtual void GameKill(EntityRef source) = 0;
  virtual void GameDie(EntityRef target) = 0;
  virtual void GamePortalEscape() = 0;
  virtual void EarnVirtualCurrency(const std::string& currency, int32_t value, const std::string& source) = 0;
  virtual void SceneLoaded() = 0;
  virtual void GameTransformation(EntityRef character) = 0;  // "game_transformation"
  virtual void GameHorrorSkill(EntityRef character) = 0;     // "game_horror_skill"

  static MatchAnalytics& Get();
  static void Install(MatchAnalytics* analytics);
};

}  // namespace ht
