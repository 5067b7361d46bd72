/*
 * Takes the game from the splash to the menu or the tutorial. Awake builds the splash, Start
 * prepares the analytics store and launches BeginLoading, and that sequence walks through numbered
 * steps, most of which start a manager's work and poll its flag until it is done. The steps only
 * set a target percentage and a caption; DoUpdate, called by the hub, eases the bar towards them,
 * except where a step writes `fill` directly. The splash is hidden either by the sequence itself
 * or, for the tutorial, by the map camera event.
 */
#include "client/online/flow/splash_director.h"

#include "client/foundation/hub_scope.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <stdexcept>

#include <fmt/format.h>

#include "client/foundation/crypt_manager.h"
#include "client/foundation/device_manager.h"
#include "client/foundation/events_manager.h"
#include "client/foundation/game_settings.h"
#include "client/foundation/graphics_director.h"
#include "client/foundation/tarvosk_utils.h"
#include "client/online/chat_director.h"
#include "client/online/flow/menu_director.h"
#include "client/online/flow/menu_panels.h"
#include "client/online/game_manager.h"
#include "client/online/game_version_manager.h"
#include "client/online/network_director.h"
#include "client/online/online_alerts.h"
#include "client/online/webrequest_manager.h"
#include "client/profile/game_info_manager.h"
#include "client/profile/player_manager.h"
#include "client/services/ads_controller.h"
#include "client/services/analytics_manager.h"
#include "client/services/asset_delivery_manager.h"
#include "client/services/deep_linking_manager.h"
#include "client/services/game_services_manager.h"
#include "client/services/notifications.h"
#include "platform/engine/canvas.h"
#include "platform/engine/clock.h"
#include "platform/engine/game_object.h"
#include "platform/engine/localisation.h"
#include "platform/engine/log.h"
#include "platform/engine/preferences.h"
#include "platform/engine/recorder.h"
#include "platform/engine/rect_transform.h"
#include "platform/engine/resources.h"
#include "platform/engine/scene.h"
#include "platform/engine/sequence.h"
#include "platform/engine/tween.h"
#include "platform/engine/ui_graphics.h"

