#include "apps/hollowtide/client_app.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <random>
#include <thread>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "apps/hollowtide/autoplay.h"
#include "apps/hollowtide/client_hooks.h"
#include "apps/hollowtide/match_canvas.h"
#include "apps/hollowtide/tutorial_match.h"
#include "client/menus/challenge_widgets.h"
#include "client/menus/end_of_match.h"
#include "client/online/game_director.h"
#include "client/online/map_scenes.h"
#include "client/online/match_simulation.h"
#include "client/online/my_custom_callbacks.h"
#include "client/online/sim_event_relays.h"
#include "client/online/sim_scene_loader.h"
#include "client/foundation/test_tools.h"
#include "client/profile/player_record_source.h"
#include "client/online/headless_match.h"
#include "client/foundation/device_manager.h"
#include "client/foundation/update_manager.h"
#include "client/menus/headless_menus.h"
#include "client/menus/panel_matchmaking.h"
#include "client/menus/panel_reconnect.h"
#include "client/menus/panel_tutorial_game.h"
#include "client/menus/panel_wait.h"
#include "client/menus/panel_wait_game.h"
#include "client/menus/panel_registry.h"
#include "client/online/chat_director.h"
#include "client/online/flow/deep_link_actions.h"
#include "client/online/flow/menu_director.h"
#include "client/online/flow/menu_panels.h"
#include "client/online/flow/splash_director.h"
#include "client/online/game_manager.h"
#include "client/online/game_version_manager.h"
#include "client/online/network_director.h"
#include "client/online/webrequest_manager.h"
#include "client/profile/game_info_manager.h"
#include "client/profile/challenges_manager.h"
#include "client/profile/player_manager.h"
#include "client/services/ads_controller.h"
#include "client/services/asset_delivery_manager.h"
#include "client/services/deep_linking_manager.h"
#include "client/services/game_services_manager.h"
#include "client/services/mobile_notifications_manager.h"
#include "client/services/notifications.h"
#include "platform/paths/data_folder.h"
#include "client/services/wiring/service_reporters.h"
#include "client/menus/panel_combat_feedback.h"
#include "client/view/characters/character_templates.h"
#include "client/view/characters/horror_skill.h"
#include "platform/device/asset_pack_store.h"
#include "client/view/world/match_world_view.h"
#include "client/view/world/tutorial_director.h"
#include "client/view/world/world_templates.h"
#include "platform/device/http_client.h"
#include "platform/device/local_notifications.h"
#include "platform/engine/canvas_drawing.h"
#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"
#include "platform/engine/localisation.h"
#include "platform/engine/log.h"
#include "platform/engine/panel_library.h"
#include "platform/engine/resources.h"
#include "platform/engine/scene.h"
#include "platform/simengine/frame.h"

#ifndef HT_DEFAULT_DATA_DIR
#define HT_DEFAULT_DATA_DIR "data"
#endif
#ifndef HT_BUILD_NUMBER
#define HT_BUILD_NUMBER "0"
#endif

