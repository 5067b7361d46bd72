/*
 * Runs the local player's side of a match, from the opening camera flight to the results.
 * Simulation events arrive through subscriptions that are renewed when the runner's session
 * changes, and the match's end can also come through endRelay; both routes meet in EndGame. The
 * phase in gameState decides what is accepted: the intro needs MapPath, and the match totals are
 * sent from Game. localPlayerView is the player's own character and currentPlayerView the one
 * being watched, and the two may differ while spectating. The level end for analytics may be held
 * back after a defeat until the match's outcome is known.
 */
#include "client/online/game_director.h"

#include <algorithm>
#include <array>
#include <string>

#include "client/foundation/character_view_signals.h"
#include "client/foundation/device_manager.h"
#include "client/foundation/events_manager.h"
#include "client/foundation/graphics_director.h"
#include "client/foundation/renderer_sorting.h"
#include "client/foundation/tarvosk_utils.h"
#include "client/online/game_manager.h"
#include "client/online/simulation_runner.h"
#include "client/online/social_services.h"
#include "platform/engine/canvas.h"
#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"
#include "platform/engine/recorder.h"
#include "platform/engine/resources.h"
#include "platform/engine/scene.h"
#include "platform/engine/transform.h"
#include "platform/simengine/frame.h"
#include "simulation/model/commands.h"
#include "simulation/model/events.h"
#include "simulation/model/loot_zone_spawn.h"
#include "simulation/rules/teams_system.h"

