/*
 * Draws the screens a player sees once a match has ended for them, from the win or loss view
 * through spectating and the end cinematic to the reward summary and the coin offer. Bind looks
 * widgets up by path and stores them in fields, so it has to run before the methods that fill
 * them. Clicks go either to the EndOfMatchScreens instance or to the panel itself. The summary is
 * drawn in two passes: Fill writes what is known at once, and FillGranted writes the amounts that
 * change when the backend's grant arrives, which Update watches for.
 */
#include "client/menus/end_of_match_panels.h"

#include <fmt/format.h>

#include <initializer_list>
#include <type_traits>
#include <utility>

#include "client/foundation/app_phase.h"
#include "client/foundation/events_manager.h"
#include "client/foundation/ui_touch_report.h"
#include "client/menus/end_of_match.h"
#include "client/online/game_director.h"
#include "client/online/simulation_runner.h"
#include "client/profile/game_info_manager.h"
#include "client/profile/player_manager.h"
#include "client/services/ads_controller.h"
#include "client/view/world/end_cinematic.h"
#include "client/view/world/spectate_points.h"
#include "platform/engine/game_object.h"
#include "platform/engine/localisation.h"
#include "platform/engine/recorder.h"
#include "platform/engine/transform.h"
#include "platform/engine/ui_controls.h"
#include "platform/engine/ui_graphics.h"
#include "platform/simengine/frame.h"