namespace ht {

namespace {

bool SplitHostPort(const std::string& text, std::string& host, uint16_t& port) {
  const auto colon = text.rfind(':');
  if (colon == std::string::npos || colon == 0) return false;
  char* end = nullptr;
  const long value = std::strtol(text.c_str() + colon + 1, &end, 10);
  if (end == text.c_str() + colon + 1 || *end != '\0' || value <= 0 || value > 65535) return false;
  host = text.substr(0, colon);
  port = static_cast<uint16_t>(value);
  return true;
}

double RealSeconds() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

nlohmann::json ProfileFacts() {
  const PlayerManager* player = PlayerManager::instance;
  if (player == nullptr || !player->isPlayerLoaded) return nullptr;
  const PlayerDataBase& d = player->data;
  return {{"guid", d.guid},         {"nickName", d.nickName},       {"tutorialGame", d.tutorialGame},
          {"coins", d.coins},       {"gems", d.gems},               {"totalGames", d.totalGames},
          {"totalVictories", d.totalVictories}, {"totalKills", d.totalKills}, {"trophies", d.totalTrophies()}};
}

}  // namespace

ClientApp::ClientApp(ClientOptions options)
    : options_(std::move(options)),
      profileAtStart_(std::make_unique<nlohmann::json>()),
      missionToasts_(std::make_unique<nlohmann::json>(nlohmann::json::array())) {}

ClientApp::~ClientApp() {
  UninstallServiceReporters();
  if (engine_) UninstallClientHooks();
  LocalNotificationCenter::Shared().Clear();  // its clock is this run's engine
  MenuPanels::Install(nullptr);
  OnlineAlerts::show = nullptr;
  PanelReconnect::Uninstall();
  PanelWait::Uninstall();
  PanelRegistry::Get().Clear();
  challenge_widgets::Unregister();
  AdsBridge::OnGetReward.Remove(adMissions_);
  autoplay_.reset();
  engine_.reset();
  if (!tempUserData_.empty()) {
    std::error_code ec;
    std::filesystem::remove_all(tempUserData_, ec);
  }
}

bool ClientApp::Boot() {
  // Every reader of the content folder (catalogue, localisation, maps, packs) agrees.
  const std::string data = UseDataFolder(options_.dataDir).string();

  std::filesystem::path userData = options_.userData;
  if (userData.empty()) {
    std::random_device rd;
    tempUserData_ = std::filesystem::temp_directory_path() /
                    fmt::format("hollowtide-{}-{:08x}", ::getpid(), rd());
    userData = tempUserData_;
  }
  std::error_code ec;
  std::filesystem::create_directories(userData, ec);

  EngineSettings settings;
  settings.userDataDir = userData;
  if (!options_.realtime) {
    // The game's own clock: the device clock follows the frames, not the wall.
    clock_ = std::make_shared<ManualDeviceClock>(std::chrono::system_clock::now());
    settings.deviceClock = clock_;
  }
  engine_ = std::make_unique<Engine>(std::move(settings));
  GameServicesManager::instance().Reset();  // a new run has not signed in yet
  // The phone's notification service keeps what it holds between launches.
  if (std::string why; !LocalNotificationCenter::Shared().Open(userData / "notifications.json",
                                                               [] { return Time::UtcNow(); }, &why))
    EngineLog::Warning("local notifications start empty: " + why);
  // Analytics: the file the events go to and the installation's pseudonym key (a setting:
  // $HT_ANALYTICS_KEY_FILE, by default a key made once in the user data).
  ServiceReporterSettings reporters;
  reporters.analyticsFile = options_.analyticsFile.empty() ? userData / "analytics.jsonl" : options_.analyticsFile;
  const char* keyFile = std::getenv("HT_ANALYTICS_KEY_FILE");
  reporters.pseudonymKeyFile = keyFile != nullptr && *keyFile != '\0' ? std::filesystem::path(keyFile)
                                                                       : userData / "analytics.key";
  if (std::string why; !InstallServiceReporters(reporters, &why)) {
    error_ = "analytics: " + why;
    return false;
  }
  if (!Localisation::Current().LoadDefault()) {
    error_ = "the localisation tables do not load from " + data;
    return false;
  }
  std::string why;
  if (!GameInfoManager::LoadBuiltIn(why)) {
    error_ = "the built-in catalogue does not load: " + why;
    return false;
  }
  engine_->resources().RegisterData("Version/version", TextAsset{HT_BUILD_NUMBER});
  // The character packs ("item", "Fxs") come with the game's content; the character
  // object and bullet templates are the client's own.
  if (!LoadCharacterPacks(data, engine_->resources())) {
    error_ = "the character packs do not load from " + data + "/models";
    return false;
  }
  RegisterCharacterTemplates(engine_->resources());
  RegisterWorldTemplates(engine_->resources());
  PanelEmotes::equippedEmotes = [] {
    return PlayerManager::instance != nullptr ? PlayerManager::instance->data.emotesManager.GetGestures() : std::vector<int32_t>{};
  };

  if (!options_.backendUrl.empty()) GameVersionManager::versionServiceUrl = options_.backendUrl;
  if (!options_.chat.empty()) ChatDirector::serviceAddress = options_.chat;
  if (!options_.packs.empty()) {
    AssetPackStore::Shared().serverUrl = options_.packs;
    if (options_.packs.back() != '/') AssetPackStore::Shared().serverUrl += '/';
  }
  if (!options_.multiplayer.empty()) {
    std::string host;
    uint16_t port = 0;
    if (!SplitHostPort(options_.multiplayer, host, port)) {
      error_ = "--multiplayer needs HOST:PORT";
      return false;
    }
    NetworkDirector::settings.server = host;
    NetworkDirector::settings.port = port;
  }

  // The panels' files: a faulty one stops the client before anything shows.
  try {
    PanelLibrary::LoadFolder(std::filesystem::path(data) / "ui", engine_->resources());
  } catch (const PanelFileError& e) {
    error_ = std::string("a panel file does not load: ") + e.what();
    return false;
  }
  RegisterMenuPanels(PanelRegistry::Get());
  MatchCanvas::Register(PanelRegistry::Get());
  RegisterTutorialPanels(PanelRegistry::Get());
  menus_ = std::make_unique<HeadlessMenus>();
  MenuPanels::Install(menus_.get());
  menus_->InstallAlerts();
  if (options_.autoplay) autoplay_ = std::make_unique<Autoplay>(*this, options_);

  RegisterScenes();
  // The match maps follow the start-up and menu scenes in the build.
  if (!RegisterMapScenes(data, why)) {
    error_ = "the map scenes do not load: " + why;
    return false;
  }
  matchFactory_ = MakeMatchSimulationFactory(data, [] { return NetworkDirector::gameExtraData; }, why);
  if (!matchFactory_) {
    error_ = "the match content does not load: " + why;
    return false;
  }
  dataDir_ = data;
  WireTutorialDirector(data);
  WireMatchFlow();
  SceneManager::LoadScene(0);
  realStart_ = RealSeconds();
  return true;
}

void ClientApp::BuildPersistentRoot() {
  // A restart reloads the start-up scene; the directors already alive stay the only ones.
  if (GlobalDirectors::instance != nullptr) return;
  GameObject* root = GameObject::Create("GlobalDirectors");
  root->AddComponent<UpdateManager>();
  root->AddComponent<GameManager>();
  root->AddComponent<GlobalDirectors>();
  root->AddComponent<DeviceManager>();
  root->AddComponent<WebrequestManager>();
  root->AddComponent<GameVersionManager>();
  root->AddComponent<GameInfoManager>();
  root->AddComponent<PlayerManager>();
  auto* network = root->AddComponent<NetworkDirector>();
  // Matchmaking and the match start read the client's own catalogue, which start-up
  // brings up to the feed's versions; it lives for the whole run, so the director only
  // points at it.
  network->catalogue = std::shared_ptr<const GameInfoData>(std::shared_ptr<const GameInfoData>(), &GameInfoManager::data());
  if (!options_.replayFile.empty() && !replay_) replay_ = std::make_unique<OnlineReplay>(options_.replayFile);
  network->runner.factory = [this](const SimStartDescription& start, std::string& why) {
    std::unique_ptr<Simulation> sim = matchFactory_(start, why);
    if (sim && replay_) replay_->Built(start, NetworkDirector::gameExtraData);
    return sim;
  };
  network->runner.onVerifiedTick = [this](const ht::Frame& f) {
    verifiedEnd_.Note(f);
    if (replay_) replay_->Verified(f);
  };
  network->runner.onVerifiedLeaving = [this] { verifiedEnd_.Seal(); };
  network->runner.onConfirmedInput = [this](const TickInput& in) {
    if (replay_) replay_->Confirmed(in);
  };
  AddCharacterViews(network->runner.views);
  AddWorldViews(network->runner.views);
  root->AddComponent<SimSceneLoader>();
  root->AddComponent<SimEventManager>();
  root->AddComponent<SimEndEventManager>();
  root->AddComponent<MyCustomCallbacks>();
  root->AddComponent<ChatDirector>();
  root->AddComponent<AdsController>();
  root->AddComponent<AdsBridge>();
  DeepLinkingManager::instance().Listen();  // links that open the game are kept until the menu
  root->AddComponent<AssetDeliveryManager>();
  root->AddComponent<MobileNotificationsManager>();
  root->AddComponent<Notifications>();
  root->AddComponent<MatchCanvas>();
  root->AddComponent<ChallengesManager>();  // mission progress in public matches
  // A rewarded video counts for the ad missions, whatever asked for it (the tracker's
  // layer does not reach the ad bridge).
  adMissions_ = AdsBridge::OnGetReward.Add([](const AdReward&) {
    if (ChallengesManager::instance != nullptr) ChallengesManager::instance->OnGetReward(0);
  });
  root->AddComponent<EndOfMatchScreens>();  // the end of a match, from the finish view to the summary
  if (autoplay_) autoplay_->OnPersistentRoot(*root);
}

void ClientApp::WireMatchFlow() {
  InstallProfilePlayerRecord();
  InstallClientHooks();
  // Each match map gets its director when it loads: the tutorial's map the scripted
  // tutorial's, with its overlay.
  SceneManager::sceneLoaded().Add([](Scene* scene, LoadSceneMode) {
    if (scene == nullptr || scene->name().find("LevelMap") == std::string::npos) return;
    // A new match's map: the last match's end screens are behind it.
    if (!HeadlessMatchScreens::Instance().gameOvers.empty() || HeadlessMatchScreens::Instance().stage != MatchScreens::GameOverStage::None)
      HeadlessMatchScreens::Instance().ResetGameOverStage();
    AddHorrorSkill(scene);  // every match, the tutorial's too, has its one horror view
    if (scene->name() == MapScenes::kTutorialScene) {
      AddTutorialMatch(*scene);
      return;
    }
    GameObject::Create("GameDirector", *scene)->AddComponent<GameDirector>();
    AddMatchWorld(*scene);  // its controls, cameras and drawn world
  });
  // The way back from a match.
  NetworkDirector::menuReturn.setMatchPhase = [](NetworkDirector::MatchPhase phase) {
    if (GameDirector::instance != nullptr) GameDirector::instance->gameState = phase;
  };
  NetworkDirector::menuReturn.returnToMenu = [] {
    if (MenuDirector::instance != nullptr) MenuDirector::instance->ReturnMenu();
  };
  HeadlessMatchScreens::Instance().Clear();
  HeadlessMatchScreens::Instance().exitAction = [] {
    if (NetworkDirector::instance != nullptr) NetworkDirector::instance->ReturnToMainMenu(false);
  };
  // The test match harness acts only in a map scene opened without the match flow.
  SetTestPlayerData::networkDirectorExists = [] { return NetworkDirector::instance != nullptr; };
  SetTestPlayerData::setGamePhase = [] {
    if (GameManager::instance != nullptr) GameManager::instance->gameState = GameManager::GameState::Game;
  };
}

void ClientApp::RegisterScenes() {
  SceneManager::AddToBuild("0-SplashScreen", [this](Scene&) {
    BuildPersistentRoot();
    GameObject::Create("SplashDirector")->AddComponent<SplashDirector>();
  });
  SceneManager::AddToBuild("1-Menu", [](Scene&) {
    GameObject* director = GameObject::Create("MenuDirector");
    director->AddComponent<MenuDirector>();
    director->AddComponent<DeepLinkActions>();  // invite links, while the menu is up
    LobbyCameraRig::Build(director->transform());  // the cameras the lobby moves between
  }, 4);
}

const std::string& ClientApp::ScreenAfterFrame() const {
  if (!screenAfterFrameKnown_) {
    screenAfterFrame_ = CurrentScreen();
    screenAfterFrameKnown_ = true;
  }
  return screenAfterFrame_;
}

std::string ClientApp::CurrentScreen() const {
  if (menus_ == nullptr || GameManager::instance == nullptr) return "splash";
  // What a person sees on top; before any screen is up, the start-up screen.
  const std::string top = PanelRegistry::Get().TopMostScreen();
  if (top.empty() || top == "splash") {
    const bool downloading = SplashDirector::instance != nullptr && SplashDirector::instance->SplashShown() &&
                             SplashDirector::instance->downloadingPacks;
    return downloading ? "downloading" : "splash";
  }
  return top;
}

void ClientApp::DrawShot(bool last) {
  if (shotFile_.empty()) return;
  std::string why;
  if (CanvasDrawing::SavePng(shotFile_, &why)) {
    if (!shotListed_) files_.push_back(shotFile_);
    shotListed_ = true;
  } else {
    EngineLog::Warning("screen not saved: " + why);
  }
  if (last) shotFile_.clear();
}

void ClientApp::RecordScreen() {
  // A new screen's picture is drawn at once and drawn again every few frames until its
  // show has played (fades, punches), so it ends as a person sees it settled; one that
  // gives way sooner keeps its last picture.
  if (!shotFile_.empty()) {
    const int64_t age = frames_ - shotFrame_;
    if (age >= kSettleFrames) DrawShot(true);
    else if (age % kRedrawFrames == 0 && options_.screenRedraws) DrawShot(false);
  }
  const std::string screen = ScreenAfterFrame();
  if (screen == lastScreen_) {
    // The lobby changes under a person's eyes (seats taken, bots, the countdown): a
    // picture of each change.
    if ((screen == "lobby" || screen == "roulette") && PanelMatchmaking::changes != lobbyChanges_ && !options_.screens.empty() &&
        frames_ - shotFrame_ >= kRedrawFrames) {
      lobbyChanges_ = PanelMatchmaking::changes;
      if (!shotFile_.empty()) DrawShot(true);
      shotFile_ = options_.screens / fmt::format("{:03}-{}.png", files_.size() + 1, screen);
      shotFrame_ = frames_;
      shotListed_ = false;
      DrawShot(false);
    }
    // The loading screen's bar fills as the players join the simulation: a picture of it
    // full, once.
    const auto* wait = screen == "loading" && !loadingBarShot_ && !options_.screens.empty()
                           ? PanelRegistry::Get().Instance<PanelWaitGame>(PanelWaitGame::kPanel, false)
                           : nullptr;
    if (wait != nullptr && wait->isShowing && wait->fill() >= 0.95f) {
      loadingBarShot_ = true;
      if (!shotFile_.empty()) DrawShot(true);
      shotFile_ = options_.screens / fmt::format("{:03}-loading-bar.png", files_.size() + 1);
      shotFrame_ = frames_;
      shotListed_ = false;
      DrawShot(false);
    }
    return;
  }
  loadingBarShot_ = false;
  lobbyChanges_ = PanelMatchmaking::changes;
  shotFile_.clear();
  // The summary comes back after the coin offer over it: that is the same match's.
  const bool newResults = screen == "results" && lastScreen_ != "doublecoins";
  lastScreen_ = screen;
  reached_.push_back(screen);
  EngineLog::Info(fmt::format("screen: {} (frame {})", screen, frames_));
  // The tutorial's own end (through its portal) is not one of the run's matches.
  const bool tutorialResults = PlayerManager::instance != nullptr &&
                               PlayerManager::instance->gameModeSelected() == GameExtraData::GameMode::Tutorial;
  if (newResults && !tutorialResults) {
    ++matchesSeen_;  // a match played to its end
    if (autoplay_) autoplay_->MatchEnded();
  }
  if (profileAtStart_->is_null()) *profileAtStart_ = ProfileFacts();
  if (!options_.screens.empty()) {
    std::error_code ec;
    std::filesystem::create_directories(options_.screens, ec);
    shotFile_ = options_.screens / fmt::format("{:03}-{}.png", files_.size() + 1, screen);
    shotFrame_ = frames_;
    shotListed_ = false;
    DrawShot(false);
  }
  if (!options_.until.empty() && screen == options_.until) goal_ = true;
  // Autoplay's round: a match played and the menu back.
  if (options_.until.empty() && options_.frames == 0 && screen == "menu" &&
      (!options_.autoplay || matchesSeen_ >= std::max(1, options_.matches) || autoplay_->GaveUpLobby()))
    goal_ = true;
}

void ClientApp::RecordMatchShot() {
  // The match goes on while a defeated player spectates: those seconds are kept too.
  if (options_.screens.empty() || options_.matchShotsPerSecond <= 0 ||
      (lastScreen_ != "match" && lastScreen_ != "spectate"))
    return;
  const SimulationRunner* runner = SimulationRunner::running;
  const ht::Frame* frame = runner != nullptr && runner->IsRunning() ? runner->VerifiedFrame() : nullptr;
  if (frame == nullptr || GameDirector::instance == nullptr) return;
  // Match time from the ticks and their length.
  const double tickSeconds = frame->DeltaTime().raw > 0 ? double(frame->DeltaTime().raw) / 65536.0 : 1.0 / 60.0;
  const double seconds = double(frame->Number()) * tickSeconds;
  const double period = 1.0 / options_.matchShotsPerSecond;
  if (runner->Generation() != shotGeneration_) {
    shotGeneration_ = runner->Generation();
    nextShotAt_ = -1;
  }
  if (seconds < nextShotAt_) return;
  // The next shot one period after this one was due, so the shots keep their rate; the
  // first is when the match comes into view (the loading screen covers its first moments).
  nextShotAt_ = nextShotAt_ < 0 ? seconds + period : std::max(nextShotAt_ + period, seconds - period);
  // The tutorial's match pictures are named apart from a real match's.
  const bool tutorial = TutorialGameDirector::instanceTutorial != nullptr;
  if (tutorial && !options_.tutorialScreens) return;
  const auto file = options_.screens / fmt::format("{:03}-{}-{:07.2f}s.png", files_.size() + 1,
                                                   tutorial ? "tutorial" : lastScreen_, seconds);
  std::string why;
  if (CanvasDrawing::SavePng(file, &why))
    files_.push_back(file);
  else
    EngineLog::Warning("match screen not saved: " + why);
}

void ClientApp::RecordTutorialPhase() {
  const TutorialGameDirector* director = TutorialGameDirector::instanceTutorial;
  // The overlay goes with the tutorial's director, and from the end of its match on.
  if (PanelRegistry::Get().Shown(PanelTutorialGame::kPanel) &&
      (director == nullptr || director->gameState >= GameDirector::GameState::Finish)) {
    PanelRegistry::Get().Close(PanelTutorialGame::kPanel);
    screenAfterFrameKnown_ = false;
  }
  if (director == nullptr) {
    tutorialPhase_ = -2;
    return;
  }
  // A picture of each lesson as a person reads it: its panel, arrows and guide, a
  // moment after it began (sooner when the next lesson comes first).
  const int32_t phase = static_cast<int32_t>(director->phase);
  const bool pending = tutorialShotFrame_ >= 0;
  if (pending && (phase != tutorialPhase_ || frames_ - tutorialShotFrame_ >= kSettleFrames)) {
    SaveTutorialShot();
    tutorialShotFrame_ = -1;
  }
  if (phase == tutorialPhase_) return;
  tutorialPhase_ = phase;
  tutorialPhases_.push_back(TutorialPhaseName(phase));
  if (phase >= 0 && !options_.screens.empty() && options_.tutorialScreens) tutorialShotFrame_ = frames_;
}

void ClientApp::SaveTutorialShot() {
  std::error_code ec;
  std::filesystem::create_directories(options_.screens, ec);
  const auto file = options_.screens / fmt::format("{:03}-lesson-{:02}-{}.png", files_.size() + 1, tutorialPhase_,
                                                   TutorialPhaseName(tutorialPhase_));
  std::string why;
  if (CanvasDrawing::SavePng(file, &why))
    files_.push_back(file);
  else
    EngineLog::Warning("tutorial screen not saved: " + why);
}

bool ClientApp::SaveShot(const std::string& name, std::filesystem::path* saved) {
  if (options_.screens.empty()) return false;
  std::error_code ec;
  std::filesystem::create_directories(options_.screens, ec);
  const auto file = options_.screens / fmt::format("{:03}-{}.png", files_.size() + 1, name);
  std::string why;
  if (!CanvasDrawing::SavePng(file, &why)) {
    EngineLog::Warning("screen not saved: " + why);
    return false;
  }
  files_.push_back(file);
  if (saved != nullptr) *saved = file;
  return true;
}

void ClientApp::RecordMissions() {
  // A finished mission's toast, once it has come in (it holds still at x = 0 for 2 s).
  if (const ChallengeCompleteUI* toast = ChallengeCompleteUI::instance;
      toast != nullptr && toast->isShowing && toast->toastsPlayed > toastsSeen_ && toast->ToastX() == 0.0f) {
    toastsSeen_ = toast->toastsPlayed;
    nlohmann::json seen = {{"text", toast->InfoText()}, {"screen", lastScreen_}};
    std::filesystem::path file;
    if (SaveShot("mission-complete", &file)) seen["file"] = file.string();
    missionToasts_->push_back(std::move(seen));
  }
  // The results' mission list: its first page is in the results' own picture, each page
  // turned to after it gets one of its own.
  const QuestManager* list = QuestManager::instance;
  if (lastScreen_ != "results" || list == nullptr || !list->isShowing || !list->gameObject()->activeInHierarchy()) {
    missionPageShown_ = -1;
    return;
  }
  if (list->currentPage() == missionPageShown_) return;
  if (missionPageShown_ >= 0) SaveShot(fmt::format("results-missions-{}", list->currentPage() + 1), nullptr);
  missionPageShown_ = list->currentPage();
}

void ClientApp::Frame() {
  const double before = RealSeconds();
  double step = 1.0 / 60.0;
  if (options_.realtime) {
    static thread_local double last = 0;
    step = last == 0 ? step : std::min(0.25, before - last);
    last = before;
  }
  const bool networked = NetworkDirector::Client && NetworkDirector::Client->IsConnected();
  if (!options_.realtime && networked) {
    // A room and its relay run on the wall clock (seats kept, ticks confirmed): so does
    // the game clock while the client is connected to the service, at the relay's pace.
    step = (lastFrameReal_ == 0 ? step : std::clamp(before - lastFrameReal_, 0.001, 0.1)) * options_.onlinePace;
  }
  lastFrameReal_ = before;
  if (autoplay_) autoplay_->BeforeFrame();
  engine_->RunFrame(step);
  ++frames_;
  screenAfterFrameKnown_ = false;
  RecordScreen();
  // A run cut off by its frame count still draws the screen it stopped on.
  if ((options_.frames > 0 && frames_ >= options_.frames) || frames_ >= options_.maxFrames) DrawShot(true);
  RecordMatchShot();
  RecordTutorialPhase();
  RecordMissions();
  if (autoplay_) autoplay_->AfterFrame();
  if (options_.frames > 0 && frames_ >= options_.frames) goal_ = goal_ || options_.until.empty();
  if (options_.realtime) {
    const double spent = RealSeconds() - before;
    if (spent < 1.0 / 60.0) std::this_thread::sleep_for(std::chrono::duration<double>(1.0 / 60.0 - spent));
  } else if (networked) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  } else if (HttpClient::Shared().activeCount() > 0) {
    // Replies come on the wall clock and the requests' limits are counted in game time
    // (a device's game clock is its wall's): while a reply is awaited the frame lasts up
    // to its step of real time, less when the transfers end sooner, so game time never
    // runs ahead of the wall and a loaded backend's late reply is no time-out. Each frame's
    // step of game time stays 1/60 s whatever the wall did.
    HttpClient::Shared().WaitForTransfers(before + step - RealSeconds());
  }
}

