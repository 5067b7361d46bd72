/*
 * Answers the match director's service calls without a scene, a HUD or an analytics backend. Each
 * Get() hands out the installed implementation or, when there is none, a headless singleton that
 * logs the request and keeps a little state. The world part resolves views to entities and times
 * the fly-over, while the screens part also drives the match: ShowGameOverStage writes the phase
 * into GameDirector, and Exit goes through NetworkDirector. The singletons live as long as the
 * process, so their logs and stages carry over from match to match until they are cleared or
 * reset.
 */
#include "client/online/headless_match.h"

#include <fmt/format.h>

#include "client/online/game_director.h"
#include "client/online/game_manager.h"
#include "client/online/network_director.h"
#include "platform/engine/clock.h"
#include "platform/simengine/frame.h"

namespace ht {

namespace {
// Raw pointers that are never deleted here: the installer keeps ownership and must install null or
// another object before destroying its own. Null selects the headless form.
MatchWorld* installedWorld = nullptr;
MatchScreens* installedScreens = nullptr;
MatchAnalytics* installedAnalytics = nullptr;

const char* SceneName(EndCinematicScene scene) {
  switch (scene) {
    case EndCinematicScene::KidEndWorld: return "KidEndWorld";
    case EndCinematicScene::KidWin: return "KidWin";
    case EndCinematicScene::KidWinPortal: return "KidWinPortal";
    case EndCinematicScene::HorrorDeath: return "HorrorDeath";
  }
  // Reached only by a value without a case above, so a new scene shows up in the log as "?" until
  // it is named here.
  return "?";
}

bool InTutorial() {
  // Without a GameManager the answer is false, so a match run on its own records its feeds as a
  // normal game.
  return GameManager::instance && GameManager::instance->gameState == GameManager::GameState::Tutorial;
}
}  // namespace

MatchWorld& MatchWorld::Get() { return installedWorld ? *installedWorld : HeadlessMatchWorld::Instance(); }
void MatchWorld::Install(MatchWorld* world) { installedWorld = world; }
MatchScreens& MatchScreens::Get() { return installedScreens ? *installedScreens : HeadlessMatchScreens::Instance(); }
void MatchScreens::Install(MatchScreens* screens) { installedScreens = screens; }
MatchAnalytics& MatchAnalytics::Get() {
  return installedAnalytics ? *installedAnalytics : HeadlessMatchAnalytics::Instance();
}
void MatchAnalytics::Install(MatchAnalytics* analytics) { installedAnalytics = analytics; }

// ---- world -------------------------------------------------------------------------------

HeadlessMatchWorld& HeadlessMatchWorld::Instance() {
  static HeadlessMatchWorld world;
  return world;
}

EntityRef HeadlessMatchWorld::ViewEntity(const PlayerView* view) {
  // A registered view wins even if its entity is None. The lookup is asked only for a view that is
  // not null and only when the hook is set, as calling an empty std::function would throw.
  auto it = views.find(view);
  if (it != views.end()) return it->second.entity;
  return view && MatchViewLookup::entity ? MatchViewLookup::entity(view) : EntityRef::None();
}

GameObject* HeadlessMatchWorld::ViewObject(const PlayerView* view) {
  auto it = views.find(view);
  // A view registered without an object returns null here and does not fall through to the lookup.
  if (it != views.end()) return it->second.object;
  return view && MatchViewLookup::object ? MatchViewLookup::object(view) : nullptr;
}

void HeadlessMatchWorld::FollowView(PlayerView* view) {
  followed = view;
  const EntityRef e = ViewEntity(view);
  calls.push_back(fmt::format("FollowView {}", e.index));
}

void HeadlessMatchWorld::StartMapCamera(PlayerView*) {
  // Measured in game time: started at 12 with the default 5 seconds, the path ends at 17. A second
  // start replaces the end time.
  mapPathEndsAt = Time::GameTime() + mapPathSeconds;
  calls.push_back("StartMapCamera");
}

// Negative means no path was started. The end itself no longer counts as moving, so with an end of
// 17 the answer at 17 is false.
bool HeadlessMatchWorld::MapCameraMoving() { return mapPathEndsAt >= 0 && Time::GameTime() < mapPathEndsAt; }

void HeadlessMatchWorld::SetHudActive(bool active) {
  hudActive = active;
  calls.push_back(active ? "HudOn" : "HudOff");
}

void HeadlessMatchWorld::RefreshHud(const Frame&, EntityRef character) {
  calls.push_back(fmt::format("RefreshHud {}", character.index));
}

void HeadlessMatchWorld::SetInitSpectatePoint(EntityRef character) {
  spectateStart = character;
  calls.push_back(fmt::format("SetInitSpectatePoint {}", character.index));
}

void HeadlessMatchWorld::PlayCinematic(const EndCinematic& c, std::function<void()> finished) {
  // Logged before `finished` can run, so whatever the callback records comes after the cinematic's
  // own line.
  calls.push_back(fmt::format("PlayCinematic {} {} {} {} reset={} delay={}", SceneName(c.scene), c.characterId,
                              c.skinId, c.backpackId, c.doReset ? 1 : 0, c.delaySeconds));
  if (holdCinematics) {
    // Empty callbacks are held too, so the list's size is the number of cinematics waiting;
    // FinishCinematics skips them when calling.
    heldCinematics.push_back(std::move(finished));
  } else if (finished) {
    finished();
  }
}

void HeadlessMatchWorld::FinishCinematics() {
  // Moved out before any callback runs: a callback may start another cinematic, which would
  // otherwise grow the vector being walked. The new one waits for the next call.
  auto held = std::move(heldCinematics);
  heldCinematics.clear();
  for (auto& f : held)
    if (f) f();
}

// ---- screens ------------------------------------------------------------------------------

namespace {
// Room for as many kill-feed lines as a full match of kills shows, each for two
// nicknames of 45 bytes.
constexpr size_t kFeedLinesAMatch = 64, kFeedLineRoom = 96;
// The screens' calls a match makes after its intro: its end's, a spectator's, with room to spare.
constexpr size_t kCallsAMatch = 64;
}  // namespace

void HeadlessMatchScreens::AppendFeedLine(bool youDefeated, const std::string& killer, const std::string& victim) {
  if (spareFeedLines.empty()) {
    killFeed.emplace_back();
  } else {
    // Moving hands over the string's reserved buffer, and the string is still empty, so the text
    // can simply be appended. The emptied spare is then dropped.
    killFeed.push_back(std::move(spareFeedLines.back()));
    spareFeedLines.pop_back();
  }
  std::string& line = killFeed.back();
  // The 3 is the length of " > " and the bool adds one for "!". "!Kid > ALICE" needs 1 + 3 + 3 + 5
  // = 12. Two nicknames of 45 bytes need at most 94, which fits a spare's 96 without a new
  // allocation.
  line.reserve(size_t(youDefeated) + killer.size() + 3 + victim.size());
  if (youDefeated) line += '!';
  line.append(killer).append(" > ").append(victim);
}

HeadlessMatchScreens& HeadlessMatchScreens::Instance() {
  static HeadlessMatchScreens screens;
  return screens;
}

void HeadlessMatchScreens::SetMenuCanvasesActive(bool active) {
  menuCanvasesActive = active;
  calls.push_back(active ? "MenuCanvasesOn" : "MenuCanvasesOff");
  // Only switching the menu off marks a match's start; switching it on just records the call.
  if (active) return;
  // A match's intro: its kill feed's room, and the calls' for the rest of it (its end's
  // come in the middle of a frame).
  killFeed.reserve(killFeed.size() + kFeedLinesAMatch);
  calls.reserve(calls.size() + kCallsAMatch);
  // Room for the list itself comes first, then the loop only tops it up: if a match used 10
  // spares, 54 are left and the next intro makes 10.
  spareFeedLines.reserve(kFeedLinesAMatch);
  while (spareFeedLines.size() < kFeedLinesAMatch) spareFeedLines.emplace_back().reserve(kFeedLineRoom);
}

void HeadlessMatchScreens::SetupGameOver(EndGameType type, const CharacterFields* winner, const CharacterFields& you) {
  // Without a winner the record has hasWinner false and an empty winner nickname; the local
  // player's is always filled in.
  gameOvers.push_back({type, winner != nullptr, winner ? winner->nickName.ToString() : "", you.nickName.ToString()});
  calls.push_back(fmt::format("SetupGameOver {}", static_cast<int>(type)));
  // Has no effect if the stage is already at Finish or beyond, so ResetGameOverStage has to come
  // before the next match's end.
  ShowGameOverStage(GameOverStage::Finish);
}

void HeadlessMatchScreens::ShowGameOverStage(GameOverStage next) {
  // Compares the enum's numbers, so the order of its values matters. A repeated or earlier stage
  // is dropped without a log line and leaves the director's phase alone.
  if (static_cast<int32_t>(next) <= static_cast<int32_t>(stage)) return;
  stage = next;
  calls.push_back(fmt::format("GameOverStage {}", static_cast<int>(next)));
  // Stage and log are already updated here, so the screens also work without a match director.
  if (!GameDirector::instance) return;
  using Phase = GameDirector::GameState;
  switch (next) {
    case GameOverStage::Finish: GameDirector::instance->gameState = Phase::Finish; break;
    case GameOverStage::Spectate: GameDirector::instance->gameState = Phase::Spectate; break;
    // The names differ here: the Resume stage is the director's GameOver phase.
    case GameOverStage::Resume: GameDirector::instance->gameState = Phase::GameOver; break;
    case GameOverStage::None: break;
  }
}

void HeadlessMatchScreens::ShowWinBanner(const std::string& nicks, bool soloGame, float delaySeconds) {
  // The banner stays in this history after HideWinBanner, which only lowers bannerShown.
  banners.push_back({nicks, soloGame, delaySeconds});
  bannerShown = true;
}

void HeadlessMatchScreens::ShowPlayerDefeated(const std::string& killer, const std::string& victim) {
  // The tutorial keeps its defeats out of the feed, but the notification layer below is still
  // told.
  if (!InTutorial()) AppendFeedLine(false, killer, victim);
  if (defeatNotice) defeatNotice(killer, victim, false);
}

void HeadlessMatchScreens::ShowYouDefeatedPlayer(const std::string& killer, const std::string& victim) {
  if (!InTutorial()) AppendFeedLine(true, killer, victim);
  if (defeatNotice) defeatNotice(killer, victim, true);
}

void HeadlessMatchScreens::ShowTakeItem(const std::string& text, PickItemType type, int32_t rarity,
                                        EntityRef character) {
  // Told of every pick-up, whoever made it; the checks below limit only the recorded feed.
  if (takeItemNotice) takeItemNotice(text, type, rarity, character);
  GameDirector* director = GameDirector::instance;
  const EntityRef watched = director != nullptr ? director->EntityOf(director->currentPlayerView) : EntityRef::None();
  // The validity check matters when nobody is watched: without it, a None character would equal
  // the None used for a missing director and be recorded.
  if (InTutorial() || !watched.IsValid() || watched != character) return;
  takeItemFeed.push_back(fmt::format("{}|{}|{}", text, int(type), rarity));
}

void HeadlessMatchScreens::Exit() {
  calls.push_back("Exit");
  // The result screen, once its results were seen, ends the match's online part (the
  // map scene and the simulation go); then the exit button's way back to the menu.
  NetworkDirector* network = NetworkDirector::instance;
  if (network) network->EndDisconnect();
  // exitAction replaces only the way back to the menu; the online part has already been ended
  // above. With neither an action nor a network director, Exit just logs.
  if (exitAction) {
    exitAction();
  } else if (network) {
    network->ReturnToMainMenu(false);
  }
}

// ---- analytics ----------------------------------------------------------------------------

HeadlessMatchAnalytics& HeadlessMatchAnalytics::Instance() {
  static HeadlessMatchAnalytics analytics;
  return analytics;
}

void HeadlessMatchAnalytics::Add(const std::string& name, std::map<std::string, std::string> own) {
  // Copies the shared parameters as they are now, so later SetInt or SetString calls do not change
  // events already recorded.
  Event e{name, parameters};
  // The event's own value wins over a shared one of the same name, in this event only.
  for (auto& [k, v] : own) e.parameters[k] = v;
  events.push_back(std::move(e));
}

void HeadlessMatchAnalytics::LevelEnd(bool win, const std::string& endType, bool localDefeated) {
  // Parameters are all text, so the flags are written as "1" and "0".
  Add("level_end", {{"win", win ? "1" : "0"}, {"end_type", endType}, {"local_defeated", localDefeated ? "1" : "0"}});
}

void HeadlessMatchAnalytics::EarnVirtualCurrency(const std::string& currency, int32_t value,
                                                 const std::string& source) {
  Add("earn_virtual_currency", {{"currency", currency}, {"value", std::to_string(value)}, {"source", source}});
}

// An event recorded twice is listed twice, so the result can be compared with an expected
// sequence.
std::vector<std::string> HeadlessMatchAnalytics::Names() const {
  std::vector<std::string> names;
  for (const auto& e : events) names.push_back(e.name);
  return names;
}

}  // namespace ht