namespace ht {

namespace {

std::string Term(std::string_view key) { return Localisation::Current().GetTerm(key); }
// Replaces just the first "{1}" in the term and returns a term without that marker unchanged. For
// example, "Place {1}" with "2" gives "Place 2".
std::string TermWith(std::string_view key, const std::string& one) {
  std::string text = Term(key);
  if (const size_t at = text.find("{1}"); at != std::string::npos) text.replace(at, 3, one);
  return text;
}

EndOfMatchScreens* Screens() { return EndOfMatchScreens::instance; }

// The widget is used straight away, so the path has to name an existing Button. The handler is
// added to the button's list, so binding a panel twice would make one click act twice.
void OnClick(PanelTransitions& panel, std::string_view path, std::function<void()> action) {
  panel.Widget<Button>(path)->onClick.Add(std::move(action));
}

// A button that asks the end screens' controller, while there is one.
void OnClick(PanelTransitions& panel, std::string_view path, void (EndOfMatchScreens::*action)()) {
  // The lambda captures the member pointer and looks the controller up at the click, so a panel
  // bound before the controller exists still reaches the current one.
  OnClick(panel, path, [action] {
    if (EndOfMatchScreens* screens = Screens()) (screens->*action)();
  });
}

// Each panel binds its widgets as a table of (field, path under `root`).
template <class W>
using WidgetTable = std::initializer_list<std::pair<W**, std::string_view>>;

// The root and a slash go in front of each path: root "Experience" with "Values/Rank" looks up
// "Experience/Values/Rank", while an empty root adds no slash. The table holds the addresses of
// the caller's pointer fields, so each lookup writes straight into its field.
template <class W>
void BindWidgets(const PanelTransitions& panel, WidgetTable<W> widgets, std::string_view root = {}) {
  const std::string prefix = root.empty() ? std::string() : std::string(root) + "/";
  for (const auto& [field, path] : widgets) {
    // A GameObject is fetched through its own lookup and other types through Widget. The choice is
    // made at compile time, so Widget is not instantiated for GameObject.
    if constexpr (std::is_same_v<W, GameObject>)
      *field = panel.WidgetObject(prefix + std::string(path));
    else
      *field = panel.Widget<W>(prefix + std::string(path));
  }
}

// Accepts null, so callers can switch an optional object without testing it first.
void SetActive(GameObject* o, bool active) {
  if (o != nullptr) o->SetActive(active);
}

const char* SceneTitle(EndCinematicScene scene) {
  switch (scene) {
    case EndCinematicScene::KidEndWorld: return "The end of the world";
    case EndCinematicScene::KidWin: return "Victory";
    case EndCinematicScene::KidWinPortal: return "Escape through the portal";
    case EndCinematicScene::HorrorDeath: return "The horror's blow";
  }
  // Reached when the value matches none of the cases, which leaves the title blank. With no
  // default label above, compilers that check switches over enums can point out a newly added
  // scene.
  return "";
}

// The portrait widget's line: the frame earned by the matches played, the avatar, the
// trophies.
std::string PortraitLine(int32_t totalGames, int32_t idAvatar, int32_t trophies) {
  // The arguments are not in the order of the text: matches come first here, the avatar first in
  // the line. All three are int32_t, so a swapped call would still compile.
  return fmt::format("avatar {}  |  {} matches  |  {} trophies", idAvatar, totalGames, trophies);
}

}  // namespace

// ---- the finish view ---------------------------------------------------------------------

void PanelGameOver::Bind() {
  BindWidgets<GameObject>(*this, {{&victoryLogo, "VictoryLogo"},
                                  {&defeatedLogo, "DefeatedLogo"},
                                  {&defeatedTimeTitle, "DefeatedTimeTitle"},
                                  {&winnerContainer, "WinnerContainer"},
                                  {&confirmButton, "ButtonConfirm"}});
  BindWidgets<Text>(*this, {{&rankLabel, "RankLabel"},
                            {&youLabel, "YouLabel"},
                            {&winnerTitle, "WinnerContainer/WinnerTitle"},
                            {&killerLabel, "WinnerContainer/KillerLabel"}});
  OnClick(*this, "ButtonConfirm", &EndOfMatchScreens::ConfirmActionButton);
}

// Runs as a coroutine: hides the logo, waits if a delay is given, then shows it with a punch of
// its scale. Hiding it first keeps a logo left visible by an earlier end from showing during the
// wait. The logo has to outlive the wait, since the pointer is used again afterwards.
Sequence PanelGameOver::ShowLogo(GameObject* logo, float delay) {
  logo->SetActive(false);
  if (delay > 0) co_await WaitSeconds(delay);
  logo->SetActive(true);
  Tweens::PunchScale(logo->transform(), {0.7f, 0.7f, 0.7f}, 0.5f, 1, 0.5f);
}

// Parts that just some endings use are cleared or hidden first, and the branch for this ending
// then turns on what it needs. Without that reset, a second match could show the rank or the
// killer of the one before. With no controller the panel stays as it was.
void PanelGameOver::Setup() {
  EndOfMatchScreens* screens = Screens();
  if (screens == nullptr) return;
  const CharacterFields& you = screens->you();
  const auto& winner = screens->winner();
  const EndGameType type = screens->endGameType();
  rankLabel->text.clear();
  SetActive(winnerContainer, false);
  SetActive(defeatedTimeTitle, false);
  // A ShowLogo still waiting out its delay would otherwise switch the victory logo on over a
  // defeat drawn now.
  StopSequence(logoRoutine);
  // The local team won only when there is a winner and it is of that team.
  const bool won = winner.has_value() && winner->teamId == you.teamId;
  GameObject* app = AppPhaseSource::AppObject();
  if (won) {
    SoundEngine::PostEvent("MusicJingleWin", app);
    // A win shows neither the player's name nor a rank; the rank text was already emptied above.
    youLabel->gameObject()->SetActive(false);
    SetActive(defeatedLogo, false);
    // A horror winner's logo comes in after a moment; a kid's at once.
    StopSequence(logoRoutine);
    logoRoutine = StartSequence(ShowLogo(victoryLogo, bool(winner->isBoss) ? 2.0f : 0.0f));
  } else {
    SoundEngine::PostEvent("MusicJingleLose", app);
    SetActive(victoryLogo, false);
    SetActive(defeatedLogo, true);
    Keep(Tweens::PunchScale(defeatedLogo->transform(), {0.7f, 0.7f, 0.7f}, 0.5f, 1, 0.5f));
    youLabel->gameObject()->SetActive(true);
    youLabel->text = you.nickName.ToString();
    // A rank of 0 or less means there is no place to show, so the label keeps the empty text set
    // above. A rank of 5 gives the translated term followed by "5".
    if (you.stat_Rank > 0) rankLabel->text = fmt::format("{} {}", Term("GameOverYourRank"), you.stat_Rank);
    // Time running out and a missing winner share one title. Testing has_value here is also what
    // makes reading the winner in the other branch valid.
    if (type == EndGameType::FinishTime || !winner.has_value()) {
      SetActive(defeatedTimeTitle, true);
    } else {
      // Of the endings that reach this branch, EnterPortal gets the escape message and the others
      // get the killed-by message, each followed by the winner's nickname.
      winnerTitle->text = Term(type == EndGameType::EnterPortal ? "GameMessageVorlithEscape" : "GameMessageKilledBy");
      killerLabel->text = winner->nickName.ToString();
      SetActive(winnerContainer, true);
    }
  }
  // Set on every call, so a button left visible by a KillMe ending disappears when the next ending
  // is of another type.
  SetActive(confirmButton, type == EndGameType::KillMe);
}

// ---- spectating and the stats frame ---------------------------------------------------------

void StatsFrame::Bind(PanelTransitions& panel, const std::string& root) {
  BindWidgets<Text>(panel,
                    {{&nameLabel, "Name"},
                     {&levelLabel, "Level"},
                     {&victoriesLabel, "Victories"},
                     {&defeatedEnemiesLabel, "DefeatedEnemies"},
                     {&portrait, "Portrait"},
                     {&banner, "Banner"}},
                    root);
  BindWidgets<GameObject>(panel, {{&hasHorrorPass, "HorrorPass"}}, root);
  // This label sits in the panel's header, outside the frame, so its path is given without the
  // root.
  spectatePlayerName = panel.Widget<Text>("Header/SpectatePlayerName");
}

// Does nothing for an empty reference, for the character already drawn, or for one the frame does
// not hold. Otherwise it reads the character once and fills all the labels from that reading.
bool StatsFrame::Refresh(const Frame& verified, EntityRef watched) {
  if (!watched || watched == current) return false;
  const CharacterFields* c = verified.Get<CharacterFields>(watched);
  if (c == nullptr) return false;
  // Set after the lookup has succeeded, so a character not yet in the frame is tried again on the
  // next call instead of being taken as drawn.
  current = watched;
  const std::string nick = c->nickName.ToString();
  spectatePlayerName->text = nick;
  nameLabel->text = nick;
  levelLabel->text = "X";
  victoriesLabel->text = "X";
  defeatedEnemiesLabel->text = std::to_string(c->stat_Kills);
  portrait->text = PortraitLine(c->totalGames, c->skins.idAvatar, c->totalTrophies);
  banner->text = fmt::format("banner {}", c->skins.idBanner);
  hasHorrorPass->SetActive(bool(c->horrorPass));
  return true;
}

void PanelSpectate::Bind() {
  BindWidgets<GameObject>(*this, {{&leftButton, "ButtonLeft"},
                                  {&rightButton, "ButtonRight"},
                                  {&exitButton, "ButtonExit"},
                                  {&popUpConfirmExit, "PopUpConfirmExit"},
                                  {&popUpConfirmDuosExit, "PopUpConfirmDuosExit"}});
  watchedCount = Widget<Text>("Watching");
  stats.Bind(*this, "StatsFrame");
  OnClick(*this, "ButtonLeft", &EndOfMatchScreens::LeftActionButton);
  OnClick(*this, "ButtonRight", &EndOfMatchScreens::RightActionButton);
  OnClick(*this, "ButtonExit", &EndOfMatchScreens::SpectateExitActionButton);
  // Both confirmations have children of the same names, so one loop binds them. The joined path is
  // a temporary that lives until the call returns, and the cancel handler captures the panel and
  // not the path.
  for (const char* popUp : {"PopUpConfirmExit", "PopUpConfirmDuosExit"}) {
    OnClick(*this, std::string(popUp) + "/ButtonConfirm", &EndOfMatchScreens::SpectateConfirmExitActionButton);
    OnClick(*this, std::string(popUp) + "/ButtonCancel", [this] { HideExitConfirmation(); });
  }
}

void PanelSpectate::OnEnable() {
  PanelTransitions::OnEnable();
  // Forgets the drawn character so that the first Refresh after the panel opens redraws the frame,
  // even when the same character is watched again.
  stats.Reset();
}

// Needs the spectate points and the verified frame of a running simulation; if either is missing,
// the texts stay as they were.
void PanelSpectate::Refresh() {
  const SpectatePoints* points = SpectatePoints::instance;
  const GameDirector* director = GameDirector::instance;
  const SimulationRunner* runner = director != nullptr ? director->Runner() : nullptr;
  const Frame* verified = runner != nullptr && runner->IsRunning() ? runner->VerifiedFrame() : nullptr;
  if (points == nullptr || verified == nullptr) return;
  stats.Refresh(*verified, points->CurrentEntity());
  int32_t living = 0, index = 0, at = 0;
  for (const auto& p : points->Points()) {
    if (p.isDead || !p.view) continue;
    ++living;
    // The position counts from 1 among the living points alone. With a dead point, then a living
    // one, then the watched living one, it becomes 2 and the text reads "2 of 2 still in the
    // match".
    if (p.entity == points->CurrentEntity()) at = living;
    ++index;
  }
  // A position of 0 means the watched entity is not among the living points, so the line is
  // blanked.
  watchedCount->text = at > 0 ? fmt::format("{} of {} still in the match", at, living) : std::string();
}

void PanelSpectate::ShowSideButtons(bool shown) {
  SetActive(leftButton, shown);
  SetActive(rightButton, shown);
}

void PanelSpectate::ShowExitButton(bool shown) { SetActive(exitButton, shown); }

// Sets both pop-ups, so exactly one is open whichever was open before.
void PanelSpectate::ShowExitConfirmation(bool duo) {
  SetActive(popUpConfirmDuosExit, duo);
  SetActive(popUpConfirmExit, !duo);
}

// Closes both without asking which is open, which lets the two cancel buttons share it.
void PanelSpectate::HideExitConfirmation() {
  SetActive(popUpConfirmExit, false);
  SetActive(popUpConfirmDuosExit, false);
}

// ---- the cinematic and the winner banner ------------------------------------------------------

void PanelCinematic::Bind() {
  BindWidgets<Text>(*this, {{&title, "Title"}, {&character, "Character"}}, "Stage");
  progress = Widget<Image>("Progress/Fill");
}

// Reads the stage anew on each call, so the text and the bar follow the cinematic as far as the
// caller keeps calling.
void PanelCinematic::Refresh() {
  const EndCinematicStage* stage = EndCinematicStage::instance;
  if (stage == nullptr) return;
  const EndCinematic& c = stage->Current();
  title->text = SceneTitle(c.scene);
  // HorrorDeath is the one scene acted by a horror; the id of any other scene is labelled as a
  // kid's.
  const bool horror = c.scene == EndCinematicScene::HorrorDeath;
  character->text = fmt::format("{} {}  |  skin {}  |  backpack {}{}", horror ? "horror" : "kid", c.characterId,
                                c.skinId, c.backpackId, stage->Freeze() > 0 ? "  |  the picture freezes" : "");
  progress->fillAmount = stage->Progress();
}

void PanelWinOver::Bind() {
  BindWidgets<Text>(*this, {{&textPlayer, "TextPlayer"}, {&textWonGame, "TextWonGame"}}, "ContainerWin");
}

void PanelWinOver::Setup(const std::string& nicks, bool soloGame) {
  textPlayer->text = nicks;
  textWonGame->text = Term(soloGame ? "GameOverWonTheGame" : "DuoWonTheGame");
}

// ---- the summary ---------------------------------------------------------------------------

void PanelResumeOver::Bind() {
  BindWidgets<Text>(*this, {{&playerLabel, "Details/PlayerLabel"},
                            {&portrait, "Details/Portrait"},
                            {&characterName, "Character/Name"},
                            {&characterCups, "Character/Cups"},
                            {&characterRank, "RankCharacterContainer/League"},
                            {&resumeRankLabel, "RankLabel"}});
  BindWidgets<Text>(*this,
                    {{&rankRewardLabel, "Values/Rank"}, {&matchRewardLabel, "Values/Match"},
                     {&totalRewardLabel, "Values/Total"}},
                    "Experience");
  BindWidgets<GameObject>(*this, {{&expValues, "Experience/Values"},
                                  {&expLimit, "Experience/Limit"},
                                  {&expX2, "Experience/Values/X2"},
                                  {&details, "Details"},
                                  {&expInfo, "ExpInfo"},
                                  {&rankCharacterContainer, "RankCharacterContainer"},
                                  {&duplicateCoinsButton, "Details/Coins/ButtonDuplicate"},
                                  {&pending, "Pending"},
                                  {&playAgainButton, "ButtonPlayAgain"},
                                  {&resumeExitButton, "ButtonExit"}});
  BindWidgets<Text>(*this,
                    {{&expRank, "Rank"},
                     {&expKills, "Kills"},
                     {&expChests, "Chests"},
                     {&expChaos, "ChaosStones"},
                     {&expSummons, "Summons"},
                     {&expEscape, "Escape"},
                     {&expEmblems, "Emblems"}},
                    "ExpInfo");
  BindWidgets<Text>(*this,
                    {{&soulsText, "Souls/Amount"},
                     {&soulsBarText, "Souls/Bar/Text"},
                     {&soulsBreakdown, "Souls/Breakdown"},
                     {&soulsLimit, "Souls/Limit"},
                     {&amountCoins, "Coins/Amount"},
                     {&coinsLimit, "Coins/Limit"},
                     {&coinsInfo, "Coins/Info"},
                     {&duplicateFactorText, "Coins/ButtonDuplicate/Factor"}},
                    "Details");
  soulsBar = Widget<Image>("Details/Souls/Bar/Fill");
  OnClick(*this, "ButtonExit", &EndOfMatchScreens::ResumeExitActionButton);
  OnClick(*this, "ButtonPlayAgain", &EndOfMatchScreens::PlayAgainActionButton);
  // Reads the open state at the click, so the same button opens and closes the details, also after
  // Fill has closed them.
  OnClick(*this, "Experience/ButtonInfo", [this] { ShowExpInfo(!expInfo->activeSelf()); });
  OnClick(*this, "Details/Coins/ButtonDuplicate", [this] { OnClickVideoAds(); });
}

void PanelResumeOver::OnEnable() {
  PanelTransitions::OnEnable();
  // Marks the grant as not yet drawn, so Update draws an answer that came in before the panel
  // opened.
  grantShown = doubledShown = false;
}

// Writes the lines that do not wait for the backend, then calls FillGranted for the rest. Without
// a controller or a player it leaves the panel untouched.
void PanelResumeOver::Fill() {
  const EndOfMatchScreens* screens = Screens();
  const PlayerManager* player = PlayerManager::instance;
  if (screens == nullptr || player == nullptr) return;
  const ResumeOverInfo& info = screens->resume();
  const PlayerDataBase& data = player->data;
  const GameInfoData& catalogue = GameInfoManager::data();
  const bool publicMode = player->gameModePublic();

  resumeRankLabel->text = fmt::format("{} {}", Term("GameOverYourRank"), info.rank);
  playerLabel->text = info.nickName;
  const auto* avatar = data.itemsManager.GetItemSelectedByType(GameInfoData::ItemType::Avatar);
  // With no avatar selected, the line shows avatar 0.
  portrait->text = PortraitLine(data.totalGames, avatar != nullptr ? avatar->idItem : 0, data.totalTrophies());
  // The character id is used as an index into the catalogue, so it is checked against both ends
  // first. An id outside the list, such as -1, gives no entry and the name falls back to "kid -1".
  const auto* kidData = info.idCharacter >= 0 && static_cast<size_t>(info.idCharacter) < catalogue.listCharacters.size()
                            ? &catalogue.listCharacters[static_cast<size_t>(info.idCharacter)]
                            : nullptr;
  characterName->text = kidData != nullptr ? kidData->name : fmt::format("kid {}", info.idCharacter);

  // The experience details (what the match counted, line by line).
  const struct {
    Text* label;
    const char* what;
    int32_t exp;
  } lines[] = {{expRank, "rank", info.rankExp},
               {expKills, "kills", info.killsKidsExp},
               {expChests, "chests", info.chestsExp},
               {expChaos, "costume pieces", info.chaosStonesExp},
               {expSummons, "horror summons", info.summonHorrorsExp},
               {expEscape, "escape", info.escapeExp},
               {expEmblems, "emblems", info.emblemsExp},
               {rankRewardLabel, "rank", info.rankExp},
               {matchRewardLabel, "match", info.matchExp}};
  // The rank experience appears twice, in the details and in the reward values. An amount of 30
  // for kills reads "kills 30xp".
  for (const auto& line : lines) line.label->text = fmt::format("{} {}xp", line.what, line.exp);
  ShowExpInfo(false);

  // Public modes show the rewards; the league badge and the place only in solo.
  const bool solo = player->gameModeSelected() == GameExtraData::GameMode::Solo;
  SetActive(details, publicMode);
  SetActive(rankCharacterContainer, solo);
  SetActive(playAgainButton, solo);
  // The profile may hold no such kid; the trophies, level and points then count as 0.
  const auto* kid = data.charactersManager.GetKid(info.idCharacter);
  const int32_t kidTrophies = kid != nullptr ? kid->totalTrophies : 0;
  // The rank counts from 0 and the league shown from 1, so a rank of 0 reads "league 1".
  characterRank->text = fmt::format("league {}  |  {} trophies", CharactersManager::GetRank(kidTrophies) + 1, kidTrophies);
  // Without a current season the level cap passed on is 0, so MakeSoulPointsBar returns its
  // default bar for any level.
  const auto* season = data.seasonManager.CurrentSeasonData();
  const SoulPointsBar bar = MakeSoulPointsBar(kid != nullptr ? kid->level : 0, kid != nullptr ? kid->points : 0,
                                              season != nullptr ? season->characterLevels : 0, catalogue);
  soulsBar->fillAmount = bar.fill;
  soulsBarText->text = bar.full ? Term("LevelMax") : fmt::format("{}/{}", bar.points, bar.needed);
  soulsBreakdown->text = fmt::format("win {}  |  play {}  |  kills {}  |  place {}", info.soulPointsWin,
                                     info.soulPointsPlay, info.soulPointsDeaths, info.soulPointsRank);
  // Exactly one of the earned souls and the limit notice is visible, depending on whether this kid
  // can still earn points today. A missing kid counts as having none left.
  const bool pointsLeft = kid != nullptr && kid->pointsRemainDay > 0;
  soulsText->gameObject()->SetActive(pointsLeft);
  soulsLimit->gameObject()->SetActive(!pointsLeft);
  const bool coinsLeft = data.coinsRemainDay > 0;
  // One term is used three times, with the place number put in for its marker, each followed by
  // the coins for that place.
  coinsInfo->text = fmt::format("{}: {}  {}: {}  {}: {}", TermWith("GameOverCoinsInfo", "1"),
                                catalogue.economy.endCoinsRank1, TermWith("GameOverCoinsInfo", "2"),
                                catalogue.economy.endCoinsRank2, TermWith("GameOverCoinsInfo", "3"),
                                catalogue.economy.endCoinsRank3);
  duplicateFactorText->text = fmt::format("x{}", CalculateFactorCoins(info.rank));
  grantShown = doubledShown = false;
  // Has to run before the check below, because it switches the coin amount on every time and would
  // undo the hiding.
  FillGranted();
  // With nothing of the day's coins left (or a factor of 1) there is nothing to double.
  if (!coinsLeft && !player->lastMatchGrant.answered) amountCoins->gameObject()->SetActive(false);
}

// Draws the totals from the grant once it is answered, and from the match's own record until then.
// Fill calls it for the first drawing and Update when the grant changes, so it sets each widget it
// owns both ways.
void PanelResumeOver::FillGranted() {
  const EndOfMatchScreens* screens = Screens();
  const PlayerManager* player = PlayerManager::instance;
  if (screens == nullptr || player == nullptr) return;
  const ResumeOverInfo& info = screens->resume();
  const auto& grant = player->lastMatchGrant;
  const bool publicMode = player->gameModePublic();
  // Until the backend has answered, the match's own count, marked as such.
  const bool answered = grant.answered || !publicMode;
  // Modes that are not public count as answered, so they show no pending mark.
  SetActive(pending, !answered);
  // The doubling is applied here just to the local count: 40 for rank and 60 for the match give
  // 200 with the double on. The grant's figure is shown as received.
  const int32_t exp = grant.answered ? grant.exp : (info.expX2 ? 2 : 1) * (info.rankExp + info.matchExp);
  const int32_t points = grant.answered ? grant.points : info.soulPoints;
  const int32_t coins = grant.answered ? grant.coins : info.coins;
  totalRewardLabel->text = fmt::format("total <b>{}xp</b>", exp);
  SetActive(expX2, grant.answered ? grant.doubleExp : info.expX2);
  // For whole numbers these two tests are opposites, so either the values or the limit notice is
  // shown.
  SetActive(expValues, exp > 0);
  SetActive(expLimit, exp < 1);
  soulsText->text = fmt::format("+{}", points);
  // A negative number brings its own minus sign, so the plus is added from 0 up: 5 gives "+5" and
  // -3 gives "-3". The match record offers no trophy figure here, so the text stays empty until
  // the answer.
  characterCups->text = grant.answered ? fmt::format("{}{}", grant.trophies < 0 ? "" : "+", grant.trophies) : "";
  // doubledCoins is an addition to the coins and not the new total: 30 coins with 60 in
  // doubledCoins show "+90".
  const int32_t total = grant.doubled ? coins + grant.doubledCoins : coins;
  amountCoins->text = fmt::format("+{}", total);
  amountCoins->gameObject()->SetActive(true);
  // An answered grant also hides the limit notice, even if nothing is left of the day's coins.
  const bool coinsLeft = player->data.coinsRemainDay > 0 || grant.answered;
  coinsLimit->gameObject()->SetActive(!coinsLeft);
  // The button needs a public mode, coins to multiply, a factor above 1 and a grant not yet
  // doubled, so it goes away once the doubling is in.
  SetActive(duplicateCoinsButton, publicMode && !grant.doubled && coins > 0 && CalculateFactorCoins(info.rank) > 1);
  // Stores what was actually drawn, so while the answer is still awaited this stays false and
  // Update keeps looking for it.
  grantShown = answered;
  doubledShown = grant.doubled;
}

void PanelResumeOver::Update() {
  const PlayerManager* player = PlayerManager::instance;
  if (!isShowing || player == nullptr) return;
  // Comparing with the two flags makes each change redraw once instead of on every update. The
  // first test catches the answer, the second a later doubling.
  if ((!grantShown && player->lastMatchGrant.answered) || doubledShown != player->lastMatchGrant.doubled) FillGranted();
}

// Changes whether the buttons react and not whether they are visible; an object without a Button
// is skipped.
void PanelResumeOver::SetButtonsUsable(bool usable) {
  for (GameObject* o : {playAgainButton, resumeExitButton})
    if (o != nullptr)
      if (auto* b = o->GetComponent<Button>()) b->interactable = usable;
}

void PanelResumeOver::ShowExpInfo(bool shown) { SetActive(expInfo, shown); }

void PanelResumeOver::OnClickVideoAds() {
  UiTouchReport::Report("ads_watch_coins");
  // The panel's id is stored before the event goes out, so a handler that runs during the call can
  // already read it. The new coin amount reaches this panel through the grant, by way of Update.
  AdsBridge::currentPanel = static_cast<int32_t>(InstanceId());
  EventsManager::CastOnWatchAd(true, kPlacement);
}

// ---- the coin-multiplier offer ---------------------------------------------------------------

void PanelDuplicateCoins::Bind() {
  BindWidgets<Text>(*this, {{&factorCoinsText, "Factor"}, {&coinsText, "Coins"}, {&state, "State"}}, "Window");
  // The close button is held as a CanvasGroup for its alpha and bound below as a Button, so the
  // widget needs both components.
  buttonClose = Widget<CanvasGroup>("Window/ButtonClose");
  OnClick(*this, "Window/ButtonVideo", [this] { OnClickVideo(); });
  OnClick(*this, "Window/ButtonClose", [this] { ButtonClose(); });
}

// Fills the texts and then opens the panel; calling Show alone would open it with the texts of the
// last offer.
void PanelDuplicateCoins::ShowPanel(int32_t coins, int32_t factor) {
  factorCoins = factor;
  factorCoinsText->text = fmt::format("x{}", factor);
  // Widened before multiplying, because the product can exceed 32 bits: 1,500,000,000 coins times
  // 2 is 3,000,000,000.
  coinsText->text = fmt::format("{} coins become {}", coins, int64_t{coins} * factor);
  state->text.clear();
  Show(0);
}

void PanelDuplicateCoins::Show(float delay) {
  PanelTransitions::Show(delay);
  // The close button answers at once but shows only after a second.
  buttonClose->alpha = 0;
  // A fade left from an earlier showing would otherwise bring the button in too soon.
  StopSequence(closeRoutine);
  closeRoutine = StartSequence(FadeInAfter(buttonClose, 1.0f, 0.4f));
}

void PanelDuplicateCoins::OnClickVideo() {
  UiTouchReport::Report("ads_watch_coins_panel");
  state->text = "watching the ad...";
  AdsBridge::currentPanel = static_cast<int32_t>(InstanceId());
  // kPlacement is this class's own value and differs from the summary's, so the event tells the
  // two coin offers apart.
  EventsManager::CastOnWatchAd(true, kPlacement);
}

void PanelDuplicateCoins::ButtonClose() { Hide(); }

}  // namespace ht
