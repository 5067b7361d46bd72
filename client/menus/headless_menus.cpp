/*
 * Connects the online directors' requests to the menu panels held in the panel registry.
 * RegisterMenuPanels ties panel names to a class, a function that finds the canvas and a set of
 * options. The HeadlessMenus methods then reach the panels through the registry by name, so no
 * panel pointer is kept here. The main menu has to be opened before the daily-missions carousel,
 * whose parent is the main menu's own object. InstallAlerts routes online alerts into ShowAlert,
 * which turns them into message boxes with one or two buttons.
 */
#include "client/menus/headless_menus.h"

#include "client/foundation/canvas_layering.h"
#include "client/menus/daily_missions.h"
#include "client/menus/end_of_match.h"
#include "client/menus/menu_screens.h"
#include "client/menus/menu_widgets.h"
#include "client/menus/map_roulette.h"
#include "client/menus/panel_duplicate_exp.h"
#include "client/menus/panel_game_modes.h"
#include "client/menus/panel_emotes_matchmaking.h"
#include "client/menus/panel_matchmaking.h"
#include "client/menus/panel_private_game.h"
#include "client/menus/panel_reconnect.h"
#include "client/menus/panel_registry.h"
#include "client/menus/panel_tutorial.h"
#include "client/menus/panel_wait.h"
#include "client/menus/panel_show_message.h"
#include "client/online/flow/menu_director.h"
#include "client/online/flow/splash_director.h"
#include "platform/engine/game_object.h"
#include "platform/engine/localisation.h"
#include "platform/engine/object.h"