namespace ht {

namespace {

using GameMode = GameExtraData::GameMode;

// The team queries of the rules read a frame without changing it; the runner hands
// out its frames read-only.
Frame& Query(const Frame& frame) { return const_cast<Frame&>(frame); }

GameMode SelectedMode() {
  // Without a profile nothing of the match is counted or reported.
  return ProfileServices::instance ? ProfileServices::instance->GameModeSelected() : GameMode::Private;
}

// The tutorial counts as play. A true result also guarantees that GameManager::instance is set,
// which ChangePlayerView relies on.
bool AppInPlay() {
  if (!GameManager::instance) return false;
  const auto s = GameManager::instance->gameState;
  return s == GameManager::GameState::Game || s == GameManager::GameState::Tutorial;
}

// An existing prefab of that path, else a bare canvas of that name (the HUD layer
// registers the real ones).
GameObject* CreateCanvas(const std::string& path, Transform* parent) {
  if (Engine::Current().resources().Exists(path)) {
    if (GameObject* o = Resources::Instantiate(path, parent)) return o;
  }
  // Takes the part after the last slash: "UI/Panels/CanvasGameplay" becomes "CanvasGameplay". A
  // path without a slash is used whole, because npos + 1 wraps to 0.
  GameObject* o = GameObject::Create(path.substr(path.rfind('/') + 1), parent);
  o->AddComponent<Canvas>();
  o->AddComponent<CanvasScaler>();
  return o;
}

// The intro runs on the app object so that it is not tied to the map scene's objects;
// it stops as soon as the director is gone. The wait conditions capture only a plain
// pointer to the director's reference (the compiler destroys a co_await operand's
// captures twice).
Sequence IntroSequence(Ref<GameDirector> director) {
  if (!director) co_return;
  const Ref<GameDirector>* d = &director;
  // Leaving MapPath makes InitGame ignore a further start event while the intro runs.
  director->gameState = GameDirector::GameState::RoundPlayer;
  co_await WaitSeconds(0.5f);
  // The condition also turns true when the director is gone, so that the wait cannot hang. That is
  // why a check of the director has to follow before anything uses it.
  co_await WaitUntil([d] { return !*d || (*d)->localPlayerView != nullptr; });
  if (!director) co_return;
  EventsManager::CastBeginCameraMap();
  if (NetworkDirector::instance) NetworkDirector::instance->SetPlayerTTL();
  MatchWorld& world = MatchWorld::Get();
  if (GameObject* watched = world.ViewObject(director->currentPlayerView)) {
    SoundEngine::PostEvent("Character_Spawn", watched);
    SoundEngine::PostEvent("Gameplay_Init", watched);
  }
  world.StartMapCamera(director->currentPlayerView);
  // The HUD stays hidden during the camera flight and comes back once the player camera has taken
  // over.
  world.SetHudActive(false);
  MatchScreens::Get().HideMatchWaitScreen();
  MatchScreens::Get().SetMenuCanvasesActive(false);
  co_await WaitUntil([d] { return !*d || !MatchWorld::Get().MapCameraMoving(); });
  if (!director) co_return;
  world.PlayerCamera();
  world.SetHudActive(true);
  // The phase becomes Game before the begin event is cast, so a listener that asks for the phase
  // already sees the running match.
  director->gameState = GameDirector::GameState::Game;
  world.AllowMultiTouch();
  EventsManager::CastBeginGame();
  EventsManager::CastToggleSeeThrough(false);
  MatchAnalytics::Get().LevelStart();
}

// Marks the end relay ready once the local view exists, checked at the end of each frame.
Sequence ReadyWait(Ref<GameDirector> director) {
  while (director && director->localPlayerView == nullptr) co_await WaitEndOfFrame();
  // The loop ends for two reasons, a local view or a lost director, so the director is tested
  // again. EndGame cannot produce results without a local view, hence readiness is declared only
  // after one exists.
  if (director && GameDirector::endRelay.setListenerReady) GameDirector::endRelay.setListenerReady(true);
}

}  // namespace

// ---- life cycle ------------------------------------------------------------------------

void GameDirector::Awake() {
  if (instance != nullptr && instance != this) {
    // One director per match: a second one (a map that brings its own and a layer that
    // adds one) would send every command and the results twice.
    duplicate_ = true;
    // The flag matters as well as the destruction: OnEnable and OnDisable do nothing for a
    // duplicate, and OnDestroy leaves `instance` alone because it points to the other director.
    Object::Destroy(this);
    return;
  }
  instance = this;
  Transform* parent = transform().parent();
  canvasGame = CreateCanvas("UI/Panels/CanvasGameplay", parent);
  canvasScalerFrontGame = CreateCanvas("UI/Panels/CanvasUIFront", parent);
  MatchWorld::Get().HideHudWaitPanel();
  // The hooks installed here capture nothing and look up `instance` when they are called. They may
  // therefore stay in place after this director is destroyed, and then report that there is
  // nothing to show.
  GraphicsDirector::hooks.matchDecoration = []() -> std::optional<GraphicsDirector::MatchDecoration> {
    if (!instance) return std::nullopt;
    return GraphicsDirector::MatchDecoration{instance->vfxAmbients, instance->listDecorationExtra};
  };
  // The gradient fog follows the character this director shows (the local one, or the
  // one spectated).
  GraphicsDirector::hooks.followedCharacterPosition = []() -> std::optional<Vector3> {
    if (!instance || instance->currentPlayerView == nullptr) return std::nullopt;
    GameObject* followed = MatchWorld::Get().ViewObject(instance->currentPlayerView);
    if (followed == nullptr) return std::nullopt;
    return followed->transform().position();
  };
  if (GraphicsDirector::instance) GraphicsDirector::instance->Setup();
  // Without a device manager the factor is 1, which makes a canvas scaler that matches width or
  // height follow the height.
  const float match = DeviceManager::instance ? DeviceManager::instance->GetCanvasScaler() : 1.0f;
  for (GameObject* canvas : {canvasGame, canvasScalerFrontGame})
    if (auto* scaler = canvas->GetComponent<CanvasScaler>()) scaler->matchWidthOrHeight = match;
  NetworkDirector::matchPhase = []() -> std::optional<GameState> {
    if (!instance) return std::nullopt;
    return instance->gameState;
  };
  // A setter that somebody else has installed is kept. This one also goes through `instance`, so
  // it serves a later director too.
  if (!NetworkDirector::menuReturn.setMatchPhase)
    NetworkDirector::menuReturn.setMatchPhase = [](GameState phase) {
      if (instance) instance->gameState = phase;
    };
}

// enabled_ has to be true before Subscribe is called, since Subscribe returns at once while it is
// false. If no session is running yet, Update makes up for it.
void GameDirector::OnEnable() {
  if (duplicate_) return;
  enabled_ = true;
  localViewListener_ =
      CharacterViewSignals::OnLocalPlayerInstantiated.Add([this](PlayerView* view) { OnLocalPlayerInstantiated(view); });
  Subscribe();
  if (endRelay.subscribe)
    endRelayListener_ = endRelay.subscribe([this](const EventUpdateEndGame& e) { OnEndEventListener(e); });
  readyWait_ = StartSequence(ReadyWait(Ref<GameDirector>(this)));
}

// Calling Subscribe every frame is cheap: it returns early while the runner and its generation are
// the ones already subscribed to.
void GameDirector::Update() {
  // A rejoin builds a new session: hear its events instead of the old one's.
  Subscribe();
  // The results came with no end for everybody after the local defeat (the player left
  // spectating, or never started).
  if (gameState == GameState::GameOver) SendHeldLevelEnd(false);
}

// The enabled_ test keeps the clean-up from running for a director that never got through
// OnEnable.
void GameDirector::OnDisable() {
  if (duplicate_ || !enabled_) return;
  enabled_ = false;
  // A level end still held at this point would otherwise be lost with the director, so it is
  // reported now as one without the match's end.
  SendHeldLevelEnd(false);
  if (endRelay.setListenerReady) endRelay.setListenerReady(false);
  if (endRelayListener_ != 0 && endRelay.unsubscribe) endRelay.unsubscribe(endRelayListener_);
  endRelayListener_ = 0;
  CharacterViewSignals::OnLocalPlayerInstantiated.Remove(localViewListener_);
  localViewListener_ = 0;
  Unsubscribe();
}

// A duplicate must not clear the pointer to the director that is in charge.
void GameDirector::OnDestroy() {
  if (instance != this) return;
  instance = nullptr;
}

// A runner assigned to this director takes precedence over the one running globally. Both may be
// null, so callers check the result.
SimulationRunner* GameDirector::Runner() const { return runner ? runner : SimulationRunner::running; }

void GameDirector::Subscribe() {
  SimulationRunner* r = Runner();
  if (!enabled_ || !r || !r->IsRunning()) return;
  // The runner pointer alone is not enough, because the same runner can start another session.
  // Generation 2 after 1 on one runner, for example, leads to new subscriptions.
  if (subscribedTo_ == r && subscribedGeneration_ == r->Generation()) return;
  subscriptions_.clear();  // those of an earlier session went with it
  EventDispatcher* events = r->Events();
  // The remembered session is not updated when there is no dispatcher yet, so the next Update
  // tries again.
  if (!events) return;
  subscribedTo_ = r;
  subscribedGeneration_ = r->Generation();
  subscriptions_.push_back(events->Subscribe<EventInitGame>([this](const EventInitGame&) { InitGame(); }));
  subscriptions_.push_back(events->Subscribe<EventEndGame>([this](const EventEndGame& e) {
    EndGameListener(e.endGameType, e.winner, e.killer, e.killed);
  }));
  subscriptions_.push_back(events->Subscribe<EventPlayerDefeated>([this](const EventPlayerDefeated& e) {
    PlayerDefeatedListener(e.sourcePlayer, e.defeatedPlayer, bool(e.countKillStat));
  }));
  subscriptions_.push_back(events->Subscribe<EventOnDyingState>([this](const EventOnDyingState& e) {
    CharacterDyingStateListener(e.source, e.target, bool(e.active), bool(e.countKillStat));
  }));
  subscriptions_.push_back(
      events->Subscribe<EventCharacterEnterEnviroment>([this](const EventCharacterEnterEnviroment& e) {
        CharacterEnterEnviroment(e.enviroment, e.character);
      }));
}

void GameDirector::Unsubscribe() {
  SimulationRunner* r = subscribedTo_;
  // Only the session the ids came from can take them back; a runner that moved on to
  // another session (or stopped) took the old dispatcher with it.
  if (r && r == Runner() && r->IsRunning() && r->Generation() == subscribedGeneration_) {
    if (EventDispatcher* events = r->Events())
      for (int id : subscriptions_) events->Unsubscribe(id);
  }
  subscriptions_.clear();
  subscribedTo_ = nullptr;
}

// ---- the local view and the commands ------------------------------------------------------

EntityRef GameDirector::EntityOf(const PlayerView* view) const {
  return view ? MatchWorld::Get().ViewEntity(view) : EntityRef::None();
}

// The first view reported becomes the local one and later ones do not replace it. It is also
// watched from the start, unless another view has already been chosen.
void GameDirector::OnLocalPlayerInstantiated(PlayerView* view) {
  if (!localPlayerView) localPlayerView = view;
  if (!currentPlayerView) {
    currentPlayerView = view;
    MatchWorld::Get().FollowView(view);
  }
}

// InitGame accepts the start event in MapPath alone, so the phase is set before the command goes
// out.
void GameDirector::ShowCameraMapPath() {
  gameState = GameState::MapPath;
  SendInitGamecommand();
}

// A returning player skips the intro: the camera goes straight to the character and the phase to
// Game. A start event that follows is ignored, since the phase is no longer MapPath.
void GameDirector::ShowInitCamPlayerReconnect() {
  MatchWorld& world = MatchWorld::Get();
  world.SetHudActive(false);
  world.PlayerCamera();
  world.SetHudActive(true);
  gameState = GameState::Game;
  SendInitGamecommand();
}

void GameDirector::SendCommand(std::vector<uint8_t> bytes) {
  // With no runner the command is dropped without notice; nothing is queued for a later session.
  if (SimulationRunner* r = Runner()) r->SendCommand(std::move(bytes));
}

void GameDirector::SendInitGamecommand() {
  InitGameCommand command;
  // Without a local view the command carries no entity, because EntityOf answers None for null.
  command.character = EntityOf(localPlayerView);
  SendCommand(CommandSetup::Factory().Encode(command));
}

void GameDirector::SendSpectatorCommand(EntityRef entity) {
  SpectatorCommand command;
  command.spectatingTo = entity;
  SendCommand(CommandSetup::Factory().Encode(command));
}

// Walks all loaded scenes with an explicit stack in place of recursion. An inactive object is
// skipped together with everything below it, while a match is still searched for further matches
// among its children. The list is rebuilt at each call and holds plain pointers.
void GameDirector::FindDecorationExtra() {
  listDecorationExtra.clear();
  std::vector<Transform*> open;
  for (int i = 0; i < SceneManager::sceneCount(); ++i)
    for (GameObject* root : SceneManager::GetSceneAt(i)->GetRootGameObjects()) open.push_back(&root->transform());
  while (!open.empty()) {
    Transform* t = open.back();
    open.pop_back();
    if (!t->gameObject()->activeInHierarchy()) continue;
    if (t->gameObject()->name == "decoration_extra") listDecorationExtra.push_back(t->gameObject());
    for (int c = 0; c < t->childCount(); ++c) open.push_back(t->GetChild(c));
  }
}

// Solo and Duos are the modes in which kills and defeats are counted. Without a profile
// SelectedMode answers Private, so the result is false.
bool GameDirector::PublicMode() const {
  const GameMode mode = SelectedMode();
  return mode == GameMode::Solo || mode == GameMode::Duos;
}

// ---- watching and the match's notices ------------------------------------------------------

void GameDirector::ChangePlayerView(PlayerView* view) {
  // Outside play the request is ignored completely, so the watched view and the simulation's idea
  // of it stay as they were.
  if (!AppInPlay()) return;
  MatchWorld& world = MatchWorld::Get();
  SoundEngine::PostEvent("Camera_Change", GameManager::instance->gameObject());
  currentPlayerView = view;
  world.FollowView(view);
  const EntityRef entity = EntityOf(view);
  SimulationRunner* r = Runner();
  // The HUD, track list, marks and zone need a verified frame to read from. Without one they are
  // left alone, but the camera, the event and the spectator command still follow the new view.
  if (const Frame* verified = r ? r->VerifiedFrame() : nullptr) {
    world.RefreshHud(*verified, entity);
    world.ChangeTrackList(view);
    world.ClearDamageMarks();
    const CharacterFields* c = entity ? verified->Get<CharacterFields>(entity) : nullptr;
    if (c && RenderersManager::instance) RenderersManager::instance->EnterZone(c->currentZone);
  }
  world.CheckSpectateDeads();
  EventsManager::CastChangePlayerView(view);
  // The simulation has its own record of who is being watched, so it is told after the local
  // switch. A null view sends None.
  SendSpectatorCommand(entity);
}

void GameDirector::InitGame() {
  // Needs both the MapPath phase and the local view. A start event that comes before the view
  // exists is dropped here, not kept for later.
  if (gameState != GameState::MapPath || !localPlayerView) return;
  if (GameManager::instance) {
    // Both flags describe how a match ended, and EndGame sets them, so a new match has to begin
    // with them cleared.
    GameManager::instance->preGameFinish = false;
    GameManager::instance->characterDead = false;
  }
  MatchScreens& screens = MatchScreens::Get();
  if (screens.MenuDirectorExists()) {
    screens.ShowSpectateExitButton(true);
    screens.ResetGameOverStage();
  }
  // The app's game manager is preferred as host since it does not belong to the map scene; this
  // director is the fallback when there is none.
  Component* host = GameManager::instance ? static_cast<Component*>(GameManager::instance) : this;
  host->StartSequence(IntroSequence(Ref<GameDirector>(this)));
}

// Defeat and dying state lead to the same notice. countKillStat decides which of the two events is
// shown, so an uncounted one passes silently.
void GameDirector::PlayerDefeatedListener(EntityRef source, EntityRef target, bool countKillStat) {
  if (countKillStat) DefeatNotice(source, target);
}

// `active` is true when the character goes down and false when the state ends. The end gives no
// notice.
void GameDirector::CharacterDyingStateListener(EntityRef source, EntityRef target, bool active, bool countKillStat) {
  if (active && countKillStat) DefeatNotice(source, target);
}

// Converts a character's UTF-16 nickname to UTF-8 and keeps the recent results in a small ring, so
// repeated notices need no new conversion. An entity that is None or has no character fields gets
// an empty name.
const std::string& GameDirector::NickOf(const Frame& frame, EntityRef character) {
  static const std::string kNoNick;
  const CharacterFields* c = character ? frame.Get<CharacterFields>(character) : nullptr;
  if (c == nullptr) return kNoNick;
  for (size_t i = 0; i < convertedNicksUsed_; ++i)
    if (convertedNicks_[i].nick == c->nickName) return convertedNicks_[i].text;
  ConvertedNick& slot = convertedNicks_[convertedNicksNext_];
  // The index wraps to 0 after the last slot, so the oldest entry is the next to be overwritten.
  // The used count grows until the ring is full and then stays there.
  convertedNicksNext_ = (convertedNicksNext_ + 1) % convertedNicks_.size();
  convertedNicksUsed_ = std::min(convertedNicksUsed_ + 1, convertedNicks_.size());
  slot.nick = c->nickName;
  // Its units through a copy on the stack: a UTF-16 string of more than seven units would
  // take a heap block at each new nickname (the UTF-8 text of most fits the string itself).
  std::array<char16_t, QString32::kUnitCapacity> units;
  // The count is capped by the buffer, so a length larger than the string's capacity cannot write
  // past it.
  const size_t count = std::min(size_t(c->nickName.Length()), units.size());
  for (size_t i = 0; i < count; ++i)
    units[i] = char16_t(c->nickName.Bytes[2 * i] | (c->nickName.Bytes[2 * i + 1] << 8));
  // The units were put together low byte first: bytes 0x41 and 0x00 give 0x0041, the letter A.
  // This does not depend on the byte order of the device.
  slot.text = Utf16ToUtf8(std::u16string_view(units.data(), count));
  return slot.text;
}

// Judged from the watched character, not from the local one: while a teammate is being watched,
// that teammate's kill shows the "you defeated" message. Kill counting and analytics additionally
// require the local character and a public mode.
void GameDirector::DefeatNotice(EntityRef source, EntityRef target) {
  if (!currentPlayerView) return;
  SimulationRunner* r = Runner();
  const Frame* verified = r ? r->VerifiedFrame() : nullptr;
  if (!verified) return;
  const std::string &sourceNick = NickOf(*verified, source), &targetNick = NickOf(*verified, target);
  const EntityRef watched = EntityOf(currentPlayerView), local = EntityOf(localPlayerView);
  MatchScreens& screens = MatchScreens::Get();
  if (source && source == watched) {
    screens.ShowYouDefeatedPlayer(sourceNick, targetNick);
    if (GameObject* o = MatchWorld::Get().ViewObject(currentPlayerView)) SoundEngine::PostEvent("Character_Thunder", o);
    if (source == local && PublicMode()) {
      if (ProfileServices::instance) ProfileServices::instance->AddKill();
      MatchAnalytics::Get().GameKill(source);
    }
  } else {
    screens.ShowPlayerDefeated(sourceNick, targetNick);
    if (target && target == local && PublicMode()) MatchAnalytics::Get().GameDie(target);
  }
}

void GameDirector::CharacterEnterEnviroment(EntityRef enviroment, EntityRef character) {
  // Zone sounds and render zones belong to what is on screen, so other characters entering a zone
  // change nothing here.
  if (!currentPlayerView || character != EntityOf(currentPlayerView)) return;
  SimulationRunner* r = Runner();
  const Frame* verified = r ? r->VerifiedFrame() : nullptr;
  const EnviromentZone* zone = verified ? verified->Get<EnviromentZone>(enviroment) : nullptr;
  if (!zone) return;
  // The event name is put together from the zone's ids: map 2 and zone 5 give
  // "Character_Enter_2_5".
  if (GameObject* o = MatchWorld::Get().ViewObject(currentPlayerView))
    SoundEngine::PostEvent("Character_Enter_" + std::to_string(zone->idMap) + "_" + std::to_string(zone->idZone), o);
  if (RenderersManager::instance) RenderersManager::instance->EnterZone(zone->idZone);
}

// ---- the end of the match ----------------------------------------------------------------

void GameDirector::EndGameListener(EndGameType type, const Team& winner, EntityRef killer, EntityRef killed) {
  if (gameState == GameState::GameOver) return;
  // The event is synced: it comes as its tick is verified, and the verified frame is then
  // that tick's. The predicted frame may be older: confirmed ticks that come in faster than
  // the prediction's lead (a slow frame, a fast relay) pass it before it is run again, and
  // in it the end had not happened yet (no rank, no totals: results the backend refuses).
  SimulationRunner* r = Runner();
  const Frame* verified = r ? r->VerifiedFrame() : nullptr;
  if (!verified) return;
  EndGame(*verified, type, winner, killer, killed);
}

// The end as it comes through the relay. The reconnect message does not depend on a verified
// frame, so it appears even when no results could be built; the player's own defeat shows none.
void GameDirector::OnEndEventListener(const EventUpdateEndGame& event) {
  if (gameState == GameState::GameOver) return;
  SimulationRunner* r = Runner();
  const Frame* verified = r ? r->VerifiedFrame() : nullptr;
  if (verified) EndGame(*verified, event.endGameType, event.winner, event.killer, event.killed);
  if (event.endGameType != EndGameType::KillMe) MatchScreens::Get().ReconnectMessage("ReconnectionGameEnded");
}

// Handles every kind of end in a fixed order: app flags and screens, the winner, analytics, the
// totals for the profile, and last the cinematic that opens the results. A defeated player can
// pass through here twice, first with KillMe and later with the end for everybody.
void GameDirector::EndGame(const Frame& frame, EndGameType type, const Team& winner, EntityRef killer,
                           EntityRef killed) {
  if (GameManager::instance) {
    GameManager::instance->characterDead = type == EndGameType::KillMe;
    GameManager::instance->preGameFinish = type != EndGameType::KillMe;
  }
  if (gameState == GameState::GameOver) return;
  MatchScreens& screens = MatchScreens::Get();
  MatchWorld& world = MatchWorld::Get();
  screens.ShowGameOverSideButtons(type == EndGameType::KillMe);
  screens.SetMenuCanvasesActive(true);
  // Somebody who was watching can no longer leave a match that has just ended, so the exit button
  // and an open confirmation go away.
  if (gameState == GameState::Spectate && type != EndGameType::KillMe) {
    screens.ShowSpectateExitButton(false);
    screens.HideExitConfirmation();
  }
  const EntityRef local = EntityOf(localPlayerView);
  if (!localPlayerView || !local) return;
  if (type == EndGameType::KillMe && killed != local) return;
  const CharacterFields* youInFrame = frame.Get<CharacterFields>(local);
  if (!youInFrame) {
    TarvoskUtils::LogError("End of match without the local character in the frame");
    return;
  }
  // A copy, because the cinematic's callback uses these values later, when the frame they came
  // from may hold another tick.
  const CharacterFields you = *youInFrame;
  // Kept in a member for EndGameKillLast, which may run after the cinematic and does not receive
  // the team.
  winnerTeam_ = winner;

  // The winner: the local team, else the killer, else none known. Each end finds its
  // own: a time-out after the local defeat has no winner, not the earlier killer.
  EntityRef winnerEntity = EntityRef::None();
  winnerFields.reset();
  // Without a profile the team id is empty. The test for that keeps it from matching a winner
  // whose team id is empty too.
  const std::string localTeam = ProfileServices::instance ? ProfileServices::instance->Friends().TeamId : std::string();
  if (!localTeam.empty() && winner.teamId.ToString() == localTeam) {
    winnerEntity = local;
    winnerFields = you;
  } else if (killer) {
    winnerEntity = killer;
    if (const CharacterFields* k = frame.Get<CharacterFields>(killer)) winnerFields = *k;
  }

  // A later end (the one for everybody, while the defeated player watches) reports no
  // second level end: it sends the one held since the defeat.
  if (gameState == GameState::Game || !levelEndDone_) {
    // Also taken outside the Game phase while nothing has been reported yet, so that an end during
    // the intro is not missed in the analytics.
    OnLevelEndAnalytics(frame, type, winnerEntity, killed, you);
  } else if (heldLevelEnd_) {
    // A duo teammate who lived on won it for the local team after all.
    if (winnerEntity == local)
      if (auto won = LevelEndLabel(frame, type, winnerEntity, killed, you)) {
        // For example, the defeat held {false, "ISKILLERKID"}; when the teammate then wins by
        // KillLast and the local player was a kid, it becomes {true, "ISWINNERKID"}.
        heldLevelEnd_ = std::move(won);
        MatchAnalytics::Get().SetString("end_type", heldLevelEnd_->label);
      }
    SendHeldLevelEnd(true);
  }

  // Challenges and totals go out from the Game phase. An end that arrives while spectating skips
  // them and just shows its result.
  if (gameState == GameState::Game) {
    EventsManager::CastEndGame();
    if (ProfileServices::instance) {
      ProfileServices::instance->ChallengesEndGame(frame, type, winner, killed);
      // Match and rank experience are sent as one sum: 120 and 30 arrive as 150.
      ProfileServices::instance->SendFinishGameData(you.totalMatchExp + you.totalRankExp, you.totalSoulPoints,
                                                    you.totalCoins, you.stat_Kills, you.stat_Rank);
    }
  }

  world.SetHudActive(false);
  world.ResetAttackButtons();
  world.SendLastInput();

  const bool solo = SelectedMode() != GameMode::Duos;
  // The cinematic callbacks run later and may find the director gone. They hold this reference and
  // test it, where a captured `this` could dangle.
  Ref<GameDirector> self(this);
  switch (type) {
    case EndGameType::KillMe:
    case EndGameType::KillLast: {
      if (type == EndGameType::KillMe) {
        // The defeated player goes on watching a teammate if one is found, otherwise the killer.
        const EntityRef mate = TeamsSystem::FindAFriend(Query(frame), local);
        world.SetInitSpectatePoint(mate ? mate : killer);
      }
      // The horror's own cinematic needs every one of these: a killer with a known record, that
      // record being the boss, the local character as the one killed, and its killedByHorror mark.
      // Any other defeat goes straight to EndGameKillLast, with no cinematic in between.
      const bool byHorror = killer && winnerFields && bool(winnerFields->isBoss) && killed == local &&
                            bool(you.killedByHorror);
      if (byHorror) {
        EndCinematic c{winnerFields->skins.idHorror, winnerFields->skins.skinBoss, winnerFields->skins.skinBackpack,
                       EndCinematicScene::HorrorDeath, true, 0.0f};
        world.PlayCinematic(c, [self, type, you] {
          if (self) self->EndGameKillLast(type, you);
        });
      } else {
        EndGameKillLast(type, you);
      }
      break;
    }
    case EndGameType::EnterPortal: {
      screens.SetMenuCanvasesActive(true);
      screens.SetupGameOver(type, winnerFields ? &*winnerFields : nullptr, you);
      screens.ShowWinBanner(TeamsSystem::GetTeamNicks(Query(frame), winner.teamId), solo, 12.0f);
      // The portal scene needs a kid to show. With no winner record it takes a member of the
      // winning team, and failing that the local player.
      const CharacterFields& looks = winnerFields ? *winnerFields : FirstMemberOr(frame, winner, you);
      EndCinematic c{looks.skins.idKid, looks.skins.skinKid, looks.skins.skinBackpack, EndCinematicScene::KidWinPortal,
                     false, 4.0f};
      world.PlayCinematic(c, [self] {
        if (!self) return;
        MatchScreens::Get().HideWinBanner();
        MatchScreens::Get().ShowGameOverStage(MatchScreens::GameOverStage::Resume);
      });
      break;
    }
    // When time runs out there is no win banner, and the scene shows the local player's own kid
    // whatever the winner record says.
    case EndGameType::FinishTime: {
      screens.SetupGameOver(type, winnerFields ? &*winnerFields : nullptr, you);
      EndCinematic c{you.skins.idKid, you.skins.skinKid, you.skins.skinBackpack, EndCinematicScene::KidEndWorld, false,
                     4.0f};
      world.PlayCinematic(c, [self] {
        if (self) MatchScreens::Get().ShowGameOverStage(MatchScreens::GameOverStage::Resume);
      });
      break;
    }
    default:
      break;
  }
}

// Returns the first team member that still has character fields in the frame. The copy goes into a
// member so that the returned reference does not point into the frame; an empty team, or one
// without such a member, gives the fallback.
const CharacterFields& GameDirector::FirstMemberOr(const Frame& frame, const Team& team,
                                                   const CharacterFields& fallback) {
  auto members = Query(frame).ResolveList(team.listPlayers);
  for (int32_t i = 0; i < members.Count(); ++i)
    if (const CharacterFields* c = frame.Get<CharacterFields>(members[i])) {
      looksCopy_ = *c;
      return looksCopy_;
    }
  return fallback;
}

// Serves both kill endings. KillMe stops after preparing the results, while KillLast goes on to
// the banner and the winner's cinematic, which then opens the results stage.
void GameDirector::EndGameKillLast(EndGameType type, const CharacterFields& you) {
  MatchScreens& screens = MatchScreens::Get();
  if (gameState == GameState::Game && screens.MenuDirectorExists())
    screens.SetupGameOver(type, winnerFields ? &*winnerFields : nullptr, you);
  if (type != EndGameType::KillLast) return;
  screens.SetMenuCanvasesActive(true);
  SimulationRunner* r = Runner();
  const Frame* verified = r ? r->VerifiedFrame() : nullptr;
  // The verified frame is fetched again because this may run after the horror cinematic, long
  // after EndGame's frame. Without one the banner has no names.
  const std::string nicks = verified ? TeamsSystem::GetTeamNicks(Query(*verified), winnerTeam_.teamId) : std::string();
  screens.ShowWinBanner(nicks, SelectedMode() != GameMode::Duos, 6.0f);
  const CharacterFields& winner = winnerFields ? *winnerFields : you;
  // With no winner record `winner` is the local player, so the teams are equal and the local kid
  // is shown.
  const bool sameTeam = you.teamId == winner.teamId;
  EndCinematic c{sameTeam ? you.skins.idKid : winner.skins.idKid, sameTeam ? you.skins.skinKid : winner.skins.skinKid,
                 winner.skins.skinBackpack, EndCinematicScene::KidWin, false, 4.0f};
  Ref<GameDirector> self(this);
  MatchWorld::Get().PlayCinematic(c, [self] {
    if (!self) return;
    MatchScreens::Get().HideWinBanner();
    MatchScreens::Get().ShowGameOverStage(MatchScreens::GameOverStage::Resume);
  });
}

// Picks win or loss and the label from the local player's point of view. A boss that wins by the
// last kill gets {true, "ISWINNERHORROR"}; a kid killed by a boss gets {false, "ISKILLERHORROR"}.
std::optional<GameDirector::HeldLevelEnd> GameDirector::LevelEndLabel(const Frame& frame, EndGameType type,
                                                                     EntityRef winner, EntityRef killed,
                                                                     const CharacterFields& you) const {
  const EntityRef local = EntityOf(localPlayerView);
  switch (type) {
    case EndGameType::KillMe:
    case EndGameType::KillLast:
      if (winner && winner == local) return HeldLevelEnd{true, you.isBoss ? "ISWINNERHORROR" : "ISWINNERKID"};
      if (killed && killed == local) {
        // With no winner record (no killer named, the local team lost) the killer is
        // not known to be the horror: the kid wording.
        const CharacterFields* w = winner ? frame.Get<CharacterFields>(winner) : nullptr;
        return HeldLevelEnd{false, w && w->isBoss ? "ISKILLERHORROR" : "ISKILLERKID"};
      }
      // The local character neither won nor was the one killed, so this end says nothing about it
      // and no label is given.
      return std::nullopt;
    case EndGameType::EnterPortal:
      if (winner && winner == local) return HeldLevelEnd{true, "ISWINPORTAL"};
      return HeldLevelEnd{false, "ISLOSEPORTAL"};
    // Running out of time is a loss for everyone, so the winner is not looked at.
    case EndGameType::FinishTime: return HeldLevelEnd{false, "ISENDWORLDLOSE"};
    default: return std::nullopt;
  }
}

void GameDirector::OnLevelEndAnalytics(const Frame& frame, EndGameType type, EntityRef winner, EntityRef killed,
                                       const CharacterFields& you) {
  MatchAnalytics& analytics = MatchAnalytics::Get();
  if (you.totalCoins > 0) analytics.EarnVirtualCurrency("COINS", you.totalCoins, "gameOver");
  // The values are set before LevelEnd is called, and they are set even when no label follows.
  analytics.SetInt("position", you.stat_Rank);
  analytics.SetInt("time", static_cast<int32_t>(MatchWorld::Get().MatchTimeSeconds()));
  analytics.SetInt("experience_obtained", you.totalMatchExp + you.totalRankExp);
  analytics.SetInt("soulPoints_obtained", you.totalSoulPoints);
  std::optional<HeldLevelEnd> end = LevelEndLabel(frame, type, winner, killed, you);
  // levelEndDone_ stays false on this path, so a later end gets another chance to be reported.
  if (!end) return;
  if (type == EndGameType::EnterPortal && end->win) analytics.GamePortalEscape();
  analytics.SetString("end_type", end->label);
  levelEndDone_ = true;
  // After the player's own defeat the match goes on, and a teammate may still win it. The result
  // is therefore held until the end for everybody, the GameOver phase or the disabling of this
  // director sends it.
  if (type == EndGameType::KillMe) {
    heldLevelEnd_ = std::move(end);
    return;
  }
  analytics.LevelEnd(end->win, end->label, false);
}

void GameDirector::SendHeldLevelEnd(bool matchOver) {
  if (!heldLevelEnd_) return;
  // Taken out and cleared before the report, so the several callers can send it at most once. From
  // EndGame the flag is true and LevelEnd receives false, the same value as for an end reported
  // directly.
  const HeldLevelEnd held = std::move(*heldLevelEnd_);
  heldLevelEnd_.reset();
  // Reported as the end for everybody when it came: the room's end goes with it.
  MatchAnalytics::Get().LevelEnd(held.win, held.label, !matchOver);
}

}  // namespace ht