namespace ht {

namespace {

using DateTime = TarvoskUtils::DateTime;
constexpr const char* kStartUpScene = "0-SplashScreen";
constexpr const char* kMenuScene = "1-Menu";

// The asset packs' boxes: a retry after the player's press, or the last one, which
// restarts the game or opens the support mail with the error's name.
void ShowPackBox(const AssetDeliveryManager::Box& box) {
  OnlineAlert alert;
  alert.title = "PanelTermsTitle";
  alert.text = box.text;
  alert.type = OnlineAlert::Type::Error;
  // The retry box closes on its press and hands the press to the packs' own callback; the final
  // box offers a restart from scene 0 or the support mail.
  if (!box.final) {
    alert.buttons.push_back({"ButtonAccept", OnlineAlert::ButtonColour::Ok, box.onAccept});
    alert.closesOnPress = true;
  } else {
    const std::string extra = "BundleRequest Error: " + box.errorName;
    alert.buttons.push_back({"ButtonAccept", OnlineAlert::ButtonColour::Ok, [] { SceneManager::LoadScene(0); }});
    // The text is captured by copy because `box` is only a reference and may be gone when the
    // button is pressed. The mail hook is tested since it need not be set.
    alert.buttons.push_back({"ButtonSettingsHelp", OnlineAlert::ButtonColour::Neutral, [extra] {
                               if (OnlineAlerts::mailSupportUrl) OnlineAlerts::OpenUrl(OnlineAlerts::mailSupportUrl(extra));
                             }});
  }
  OnlineAlerts::Show(std::move(alert));
}

// Music is posted on this object rather than on the splash, whose scene is unloaded later.
GameObject* AppObject() { return GameManager::instance != nullptr ? GameManager::instance->gameObject() : nullptr; }

std::string Term(std::string_view key) { return Localisation::Current().GetTerm(key); }

// The splash hides and the start-up scene goes; run on the app object, which outlives it.
Sequence HideSplashSequence(Ref<GameObject> panel) {
  if (panel) panel->SetActive(false);
  co_await WaitSeconds(1.0f);
  // The scene is looked up after the wait because HideSplash can be called more than once, and an
  // earlier call may have unloaded it already.
  if (SceneManager::GetSceneByName(kStartUpScene) != nullptr) {
    std::shared_ptr<AsyncOperation> unload = SceneManager::UnloadSceneAsync(kStartUpScene);
    while (unload && !unload->isDone()) co_await WaitEndOfFrame();
  }
  // Comes after the unload, as the splash's assets are still in use until then.
  Resources::UnloadUnusedAssets();
}

// Equal anchors pin a box of the given size to one point of the parent; anchors {0, 0} to {1, 1}
// with the default zero size stretch it over the whole parent.
RectTransform* Box(GameObject* parent, const char* name, Vector2 anchorMin, Vector2 anchorMax, Vector2 size = {}) {
  GameObject* o = GameObject::Create(name, &parent->transform());
  auto* rt = o->AddComponent<RectTransform>();
  rt->anchorMin = anchorMin;
  rt->anchorMax = anchorMax;
  rt->sizeDelta = size;
  return rt;
}

}  // namespace

void SplashDirector::Awake() {
  instance = this;
  if (panelSplash == nullptr) BuildSplash();
  // First-time-user steps are the app object's: reported once per device.
  if (!AnalyticsManager::hooks.ftueStep) {
    // The hooks capture nothing and look the app object up on each call, so they stay valid when a
    // restart replaces this director. The test above keeps hooks that are already set.
    AnalyticsManager::hooks.ftueStep = [] { return GameManager::instance != nullptr ? GameManager::instance->ftueStep : 0; };
    AnalyticsManager::hooks.storeFtueStep = [](int32_t step) {
      if (GameManager::instance == nullptr) return;
      GameManager::instance->ftueStep = step;
      GameManager::instance->UpdateGameStepInfo();
    };
  }
}

void SplashDirector::BuildSplash() {
  GameObject* canvas = GameObject::Create("CanvasSplash", &gameObject()->transform());
  canvas->AddComponent<RectTransform>();
  // Order 50 lies above the menu canvases, which go up to 30, so the menu scene can load and set
  // itself up behind the splash.
  canvas->AddComponent<Canvas>()->sortingOrder = 50;
  auto* scaler = canvas->AddComponent<CanvasScaler>();
  scaler->uiScaleMode = CanvasScaler::ScaleMode::ScaleWithScreenSize;
  scaler->referenceResolution = {1920, 1080};
  canvasScaler = canvas;

  RectTransform* panel = Box(canvas, "PanelSplash", {0, 0}, {1, 1});
  panel->gameObject()->AddComponent<Image>()->color = {0.08f, 0.05f, 0.12f, 1};
  panelSplash = panel->gameObject();

  RectTransform* logoBox = Box(panelSplash, "Logo", {0.5f, 0.6f}, {0.5f, 0.6f}, {640, 240});
  auto* logoImage = logoBox->gameObject()->AddComponent<Image>();
  logoImage->color = {0.55f, 0.2f, 0.65f, 1};
  logoImage->sprite = std::make_shared<Sprite>(Sprite{.name = "Logo", .texture = nullptr});
  logo = &logoBox->gameObject()->transform();

  RectTransform* barBack = Box(panelSplash, "LoadingBack", {0.5f, 0.25f}, {0.5f, 0.25f}, {900, 36});
  barBack->gameObject()->AddComponent<Image>()->color = {0.2f, 0.2f, 0.25f, 1};
  RectTransform* bar = Box(barBack->gameObject(), "LoadingBar", {0, 0}, {1, 1});
  loadingBar = bar->gameObject()->AddComponent<Image>();
  loadingBar->color = {0.95f, 0.6f, 0.1f, 1};
  // A filled image shows the share given by fillAmount, from 0 to 1, so the bar's box keeps its
  // full size while loading.
  loadingBar->type = Image::Type::Filled;
  loadingBar->fillAmount = 0;

  RectTransform* caption = Box(panelSplash, "Loading", {0.5f, 0.18f}, {0.5f, 0.18f}, {900, 50});
  loading = caption->gameObject()->AddComponent<Text>();
  loading->fontSize = 32;

  RectTransform* version = Box(panelSplash, "Version", {1, 0}, {1, 0}, {300, 40});
  // With the pivot in its bottom right corner the box sits inside the screen corner instead of
  // hanging over the edge.
  version->pivot = {1, 0};
  versionText = version->gameObject()->AddComponent<Text>();
  versionText->fontSize = 22;
}

void SplashDirector::OnEnable() {
  hub.On(EventsManager::OnUpdate, {this, &SplashDirector::DoUpdate});
  hub.On(EventsManager::OnBeginCameraMap, {this, &SplashDirector::OnBeginCameraMap});
}

void SplashDirector::OnDisable() {
  // The request event is static and outlives this object, so the listener has to be taken off here
  // if start-up is cut short.
  WatchRequests(false);
  hub.End();
}

void SplashDirector::OnDestroy() {
  ReleaseInstance(instance, this);
}

void SplashDirector::Start() {
  const TextAsset* build = Resources::Load<TextAsset>("Version/version");
  // A missing build text is logged but does not stop start-up; the label then ends in a bare dot.
  // With version 1.4 and build text 87 it reads "1.4.87".
  if (build == nullptr) EngineLog::Error("the build number text \"Version/version\" is missing from the build");
  if (versionText != nullptr)
    versionText->text = GameVersionManager::applicationVersion + "." + (build != nullptr ? build->text : "");
  if (loading != nullptr) {
    // The caption starts invisible and the logo at zero size; BeginLoading brings both in with
    // tweens.
    loading->text.clear();
    loading->color.a = 0;
  }
  if (logo != nullptr) logo->SetLocalScale(Vector3::Zero());
  if (canvasScaler != nullptr && DeviceManager::instance != nullptr)
    if (auto* scaler = canvasScaler->GetComponent<CanvasScaler>())
      scaler->matchWidthOrHeight = DeviceManager::instance->GetCanvasScaler();

  PersistentDataObject& store = PersistentDataObject::instance();
  store.InitParameters();
  firstOpenDate = PlayerPrefs::GetString("FIRST_OPEN_DATE", "");
  store.SetString(STRING_PARAMS::first_open_date, firstOpenDate);
  // Read before the first ReportStep, because reporting can store a new step on the app object
  // through the hooks, and then the test for 0 would miss a first run. Without an app object the
  // run does not count as a first one.
  firstOpen = GameManager::instance != nullptr && GameManager::instance->ftueStep == 0;
  ReportStep(static_cast<int32_t>(FTUE_STEP_NAME::InitialLoad), true);
  AnalyticsManager::instance().DeviceInfo();
  AnalyticsManager::instance().Settings();
  StartSequence(BeginLoading());
}

// The step goes into the store before the events are sent, so that they go out with the new value.
// `withMark` adds the loading event; only GoPortal leaves it out.
void SplashDirector::ReportStep(int32_t step, bool withMark) {
  stepReached_ = step;
  PersistentDataObject::instance().SetFtueStep(static_cast<FTUE_STEP_NAME>(step));
  AnalyticsManager::instance().FtueStepEvent();
  if (!withMark) return;
  AnalyticsManager::instance().LoadingEvent(static_cast<FTUE_STEP_NAME>(step));
}

void SplashDirector::WatchRequests(bool on) {
  // Calling it twice with the same value must do nothing: a second add would overwrite the stored
  // listener, and the first could no longer be removed.
  if (on == watching) return;
  watching = on;
  if (on) {
    // A request start-up waits for and that ends without a reply and without the box
    // would leave the splash up for ever: show the box, whose restart reruns start-up.
    givenUpListener = WebrequestManager::OnGivenUp.Add([](const std::string& method, bool boxShown) {
      // The player already has a box to answer, so a second one would only cover it.
      if (boxShown) return;
      EngineLog::Warning(fmt::format("start-up request '{}' was given up; offering the restart", method));
      if (WebrequestManager::instance != nullptr) WebrequestManager::instance->CreateAlertDisconnect();
    });
  } else {
    WebrequestManager::OnGivenUp.Remove(givenUpListener);
  }
}

// Runs as one sequence, so a later step may rely on what the earlier ones loaded. The flag loops
// have no time limit; during the profile requests WatchRequests is what offers a way out.
Sequence SplashDirector::BeginLoading() {
  // 1.
  withPercent = true;
  if (GameManager::instance != nullptr) GameManager::instance->gameState = GameManager::GameState::Splash;
  SoundEngine::PostEvent("MusicGameInit", AppObject());
  SoundEngine::PostEvent("MusicSplash", AppObject());
  co_await WaitSeconds(1.0f);

  // 2.
  if (GraphicsDirector::instance != nullptr) GraphicsDirector::instance->Setup();
  GameSettings::SetQualitySettings();
  currentInfo.clear();
  currentPercent = 0;
  fill = 0;
  if (loadingBar != nullptr) loadingBar->fillAmount = 0;
  if (logo != nullptr) {
    Transform* t = logo;
    Tweens::Scale(*t, Vector3::One(), 0.4f)->SetEase(Ease::OutBack)->SetTarget(t->gameObject());
  }
  co_await WaitSeconds(0.8f);
  // The two waits make 1.3 s, so the 0.4 s logo tween is over before the caption fades in.
  co_await WaitSeconds(0.5f);

  // 3.
  if (loading != nullptr) {
    Text* caption = loading;
    Tweens::To([caption] { return caption->color.a; }, [caption](float a) { caption->color.a = a; }, 1.0f, 0.3f)
        ->SetTarget(caption->gameObject());
  }
  ReportStep(static_cast<int32_t>(FTUE_STEP_NAME::EndTweeners), true);
  if (GameManager::instance != nullptr && !GameManager::instance->acceptedTerms) {
    // The wait below ends only when acceptedTerms is set, so real screens must be installed by
    // now: the default ShowTerms does nothing.
    MenuPanels::Get().ShowTerms(canvasScaler);
    while (GameManager::instance != nullptr && !GameManager::instance->acceptedTerms) co_await WaitEndOfFrame();
  }

  // 4.
  ReportStep(static_cast<int32_t>(FTUE_STEP_NAME::EndTerms), true);
  // The ads start only after the terms step.
  if (AdsController::instance != nullptr) AdsController::instance->Initialize();
  currentPercent = 10;
  currentInfo = Term("LoadingData");
  // Switched on before the first request, so that one given up early is not missed; it goes off
  // again once the player is loaded.
  WatchRequests(true);
  GameVersionManager* feed = GameVersionManager::instance;
  if (feed == nullptr) throw std::logic_error("start-up needs the version feed on the app object");
  feed->LoadGameVersion();
  while (!feed->IsVersionLoaded) co_await WaitFrame();

  // 5.
  currentPercent = 30;
  // Needs the feed's currentTime, hence its place after the version has loaded.
  FirstOpenBookkeeping();

  // 6.
  ReportStep(static_cast<int32_t>(FTUE_STEP_NAME::EndLoadVersion), true);
  GameInfoManager& catalogue = GameInfoManager::instance();
  catalogue.LoadGameInfo();
  while (!catalogue.isGameInfoLoaded) co_await WaitFrame();
  currentPercent = 40;

  // 7.
  ReportStep(static_cast<int32_t>(FTUE_STEP_NAME::EndLoadGameInfo), true);
  // The callback writes to this local by reference. That holds because the sequence stays
  // suspended in the loop below, keeping the variable alive, until the callback has set it.
  bool signedIn = false;
  GameServicesManager::instance().Authenticate(false, [&signedIn] {
    GameServicesManager& services = GameServicesManager::instance();
    if (services.IsConnected()) {
      if (PlayerManager::instance != nullptr) PlayerManager::instance->data.nickName = services.PlayerName();
      PlayerPrefs::SetString("ACCOUNTPLAYER", CryptManager::EncryptString(services.PlayerID()));
    }
    // Set whether or not the sign-in worked, so a player without the game service still gets past
    // this step.
    signedIn = true;
  });
  while (!signedIn) co_await WaitFrame();

  // 8.
  ReportStep(static_cast<int32_t>(FTUE_STEP_NAME::EndCloudConnection), true);
  currentPercent = 70;
  PlayerManager* player = PlayerManager::instance;
  if (player == nullptr) throw std::logic_error("start-up needs the player manager on the app object");
  // Follows the sign-in, which fills in the nickname and the stored account id beforehand.
  player->LoadPlayer();
  while (!player->isPlayerLoaded) co_await WaitFrame();
  AdsController::userId = player->data.guid;  // whom the ads' reward tokens are for
  WatchRequests(false);
  currentPercent = 100;
  AnalyticsManager::instance().PlayerLoaded();
  ReportStep(static_cast<int32_t>(FTUE_STEP_NAME::EndLoadPlayer), true);

  // 9.
  withPercent = false;
  AssetDeliveryManager* packs = AssetDeliveryManager::instance;
  if (packs != nullptr) {
    // Set before LoadAssets, so the first failing pack already has a box to show.
    AssetDeliveryManager::showBox = ShowPackBox;
    packs->LoadAssets();
    while (!packs->isAssetsLoaded) {
      // The bar shows the current pack's download.
      currentPercent = 100.0f * packs->currentPercent;
      // Stays true once a download has been seen, so the bar keeps following the packs in the gaps
      // between two downloads.
      downloadingPacks = downloadingPacks || packs->isDownloading;
      if (packs->isDownloading) {
        currentInfo = Term("LoadingAssets");
        // At 0.25 of a 200 Mb pack the caption gains " 50/200 Mb"; before any progress the sizes
        // are left out.
        if (packs->currentPercent > 0)
          currentInfo += fmt::format(" {}/{} Mb", std::lround(packs->currentPercent * float(packs->currentDownloadSize)),
                                     packs->currentDownloadSize);
      }
      if (downloadingPacks) {
        // The bar and caption follow the download itself, this frame.
        fill = packs->currentPercent;
        if (loadingBar != nullptr) loadingBar->fillAmount = fill;
        if (loading != nullptr) loading->text = currentInfo;
      }
      co_await WaitFrame();
    }
  }
  downloadingPacks = false;
  ReportStep(static_cast<int32_t>(FTUE_STEP_NAME::EndLoadAssetBundles), true);
  co_await WaitSeconds(2.0f);

  // 10.
  CreateNotifications();
  withPercent = false;
  currentInfo = Term("LoadingMenu");
  currentPercent = 0;
  fill = 0;
  if (loadingBar != nullptr) loadingBar->fillAmount = 0;
  if (ChatDirector::instance != nullptr) ChatDirector::instance->Connect();
  // Additive loading keeps the splash scene, and with it this running sequence, alive while the
  // menu comes in.
  std::shared_ptr<AsyncOperation> menuLoad = SceneManager::LoadSceneAsync(kMenuScene, LoadSceneMode::Additive);
  if (!menuLoad) throw std::logic_error("the menu scene is not in the build");
  // Holds the menu back until the bar has been filled. A held load counts as ready at a progress
  // of 0.9, which is why the loop below stops there and does not wait for isDone alone.
  menuLoad->allowSceneActivation = false;

  // 11. The bar follows the load itself (it never runs ahead of it).
  while (!menuLoad->isDone() && menuLoad->progress() < 0.9f) {
    currentPercent = std::clamp(100.0f * menuLoad->progress(), 0.0f, 100.0f);
    co_await WaitFrame();
  }
  currentPercent = 100;
  fill = 1;
  if (loadingBar != nullptr) loadingBar->fillAmount = 1;
  menuLoad->allowSceneActivation = true;
  ReportStep(static_cast<int32_t>(FTUE_STEP_NAME::EndLoadScene), true);

  // 12.
  while (MenuDirector::instance == nullptr) co_await WaitFrame();
  // A non-null instance means the menu's Awake has run, and the same Awake creates the canvases
  // that Setup scales.
  MenuDirector::instance->Setup();
  ReportStep(static_cast<int32_t>(FTUE_STEP_NAME::EndLoading), true);

  // 13.
  if (player->data.tutorialGame) {
    ReportStep(static_cast<int32_t>(FTUE_STEP_NAME::GoPortal), false);
    SoundEngine::PostEvent("MusicMenu", AppObject());
    co_await WaitSeconds(0.5f);
    // A waiting invite link takes the place of the main menu's own pop-up, so the two do not open
    // together.
    if (!DeepLinkingManager::instance().ExecuteAction()) MenuPanels::Get().MainSetupPopup();
    HideSplash();
    co_return;
  }

  // 14. A first run plays the tutorial; the splash stays until its intro camera starts.
  MenuDirector::instance->StartManualScene(GameManager::GameState::Tutorial, "Tutorial");
  co_await WaitSeconds(0.1f);
  if (NetworkDirector::instance != nullptr) NetworkDirector::instance->StartSimTutorial();
}

// Nothing here is worth stopping start-up for, so a failure is caught and logged. `subStep` tells
// how far it got: 0 means no feed, 3 the first-open report, 4 an unreadable date.
void SplashDirector::FirstOpenBookkeeping() {
  int subStep = 0;
  try {
    GameVersionManager* feed = GameVersionManager::instance;
    if (feed == nullptr) throw std::runtime_error("no version feed");
    const DateTime now = feed->currentTime;
    subStep = 1;
    if (firstOpen) {
      firstOpenDate = TarvoskUtils::ToDateString(now);
      subStep = 2;
      PlayerPrefs::SetString("FIRST_OPEN_DATE", firstOpenDate);
      subStep = 3;
      PersistentDataObject::instance().SetString(STRING_PARAMS::first_open_date, firstOpenDate);
      AnalyticsManager::instance().FirstOpen();
    }
    subStep = 4;
    // Starting from `now` makes an empty stored date count as 0 days since install.
    DateTime first = now;
    if (!firstOpenDate.empty() && !TarvoskUtils::TryParseDateString(firstOpenDate, first))
      throw std::runtime_error("the stored first-open date does not read");
    subStep = 5;
    // Whole hours are divided as integers, so part days are dropped: 47 hours give 1 day, 48 give
    // 2.
    const auto days = std::chrono::duration_cast<std::chrono::hours>(now - first).count() / 24;
    PersistentDataObject::instance().SetInt(INT_PARAMS::days_since_install, static_cast<int32_t>(days));
  } catch (const std::exception& e) {
    EngineLog::Warning(fmt::format("first-open bookkeeping failed at sub-step {}: {}", subStep, e.what()));
  }
}

void SplashDirector::CreateNotifications() {
  Notifications* notifications = Notifications::instance;
  GameVersionManager* feed = GameVersionManager::instance;
  if (notifications == nullptr || feed == nullptr) return;
  const DateTime now = feed->currentTime;
  using std::chrono::hours;
  using std::chrono::milliseconds;
  // The four fixed reminders, after 1, 2, 14 and 30 days, need no profile and so come before the
  // player check.
  notifications->CreateNoti(0, 0, hours(24));
  notifications->CreateNoti(1, 1, hours(48));
  notifications->CreateNoti(2, 2, hours(336));
  notifications->CreateNoti(3, 3, hours(720));
  const PlayerManager* player = PlayerManager::instance;
  if (player == nullptr) return;
  const PlayerDataBase& data = player->data;
  // A date that is missing or does not read schedules nothing for its notification and
  // takes back the one an earlier launch scheduled (it reminds of something else); the
  // others go on.
  auto fromDate = [&](int32_t index, const std::string& date, milliseconds extra) {
    DateTime at;
    if (date.empty()) {
      notifications->CancelNoti(index);  // the profile has no such date: nothing to remind of
      return;
    }
    if (!TarvoskUtils::TryParseDateString(date, at)) {
      EngineLog::Warning(fmt::format("notification {} not scheduled: its date does not read", index));
      notifications->CancelNoti(index);
      return;
    }
    // The delay counts from the feed's time, not the device's clock. A bar-ads date 3 hours ahead,
    // with its extra 12, gives 15 hours; one 2 hours past still gives 10.
    notifications->CreateNoti(index, index, std::chrono::duration_cast<milliseconds>(at - now) + extra);
  };
  fromDate(4, data.offersManager.exclusiveOffers.dateFinish, milliseconds(0));
  fromDate(5, data.seasonManager.currentSeason.nextSectionDate, milliseconds(0));
  fromDate(6, data.barAdsRewards.dateBarAds, hours(12));
  const GameInfoData::Season* season = data.seasonManager.CurrentSeasonData();
  // Without a current season the date is empty, so an earlier notification 7 is cancelled.
  fromDate(7, season != nullptr ? season->finishDate : std::string{}, milliseconds(0));
}

void SplashDirector::DoUpdate() {
  // Moves a share of the remaining gap each frame: from 0.30 towards 0.40 with a 0.02 s frame the
  // share is 0.1, giving 0.31. Capping the share at 1 makes a frame longer than 0.2 s land on the
  // target instead of passing it.
  fill = std::clamp(fill + (currentPercent / 100.0f - fill) * std::min(1.0f, 5.0f * Time::DeltaTime()), 0.0f, 1.0f);
  if (loadingBar != nullptr) loadingBar->fillAmount = fill;
  if (loading != nullptr)
    loading->text = withPercent ? fmt::format("{} {}%", currentInfo, std::lround(fill * 100.0f)) : currentInfo;
}

// This is what ends the splash on the tutorial path, where BeginLoading does not hide it.
void SplashDirector::OnBeginCameraMap() { HideSplash(); }

// The panel goes along as a Ref, which the sequence tests before use. Without an app object the
// splash stays up.
void SplashDirector::HideSplash() {
  if (GameManager::instance != nullptr)
    GameManager::instance->StartSequence(HideSplashSequence(Ref<GameObject>(panelSplash)));
}

// Also false when a parent of the panel is inactive, not just the panel itself.
bool SplashDirector::SplashShown() const { return panelSplash != nullptr && panelSplash->activeInHierarchy(); }

}  // namespace ht