namespace ht {

namespace {

std::string Term(std::string_view key) { return Localisation::Current().GetTerm(key); }

// The canvas getters are handed to the registry as functions, not called at registration, so the
// panels can be registered while no director exists. They give null as long as there is none.
GameObject* MenuCanvas() { return MenuDirector::instance != nullptr ? MenuDirector::instance->canvasScalerMenu : nullptr; }
GameObject* FrontMenuCanvas() {
  return MenuDirector::instance != nullptr ? MenuDirector::instance->canvasScalerFrontMenu : nullptr;
}
GameObject* Front3DMenuCanvas() {
  return MenuDirector::instance != nullptr ? MenuDirector::instance->canvasScaler3DFrontMenu : nullptr;
}
GameObject* SplashCanvas() { return SplashDirector::instance != nullptr ? SplashDirector::instance->canvasScaler : nullptr; }

// Message boxes go over everything else: on the marked front canvas, or on a canvas of
// their own above every screen, in the active scene (they go with it).
GameObject* MessageCanvas() {
  if (CanvasCurrentFront::instance != nullptr) return CanvasCurrentFront::instance->gameObject();
  static Ref<GameObject> own;
  // The static Ref is tested on each call because the canvas goes with its scene: when the Ref
  // tests empty, a new canvas is made for the scene now active. A canvas marked as front is
  // preferred and is looked up afresh each time.
  if (!own) own = Ref<GameObject>(menu_widgets::MakeCanvas(nullptr, "CanvasMessage", 100));
  return own.Get();
}

// The reconnect overlay outlives the match's scenes: a canvas of its own, kept across
// scene loads, under the message boxes.
GameObject* OverlayCanvas() {
  static Ref<GameObject> own;
  if (!own) {
    // Order 90 puts it below the 100 of the message boxes' own canvas, so an alert can still be
    // read and pressed over the reconnect overlay.
    own = Ref<GameObject>(menu_widgets::MakeCanvas(nullptr, "CanvasOverlay", 90));
    GameObject::DontDestroyOnLoad(own.Get());
  }
  return own.Get();
}

PanelRegistry& Registry() { return PanelRegistry::Get(); }

// With create false this may give null, when the main menu has not been built; the callers in this
// file pass false and test the result.
PanelMain* Main(bool create) { return Registry().Instance<PanelMain>(PanelMain::kPanel, create); }

// The daily-missions carousel is a part of the main menu: under its object, shown with it.
GameObject* MainMenuObject() {
  // Asks for the main menu without creating it, so the carousel has no parent until PanelMain
  // exists.
  PanelMain* main = Main(false);
  return main != nullptr ? main->gameObject() : nullptr;
}

void OpenDailyMissions() {
  // The cast gives null both for a panel that did not open and for one of another class, so Setup
  // runs only on a real carousel.
  if (auto* carousel = dynamic_cast<ChallengeSetter*>(Registry().Open(ChallengeSetter::kPanel))) carousel->Setup();
}

}  // namespace

// Call this before any HeadlessMenus method that opens a panel, since those find their panels by
// the names added here. A new panel needs its name, its class and the canvas function that decides
// what it is drawn over.
void RegisterMenuPanels(PanelRegistry& r) {
  using O = PanelRegistry::Options;
  r.Add<PanelTermsPolicy>(PanelTermsPolicy::kPanel, SplashCanvas, O::Screen("terms"));
  r.Add<PanelMain>(PanelMain::kPanel, MenuCanvas, O::Screen("menu"));
  r.Add<PanelTop>(PanelTop::kPanel, FrontMenuCanvas);
  r.Add<ChallengeSetter>(ChallengeSetter::kPanel, MainMenuObject);
  r.Add<PanelGameModes>(PanelGameModes::kPanel, MenuCanvas, O::Screen("modes").Guarded());
  r.Add<PanelMapSelector>(PanelMapSelector::kPanel, MenuCanvas, O::Screen("maps"));
  r.Add<PanelDuplicateExp>(PanelDuplicateExp::kPanel, Front3DMenuCanvas, O::Screen("doubleexp"));
  r.Add<PanelPrivateGame>(PanelPrivateGame::kPanel, MenuCanvas, O::Screen("private"));
  r.Add<PanelMatchmaking>(PanelMatchmaking::kPanel, FrontMenuCanvas, O::Screen("lobby").Guarded());
  r.Add<PanelEmotesMatchmaking>(PanelEmotesMatchmaking::kPanel, FrontMenuCanvas);
  r.Add<PanelRandomMap>(PanelRandomMap::kPanel, FrontMenuCanvas, O::Screen("roulette"));
  r.Add<PanelReconnect>(PanelReconnect::kPanel, OverlayCanvas, O::Screen("reconnect"));
  r.Add<PanelShowMessage>(PanelShowMessage::kPanel, MessageCanvas, O::Screen("message").PerUse());
  r.Add<PanelShowToast>(PanelShowToast::kPanel, FrontMenuCanvas);
  r.Add<PanelPreloadPanel>(PanelPreloadPanel::kPanel, Front3DMenuCanvas, O().Guarded());
  r.Add<PanelWait>(PanelWait::kPanel, Front3DMenuCanvas);
  r.Add<PanelTutorial>(PanelTutorial::kPanel, MenuCanvas, O::Screen("tips"));
  RegisterEndOfMatchPanels(r);
  // The splash is the director's own object and not a panel class, so only a function that finds
  // it is added. It gives null without a splash director.
  r.AddScreen("splash", [] { return SplashDirector::instance != nullptr ? SplashDirector::instance->panelSplash : nullptr; });
}

void HeadlessMenus::InstallAlerts() {
  // The stored function keeps this object's address, so the HeadlessMenus must live as long as
  // alerts can be shown; a static one does.
  OnlineAlerts::show = [this](const OnlineAlert& alert) { ShowAlert(alert); };
  PanelReconnect::Install();
  PanelWait::Install();
}

// Turns the online layer's alert into the message box's own types, so that layer needs to know
// nothing of the panels. Types other than Error and Alert become Neutral, and colours other than
// Ok become Neutral.
void HeadlessMenus::ShowAlert(const OnlineAlert& alert) {
  using Type = PanelShowMessage::PanelMessageType;
  const Type type = alert.type == OnlineAlert::Type::Error   ? Type::Error
                    : alert.type == OnlineAlert::Type::Alert ? Type::Alert
                                                             : Type::Neutral;
  auto colour = [](OnlineAlert::ButtonColour c) {
    return c == OnlineAlert::ButtonColour::Ok ? ButtonColorType::Ok : ButtonColorType::Neutral;
  };
  // Title and text are looked up only when flagged as keys, since either may already be finished
  // text. Button labels are always treated as keys.
  const std::string title = alert.titleIsKey ? Term(alert.title) : alert.title;
  const std::string text = alert.textIsKey ? Term(alert.text) : alert.text;
  // A copy, because the alert is const and a default button may have to be added.
  std::vector<OnlineAlert::Button> buttons = alert.buttons;
  // A box always has a way out.
  if (buttons.empty()) buttons.push_back({"ButtonAccept", OnlineAlert::ButtonColour::Ok, {}});
  // The list holds at least one entry here, so index 0 is valid, and the other branch has at least
  // two. That branch uses the first two entries.
  if (buttons.size() == 1)
    PanelShowMessage::ShowMessage1Button(title, text, type, colour(buttons[0].colour), Term(buttons[0].key),
                                         buttons[0].action, alert.closesOnPress);
  else
    PanelShowMessage::ShowMessage2Buttons(title, text, type, colour(buttons[0].colour), Term(buttons[0].key),
                                          buttons[0].action, colour(buttons[1].colour), Term(buttons[1].key),
                                          buttons[1].action, alert.closesOnPress);
}

void HeadlessMenus::ShowTerms(GameObject* splashCanvas) {
  // The argument serves only as a check that there is a splash to draw on; the panel's parent
  // comes from SplashCanvas, as registered.
  if (splashCanvas == nullptr) return;
  Registry().Open(PanelTermsPolicy::kPanel);
}

void HeadlessMenus::MainSetup() {
  // If the main menu does not open, the carousel would have no parent and there would be nothing
  // to refresh, so the rest is skipped.
  if (Registry().Open(PanelMain::kPanel) == nullptr) return;
  OpenDailyMissions();
  MainRefresh();
}

void HeadlessMenus::MainShow(float delay) {
  if (Registry().Open(PanelMain::kPanel, delay) == nullptr) return;
  // Same order as in MainSetup: menu, then carousel, then texts. The delay applies to the menu
  // panel alone.
  OpenDailyMissions();
  MainRefresh();
}

void HeadlessMenus::MainHideAnim() { Registry().Close(PanelMain::kPanel); }

// Refreshes the main menu and the top bar independently, each only if it already exists, so a
// profile change can call this without bringing up a screen.
void HeadlessMenus::MainRefresh() {
  if (PanelMain* main = Main(false)) main->Refresh();
  if (auto* top = Registry().Instance<PanelTop>(PanelTop::kPanel, false)) top->Refresh();
}

// The two flags come in the opposite order to PanelMain::StartGame. Both are bool, so a mix-up
// would still compile. They are captured by value because the director may run the function after
// this call has returned.
void HeadlessMenus::MainStartGame(bool forceNoShowDuplicate, bool replay) {
  if (MenuDirector::instance != nullptr)
    MenuDirector::instance->ShowPanel(
        [replay, forceNoShowDuplicate] { PanelMain::StartGame(replay, forceNoShowDuplicate); });
}

void HeadlessMenus::TopShow(float delay) {
  // Refreshed right after opening, so the bar shows the profile's present amounts and not those of
  // its last showing.
  if (auto* top = dynamic_cast<PanelTop*>(Registry().Open(PanelTop::kPanel, delay))) top->Refresh();
}

void HeadlessMenus::TopHideAnim() { Registry().Close(PanelTop::kPanel); }

void HeadlessMenus::CharacterMenuShow(bool shown) {
  if (PanelMain* main = Main(false)) main->ShowCharacterPreview(shown);
}

bool HeadlessMenus::MatchmakingExists() const {
  // Passes false so that asking does not itself create the lobby.
  return PanelRegistry::Get().Instance(PanelMatchmaking::kPanel, false) != nullptr;
}

void HeadlessMenus::MatchmakingShow(MatchmakingType type) {
  // Leaves out the create argument, unlike MatchmakingExists and MatchmakingHide, since showing
  // the lobby may be its first use.
  if (auto* lobby = Registry().Instance<PanelMatchmaking>(PanelMatchmaking::kPanel)) lobby->ShowMatchmaking(type);
}

void HeadlessMenus::MatchmakingHide() {
  if (auto* lobby = Registry().Instance<PanelMatchmaking>(PanelMatchmaking::kPanel, false)) lobby->Hide();
}

std::string HeadlessMenus::MessageTitle() const {
  auto* box = PanelRegistry::Get().Instance<PanelShowMessage>(PanelShowMessage::kPanel, false);
  // A box can exist without being on screen, so isShowing is tested as well as the pointer.
  return box != nullptr && box->isShowing ? box->title() : std::string();
}

}  // namespace ht