bool ClientApp::Done() const {
  // A run that reached its goal still waits for the backend's answers in flight (the
  // match results), so the summary shows what the backend made of them.
  const bool requestsOpen = (WebrequestManager::instance != nullptr && WebrequestManager::instance->runningWebRequest) ||
                            HttpClient::Shared().activeCount() > 0;
  const bool shotPending = !shotFile_.empty();
  if (goal_ && ((!requestsOpen && !shotPending) || frames_ >= options_.maxFrames)) return true;
  if (options_.frames > 0 && frames_ >= options_.frames) return true;
  return frames_ >= options_.maxFrames;
}

bool ClientApp::ReachedGoal() const { return goal_; }

bool ClientApp::FinishReplay(std::string& error) { return !replay_ || replay_->Finish(error); }

nlohmann::json ClientApp::Summary() const {
  nlohmann::json s;
  s["frames"] = frames_;
  s["screens"] = reached_;
  s["reachedGoal"] = goal_;
  s["screenFiles"] = nlohmann::json::array();
  for (const auto& f : files_) s["screenFiles"].push_back(f.string());
  s["profileBefore"] = *profileAtStart_;
  s["profileAfter"] = ProfileFacts();
  if (autoplay_) {
    s["match"] = autoplay_->MatchSummary();
    s["tutorial"] = autoplay_->TutorialSummary();
    s["messages"] = autoplay_->Messages();
    s["matchesPlayed"] = matchesSeen_;
    s["lobbyGivenUp"] = autoplay_->GaveUpLobby();
  }
  s["verified"] = verifiedEnd_.ToJson();
  s["tutorialPhases"] = tutorialPhases_;
  s["missionToasts"] = *missionToasts_;
  s["reconnectOverlays"] = PanelReconnect::instance != nullptr ? PanelReconnect::instance->shownForDrops : 0;
  return s;
}

}  // namespace ht
