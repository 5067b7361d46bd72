/*
 * Drives the end of a match as a forward-only sequence of stages: finish, optional spectating,
 * then the summary with its rewards. Requests from the match and from buttons meet in
 * ShowGameOverStage, which filters them through Accepts, opens or closes registry panels and then
 * records the stage. The summary runs as a timed sequence that ends in PostSummary, either
 * directly or from the portrait panel's callback. Update keeps the cinematic and the winner banner
 * in step with the stage. Many match calls are also passed to the headless screens' record, and
 * ResetGameOverStage or the None stage clears the way for another match.
 */
#include "client/menus/end_of_match.h"

#include "client/foundation/app_phase.h"
#include "client/foundation/events_manager.h"
#include "client/foundation/ui_touch_report.h"
#include "client/menus/challenge_widgets.h"
#include "client/menus/end_of_match_panels.h"
#include "client/menus/menu_widgets.h"
#include "client/menus/panel_portrait_level_up.h"
#include "client/menus/panel_registry.h"
#include "client/menus/panel_wait_game.h"
#include "client/online/flow/menu_director.h"
#include "client/online/game_director.h"
#include "client/online/game_manager.h"
#include "client/online/game_version_manager.h"
#include "client/online/headless_match.h"
#include "client/online/network_director.h"
#include "client/online/simulation_runner.h"
#include "client/profile/challenges_manager.h"
#include "client/profile/game_info_manager.h"
#include "client/profile/player_manager.h"
#include "client/profile/portrait_levels.h"
#include "client/services/ads_controller.h"
#include "client/view/world/end_cinematic.h"
#include "client/view/world/spectate_points.h"
#include "platform/engine/game_object.h"
#include "platform/engine/log.h"
#include "platform/engine/recorder.h"
#include "platform/simengine/frame.h"

namespace ht {

namespace {

// The screens' canvas: above the match's (40) and its controls, below start-up's (50).
constexpr int kCanvasOrder = 46;

// The registry receives this function rather than a canvas, so the canvas is looked up when it is
// called; it is null while no screens object exists.
GameObject* EndCanvas() { return EndOfMatchScreens::instance != nullptr ? EndOfMatchScreens::instance->canvas() : nullptr; }
// The mission toast's own canvas, right above the screens' (whatever they open while a
// toast is in, the toast stays over it).
GameObject* ToastCanvas() {
  return EndOfMatchScreens::instance != nullptr ? EndOfMatchScreens::instance->toastCanvas() : nullptr;
}
HeadlessMatchScreens& Record() { return HeadlessMatchScreens::Instance(); }
PanelRegistry& Registry() { return PanelRegistry::Get(); }

template <class P>
P* Live() {
  return Registry().Instance<P>(P::kPanel, false);
}
// Gives the panel only while it is showing. Callers use it to update a view without opening it as
// a side effect.
template <class P>
P* Shown() {
  P* p = Live<P>();
  return p != nullptr && p->isShowing ? p : nullptr;
}
// A panel already showing is returned as it is, so this can be called every frame. Otherwise the
// registry opens it, and the cast gives null if what comes back is not a P; callers therefore
// check the result.
template <class P>
P* Open() {
  if (P* p = Shown<P>()) return p;
  return dynamic_cast<P*>(Registry().Open(P::kPanel));
}
void Close(const char* name) {
  if (Registry().Shown(name)) Registry().Close(name);
}

void SetPhase(GameDirector::GameState phase) {
  if (GameDirector::instance != nullptr) GameDirector::instance->gameState = phase;
}

// Without a manager the state reads as Menu, which keeps both the winner banner and the
// interstitial away, as each asks for Game.
GameManager::GameState AppState() {
  return GameManager::instance != nullptr ? GameManager::instance->gameState : GameManager::GameState::Menu;
}

// Null unless a runner exists and is running. Without a director it falls back to the runner
// marked as running.
const Frame* VerifiedFrame() {
  const GameDirector* director = GameDirector::instance;
  const SimulationRunner* runner = director != nullptr ? director->Runner() : SimulationRunner::running;
  return runner != nullptr && runner->IsRunning() ? runner->VerifiedFrame() : nullptr;
}

// Zero stands for no panel, so an ad request can be made even when the summary is not showing.
int32_t PanelId(const Component* panel) { return panel != nullptr ? static_cast<int32_t>(panel->InstanceId()) : 0; }

}  // namespace

void RegisterEndOfMatchPanels(PanelRegistry& r) {
  using O = PanelRegistry::Options;
  r.Add<PanelGameOver>(PanelGameOver::kPanel, EndCanvas, O::Screen("finish"));
  r.Add<PanelSpectate>(PanelSpectate::kPanel, EndCanvas, O::Screen("spectate"));
  r.Add<PanelCinematic>(PanelCinematic::kPanel, EndCanvas, O::Screen("cinematic"));
  r.Add<PanelWinOver>(PanelWinOver::kPanel, EndCanvas);
  r.Add<PanelResumeOver>(PanelResumeOver::kPanel, EndCanvas, O::Screen("results"));
  r.Add<PanelPortraitLevelUp>(PanelPortraitLevelUp::kPanel, EndCanvas, O::Screen("portrait"));
  r.Add<PanelDuplicateCoins>(PanelDuplicateCoins::kPanel, EndCanvas, O::Screen("doublecoins"));
  // The missions changed in the match list with the summary; a finished one's toast is
  // drawn over the match and over these screens alike.
  challenge_widgets::Register(r, EndCanvas, ToastCanvas);
}

// The comparison uses the enum's numeric values, so their order is part of the rule. Going from
// Finish straight to Resume is taken, while Spectate back to Finish is refused.
bool EndOfMatchScreens::Accepts(Stage current, Stage next) {
  if (next == Stage::None) return true;
  return next != current && static_cast<int32_t>(next) > static_cast<int32_t>(current);
}

// ---- life cycle -------------------------------------------------------------------------

void EndOfMatchScreens::Awake() {
  ClaimInstance(instance, this);
  canvas_ = menu_widgets::MakeCanvas(gameObject(), "CanvasEndOfMatch", kCanvasOrder);
  toastCanvas_ = menu_widgets::MakeCanvas(gameObject(), "CanvasMissionToast", kCanvasOrder + 1);
  MatchScreens::Install(this);
}

void EndOfMatchScreens::OnDestroy() {
  // Only the object that is the current instance uninstalls the screens, so destroying another one
  // leaves the active screens in place. The test comes before the instance is released, while it
  // can still match.
  if (instance == this) MatchScreens::Install(nullptr);
  ReleaseInstance(instance, this);
}

void EndOfMatchScreens::OnEnable() {
  rewardListener_ = AdsBridge::OnGetReward.Add([this](const AdReward& r) { OnReward(r); });
}

void EndOfMatchScreens::OnDisable() {
  // The id kept from OnEnable removes this listener again; without that, a second enable would add
  // another one and a single reward could be handled twice.
  AdsBridge::OnGetReward.Remove(rewardListener_);
  rewardListener_ = 0;
}

void EndOfMatchScreens::Update() {
  // The cinematic's stage replaces the finish and spectate views while it is shown.
  const EndCinematicStage* stage = EndCinematicStage::instance;
  // Checked every frame, so the panels follow the cinematic's stage without any event from it.
  // Open and Close do nothing when the panel is already in the wanted state.
  const bool cinematic = stage != nullptr && stage->Shown();
  if (cinematic) {
    Close(PanelGameOver::kPanel);
    Close(PanelSpectate::kPanel);
    if (PanelCinematic* p = Open<PanelCinematic>()) p->Refresh();
  } else {
    // The cinematic's last picture stays while the summary comes in.
    if (stage_ != Stage::Resume) Close(PanelCinematic::kPanel);
    if (PanelSpectate* p = Shown<PanelSpectate>()) p->Refresh();
  }
  // The banner belongs to the match: never over the summary or the menu.
  if (stage_ == Stage::Resume || stage_ == Stage::None) Close(PanelWinOver::kPanel);
}

// ---- the stages -----------------------------------------------------------------------

void EndOfMatchScreens::SetupGameOver(EndGameType type, const CharacterFields* winner, const CharacterFields& you) {
  Record().SetupGameOver(type, winner, you);
  endGameType_ = type;
  // Copies: the records the director passes come from a frame that goes with its tick.
  winner_ = winner != nullptr ? std::optional<CharacterFields>(*winner) : std::nullopt;
  you_ = you;
  HideExitConfirmation();
  // If the stage is already Finish or later this request is refused, but the new type and records
  // stored above stay, and the continue button and the summary will use them.
  ShowGameOverStage(Stage::Finish);
}

void EndOfMatchScreens::ShowGameOverStage(GameOverStage next) {
  // A refused request has no effect at all, so a double press on a button can't start the summary
  // twice.
  if (!Accepts(stage_, next)) return;
  switch (next) {
    case Stage::Finish: ShowFinish(); break;
    case Stage::Spectate: ShowSpectate(); break;
    case Stage::Resume: ShowResume(); break;
    case Stage::None: CloseAll(); break;
  }
  // Set after the handler, so code called from the switch still sees the previous stage.
  stage_ = next;
}

void EndOfMatchScreens::ShowFinish() {
  SetPhase(GameDirector::GameState::Finish);
  Close(PanelSpectate::kPanel);
  if (PanelGameOver* p = Open<PanelGameOver>()) p->Setup();
}

void EndOfMatchScreens::ShowSpectate() {
  // The camera is switched before the view opens, so the first Refresh below already runs with the
  // spectating camera requested.
  if (SpectatePoints::instance != nullptr) SpectatePoints::instance->ActiveVirtualCam();
  SetPhase(GameDirector::GameState::Spectate);
  Close(PanelGameOver::kPanel);
  PanelSpectate* p = Open<PanelSpectate>();
  if (p == nullptr) return;
  // The panel may be reused, so the stats are reset and both button settings applied again from
  // the stored flags, which may have changed while the view was closed.
  p->stats.Reset();
  // A duo player whose teammate lives watches that teammate only.
  p->ShowSideButtons(sideButtons_ && !teammateAlive());
  p->ShowExitButton(spectateExit_);
  p->HideExitConfirmation();
  p->Refresh();
}

void EndOfMatchScreens::ShowResume() {
  SetPhase(GameDirector::GameState::GameOver);
  const PlayerManager* player = PlayerManager::instance;
  const int32_t idMap = NetworkDirector::gameExtraData.idMap;
  resume_ = MakeResumeOverInfo(you_, GameInfoManager::data(), idMap, player != nullptr ? player->data.kidSelected : 0);
  // Added once per match, because Accepts refuses a second Resume until the stage has been reset.
  // Chained matches therefore add up without counting one twice.
  runningTotal.Add(resume_);
  if (GameDirector::instance != nullptr) StopSequence(resumeRoutine_);
  resumeRoutine_ = StartSequence(ResumeSequence(this));
}

void EndOfMatchScreens::CloseAll() {
  // Both sequences are stopped before the panels close; one still waiting could otherwise open its
  // panel again over the menu.
  StopSequence(resumeRoutine_);
  StopSequence(banner_);
  for (const char* name : {PanelGameOver::kPanel, PanelSpectate::kPanel, PanelCinematic::kPanel, PanelWinOver::kPanel,
                           PanelResumeOver::kPanel, QuestManager::kPanel, PanelPortraitLevelUp::kPanel,
                           PanelDuplicateCoins::kPanel})
    Close(name);
}

// Takes about three seconds: two for the darkening, one with the summary visible but its buttons
// locked, then either the portrait celebration or PostSummary. Leaving to the menu stops it
// through CloseAll at any of the waits.
Sequence EndOfMatchScreens::ResumeSequence(EndOfMatchScreens* self) {
  SoundEngine::PostEvent("MusicStats", AppPhaseSource::AppObject());
  // The picture darkens into the summary.
  co_await WaitSeconds(2.0f);
  if (PanelResumeOver* p = Open<PanelResumeOver>()) {
    p->Fill();
    // Locked until PostSummary, which runs after the celebration if there is one, so the player
    // can't leave the summary underneath it.
    p->SetButtonsUsable(false);
    if (auto* missions = Open<QuestManager>()) missions->Setup();
  }
  // The earlier views close only after the summary has been opened, so there is no gap showing the
  // bare match between them.
  for (const char* name : {PanelGameOver::kPanel, PanelSpectate::kPanel, PanelCinematic::kPanel, PanelWinOver::kPanel})
    Close(name);
  co_await WaitSeconds(1.0f);
  // A new portrait step is celebrated first; what follows the summary runs once it has
  // hidden, or at once without one.
  const PlayerManager* player = PlayerManager::instance;
  const int32_t reached = PortraitManager::GetLastPortraitLevelUp(GameInfoManager::data().economy.portraitLevels,
                                                                  player != nullptr ? player->data.totalGames : 0);
  const int32_t shown = PortraitManager::LastPortraitLevelShowed();
  // Several steps gained at once give one celebration: with 1 last shown and 3 reached, the panel
  // starts from 1 and 3 is stored. After the next match 3 < 3 is false, and the summary goes on at
  // once.
  PanelPortraitLevelUp* portrait = shown < reached ? Open<PanelPortraitLevelUp>() : nullptr;
  if (portrait != nullptr) {
    // The callback can run much later, so it goes through the static instance and checks it
    // instead of holding on to self.
    portrait->Setup(shown, [] {
      if (instance != nullptr) instance->PostSummary(true);
    });
    // Stored only when the panel did open; if it could not, the step is still pending and is tried
    // again after the next match.
    PortraitManager::SetLastPortraitLevelShowed(reached);
  } else {
    self->PostSummary(false);
  }
  // Must come after the direct PostSummary call, which shows an interstitial only while the state
  // is still Game.
  if (GameManager::instance != nullptr) GameManager::instance->gameState = GameManager::GameState::GameOver;
  if (NetworkDirector::instance != nullptr) NetworkDirector::instance->EndDisconnect();
}

// Unlocks the summary, then chooses at most one interruption: the coin offer if it is due,
// otherwise possibly an interstitial.
void EndOfMatchScreens::PostSummary(bool afterCelebration) {
  PanelResumeOver* summary = Shown<PanelResumeOver>();
  if (summary != nullptr) summary->SetButtonsUsable(true);
  PlayerManager* player = PlayerManager::instance;
  if (player == nullptr) return;
  const auto& grant = player->lastMatchGrant;
  // The backend's grant wins once it has answered; until then the locally computed amount stands
  // in. DuplicateCoins makes the same choice, so offer and payout follow one rule.
  const int32_t coins = grant.answered ? grant.coins : resume_.coins;
  const bool inDuo = player->data.friendsManager.friendDuo.linked;
  if (player->gameModePublic() &&
      CoinOfferDue(coins, player->data.coinsRemainDay, GameInfoManager::data().economy.endCoinsLimit, inDuo)) {
    if (auto* offer = Open<PanelDuplicateCoins>()) offer->ShowPanel(coins, CalculateFactorCoins(resume_.rank));
    // Leaving here keeps an interstitial from following the offer, even if the offer's panel could
    // not be opened.
    return;
  }
  // An interstitial only while still in the match, without the season's pass, from the
  // second match on, and never right after the portrait's celebration: two
  // interruptions in a row (the match state has moved on by then in any case).
  const bool passBought = player->data.seasonManager.currentSeason.purchased;
  if (!afterCelebration && AppState() == GameManager::GameState::Game && !passBought &&
      player->data.totalGames >= 2) {
    // Set before the event is cast, so whoever handles the event can already read which panel
    // asked for the ad.
    AdsBridge::currentPanel = PanelId(summary);
    EventsManager::CastOnWatchAd(false, "GAMEOVER");
  }
}

// ---- buttons ----------------------------------------------------------------------------

bool EndOfMatchScreens::teammateAlive() const {
  const GameDirector* director = GameDirector::instance;
  const Frame* verified = VerifiedFrame();
  if (director == nullptr || verified == nullptr) return false;
  const EntityRef local = director->EntityOf(director->localPlayerView);
  const CharacterFields* you = local ? verified->Get<CharacterFields>(local) : nullptr;
  // A character without a team has no teammate, so an empty id must not be compared: in a solo
  // match other empty ids would match it.
  if (you == nullptr || you->teamId.IsEmpty()) return false;
  for (EntityRef e : verified->Filter<CharacterFields>()) {
    const CharacterFields* c = verified->Get<CharacterFields>(e);
    // The local character is left out, so being alive oneself doesn't count as having a living
    // teammate.
    if (e != local && c != nullptr && c->teamId == you->teamId && !c->isKilled) return true;
  }
  return false;
}

void EndOfMatchScreens::ConfirmActionButton() {
  const bool earlyFinish = GameManager::instance != nullptr && GameManager::instance->preGameFinish;
  if (GameDirector::instance == nullptr || earlyFinish) {
    HideExitConfirmation();
    return;
  }
  // Spectating needs the match's connection (a local match has none to lose).
  const auto& client = NetworkDirector::Client;
  const bool local = NetworkDirector::instance != nullptr && NetworkDirector::instance->gameIsLocal;
  // A local match or a missing client counts as connected; only an existing client that reports no
  // connection blocks spectating.
  const bool connected = local || !client || client->IsConnected();
  // Spectating is offered only after a defeat by another player with the connection up. Every
  // other ending, and a defeat after the connection dropped, goes straight to the summary.
  if (endGameType_ == EndGameType::KillMe && connected) {
    if (GameVersionManager::instance != nullptr)
      MatchAnalytics::Get().SetString("start_spectate", GameVersionManager::instance->currentTimeString);
    ShowGameOverStage(Stage::Spectate);
    return;
  }
  ShowGameOverStage(Stage::Resume);
}

void EndOfMatchScreens::SpectateExitActionButton() {
  const bool earlyFinish = GameManager::instance != nullptr && GameManager::instance->preGameFinish;
  if (GameDirector::instance == nullptr || earlyFinish) return;
  // The teammate's state is read at the press, so the confirmation can take into account whether
  // the player would be leaving a living teammate.
  if (PanelSpectate* p = Shown<PanelSpectate>()) p->ShowExitConfirmation(teammateAlive());
}

void EndOfMatchScreens::SpectateConfirmExitActionButton() { ShowGameOverStage(Stage::Resume); }

void EndOfMatchScreens::LeftActionButton() {
  if (SpectatePoints::instance != nullptr) SpectatePoints::instance->Previous();
}

void EndOfMatchScreens::RightActionButton() {
  if (SpectatePoints::instance != nullptr) SpectatePoints::instance->Next();
}

void EndOfMatchScreens::ResumeExitActionButton() {
  // Comes first, since it stops the summary's sequence; a pending step could otherwise open panels
  // during the return to the menu.
  ShowGameOverStage(Stage::None);
  NetworkDirector* network = NetworkDirector::instance;
  if (network == nullptr) return;
  // The summary ends the match's online part once it has run; an exit before that ends
  // it here.
  if (network->currentState != NetworkDirector::States::GameFinished) network->EndDisconnect();
  network->ReturnToMainMenu(false);
}

void EndOfMatchScreens::PlayAgainActionButton() {
  // Reported as soon as the button is pressed, before the match's state is torn down below.
  ChallengesManager::ProgressChallenge(EnumsID::Challenges::_40_Use_button_play_again, 1, 0, false);
  NetworkDirector* network = NetworkDirector::instance;
  ShowGameOverStage(Stage::None);
  if (network != nullptr) {
    // The summary's sequence normally ends the online part itself. Pressing before it got that far
    // leaves the state short of GameFinished, so it is ended here.
    if (network->currentState != NetworkDirector::States::GameFinished) network->EndDisconnect();
    NetworkDirector::ResetReconnectRecord();
    // The reconnect record and the snapshot belong to the match just left; both are cleared before
    // a new game is started so it doesn't pick them up.
    network->snapshot = NetworkDirector::Snapshot{};
  }
  // The state goes back to Menu before the menu director starts the next game, as if the player
  // had returned there.
  if (GameManager::instance != nullptr) GameManager::instance->gameState = GameManager::GameState::Menu;
  if (MenuDirector::instance != nullptr) MenuDirector::instance->StartPlayGame(0.5f);
}

void EndOfMatchScreens::DuplicateCoins(int32_t factor, const std::string& adToken) {
  PlayerManager* player = PlayerManager::instance;
  // Private rooms and the tutorial report nothing, so nothing is doubled.
  if (player == nullptr || !player->gameModePublic() || factor <= 1) return;
  const auto& grant = player->lastMatchGrant;
  const int32_t coins = grant.answered ? grant.coins : resume_.coins;
  // The base amount was already granted, so only the extra is requested: 40 coins at factor 3 ask
  // for 80 more, 120 in total. A factor of 1 would ask for nothing and is turned away above.
  player->DuplicateCoinsAds(coins * (factor - 1), adToken, [] {
    if (PanelResumeOver* p = Shown<PanelResumeOver>()) p->Fill();
  });
}

void EndOfMatchScreens::OnReward(const AdReward& reward) {
  // The offer is checked first and ends the handling, so one reward is paid at most once even
  // though the summary is showing beneath it. Both placement and panel id must match, which
  // ignores rewards meant for other panels.
  if (PanelDuplicateCoins* offer = Shown<PanelDuplicateCoins>();
      offer != nullptr && reward.For(PanelDuplicateCoins::kPlacement, PanelId(offer))) {
    DuplicateCoins(offer->factorCoins, reward.token);
    offer->Hide();
    return;
  }
  if (PanelResumeOver* summary = Shown<PanelResumeOver>();
      summary != nullptr && reward.For(PanelResumeOver::kPlacement, PanelId(summary)))
    DuplicateCoins(CalculateFactorCoins(resume_.rank), reward.token);
}

// ---- the rest of MatchScreens ------------------------------------------------------------

bool EndOfMatchScreens::MenuDirectorExists() { return MenuDirector::instance != nullptr; }

void EndOfMatchScreens::SetMenuCanvasesActive(bool active) { Record().SetMenuCanvasesActive(active); }

void EndOfMatchScreens::HideMatchWaitScreen() {
  Record().HideMatchWaitScreen();
  PanelWaitGame::matchInView = true;
}

void EndOfMatchScreens::ShowGameOverSideButtons(bool shown) {
  Record().ShowGameOverSideButtons(shown);
  // Kept even when the spectate view is closed; ShowSpectate reads it on opening. With the view
  // open, a living teammate still hides the buttons.
  sideButtons_ = shown;
  if (PanelSpectate* p = Shown<PanelSpectate>()) p->ShowSideButtons(shown && !teammateAlive());
}

void EndOfMatchScreens::ShowSpectateExitButton(bool shown) {
  Record().ShowSpectateExitButton(shown);
  spectateExit_ = shown;
  if (PanelSpectate* p = Shown<PanelSpectate>()) p->ShowExitButton(shown);
}

void EndOfMatchScreens::HideExitConfirmation() {
  Record().HideExitConfirmation();
  if (PanelSpectate* p = Shown<PanelSpectate>()) p->HideExitConfirmation();
}

void EndOfMatchScreens::ResetGameOverStage() {
  Record().ResetGameOverStage();
  CloseAll();
  // Written directly rather than through ShowGameOverStage, so the next match's Finish is
  // accepted. The running total is left alone, since it spans several matches.
  stage_ = Stage::None;
  winner_.reset();
}

void EndOfMatchScreens::ShowWinBanner(const std::string& nicks, bool soloGame, float delaySeconds) {
  Record().ShowWinBanner(nicks, soloGame, delaySeconds);
  bannerNicks_ = nicks;
  bannerSolo_ = soloGame;
  // A newer banner replaces one still waiting, so two delays can't both end in a banner.
  StopSequence(banner_);
  banner_ = StartSequence(BannerSequence(this, delaySeconds));
}

Sequence EndOfMatchScreens::BannerSequence(EndOfMatchScreens* self, float delay) {
  co_await WaitSeconds(delay);
  // Only while the match is still on: not over the summary or the menu.
  if (AppState() != GameManager::GameState::Game || self->stage_ == Stage::Resume || self->stage_ == Stage::None)
    co_return;
  if (PanelWinOver* p = Open<PanelWinOver>()) p->Setup(self->bannerNicks_, self->bannerSolo_);
}

void EndOfMatchScreens::HideWinBanner() {
  Record().HideWinBanner();
  // Stops a banner still in its delay as well as closing a visible one; closing alone would let
  // the pending one appear later.
  StopSequence(banner_);
  Close(PanelWinOver::kPanel);
}

void EndOfMatchScreens::ShowPlayerDefeated(const std::string& killer, const std::string& victim) {
  Record().ShowPlayerDefeated(killer, victim);
}

void EndOfMatchScreens::ShowYouDefeatedPlayer(const std::string& killer, const std::string& victim) {
  Record().ShowYouDefeatedPlayer(killer, victim);
}

void EndOfMatchScreens::ShowTakeItem(const std::string& text, PickItemType type, int32_t rarity, EntityRef character) {
  Record().ShowTakeItem(text, type, rarity, character);
}

void EndOfMatchScreens::ReconnectMessage(const std::string& term) { Record().ReconnectMessage(term); }

}  // namespace ht
