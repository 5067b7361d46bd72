/*
 * Drives the menu scene between its phases: each phase change hides or shows screens through
 * MenuPanels, and most also set the app object's gameState and the chat status. Setup must follow
 * Awake, because it scales the canvases that Awake made or found. Delayed work sits in the
 * sequences at the top; the ones that may have to outlast the menu's objects are started through
 * AppRunner, the others on the director itself. The two preview effects share one sequence handle
 * and one pair of shader settings, so starting one ends the other.
 */
#include "client/online/flow/menu_director.h"

#include "client/foundation/hub_scope.h"

#include "client/foundation/device_manager.h"
#include "client/online/chat_director.h"
#include "client/online/network_director.h"
#include "client/profile/game_info_manager.h"
#include "client/profile/player_manager.h"
#include "client/services/analytics_manager.h"
#include "platform/engine/canvas.h"
#include "platform/engine/clock.h"
#include "platform/engine/event_system.h"
#include "platform/engine/game_object.h"
#include "platform/engine/log.h"
#include "platform/engine/rect_transform.h"
#include "platform/engine/recorder.h"
#include "platform/engine/resources.h"
#include "platform/engine/sequence.h"
#include "platform/engine/shader.h"

namespace ht {

namespace {

// Waits in real time, so a changed time scale does not lengthen the block. The raw pointer is
// usable because BlockPanels starts this on the same director.
Sequence ClearBlockLater(MenuDirector* director) {
  co_await WaitRealSeconds(1.0f);
  director->blockPanels = false;
}

// `lastPanel` is only compared, not dereferenced, so the panel may be gone by the time the wait
// ends. The director is looked up again for the same reason, and a mark that another panel has
// taken in the meantime is left alone.
Sequence ClearLastPanelLater(const Component* lastPanel) {
  co_await WaitSeconds(0.5f);
  if (MenuDirector::instance != nullptr && MenuDirector::instance->lastPanelShow == lastPanel)
    MenuDirector::instance->lastPanelShow = nullptr;
}

// MenuPanels is fetched after the wait, so the call goes to the screens installed at that moment.
Sequence PlayAgainLater(float delay) {
  co_await WaitSeconds(delay);
  MenuPanels::Get().MainStartGame(true, true);
}

// Runs the value from 1 down to 0 in 1/speed seconds: the default speed of 4.5 takes about 0.22 s.
// `speed` must be above zero, or the loop does not end.
Sequence Dissolve(float speed) {
  float t = 1;
  while (t > 0) {
    Shader::SetGlobalFloat("_CharDissolve", t);
    co_await WaitEndOfFrame();
    t -= Time::DeltaTime() * speed;
  }
  // The last step usually takes t below 0, so the exact end value is written before the keyword
  // goes off.
  Shader::SetGlobalFloat("_CharDissolve", 0);
  Shader::DisableKeyword("_MENUDISSOLVE");
}

// Lasts one and a half times `time`: with time = 1 the value climbs from 0 to 1 in 0.5 s, then
// stays at 2 for a full second before it drops to 0. A time of 0 skips the loop, so nothing is
// divided by zero.
Sequence Fade(float time) {
  float t = 0;
  const float half = time / 2;
  while (t < half) {
    Shader::SetGlobalFloat("_CharDissolve", t / half);
    co_await WaitEndOfFrame();
    t += Time::DeltaTime();
  }
  Shader::SetGlobalFloat("_CharDissolve", 2);
  co_await WaitSeconds(time);
  Shader::SetGlobalFloat("_CharDissolve", 0);
  Shader::DisableKeyword("_MENUDISSOLVE");
}

// Searches depth first: a child is tested before its own descendants, and its whole branch before
// the next sibling. The starting transform itself is not tested, and the first match wins when
// names repeat.
Transform* FindDeep(Transform& t, std::string_view name) {
  for (int i = 0; i < t.childCount(); ++i) {
    Transform* child = t.GetChild(i);
    if (child->gameObject()->name == name) return child;
    if (Transform* found = FindDeep(*child, name)) return found;
  }
  return nullptr;
}

// Sequences that must outlive the menu scene's objects run on the app object.
Component* AppRunner(Component* fallback) {
  return GameManager::instance != nullptr ? static_cast<Component*>(GameManager::instance) : fallback;
}

}  // namespace

// Canvases that are already set are kept. The sorting orders 0, 10, 20 and 30 leave gaps and stack
// each canvas over the one before it.
void MenuDirector::Awake() {
  ClaimInstance(instance, this);
  if (canvasScalerMenu == nullptr) canvasScalerMenu = MakeCanvas("CanvasMenu", 0);
  if (canvasScalerFrontMenu == nullptr) canvasScalerFrontMenu = MakeCanvas("CanvasFrontMenu", 10);
  if (canvasScaler3DMenu == nullptr) canvasScaler3DMenu = MakeCanvas("Canvas3DMenu", 20);
  if (canvasScaler3DFrontMenu == nullptr) canvasScaler3DFrontMenu = MakeCanvas("Canvas3DFrontMenu", 30);
}

void MenuDirector::OnDestroy() {
  ReleaseInstance(instance, this);
}

// The canvas is a child of the director's object, so it goes when that object goes. Its
// width/height match is not set here but in Setup, from the device.
GameObject* MenuDirector::MakeCanvas(const char* name, int order) {
  GameObject* o = GameObject::Create(name, &gameObject()->transform());
  o->AddComponent<RectTransform>();
  o->AddComponent<Canvas>()->sortingOrder = order;
  auto* scaler = o->AddComponent<CanvasScaler>();
  scaler->uiScaleMode = CanvasScaler::ScaleMode::ScaleWithScreenSize;
  scaler->referenceResolution = {1920, 1080};
  return o;
}

void MenuDirector::SetChatStatus(int32_t status) {
  if (ChatDirector::instance != nullptr) ChatDirector::instance->ChangeStatus(status);
}

void MenuDirector::Setup() {
  Input::SetMultiTouchEnabled(false);
  if (GameManager::instance != nullptr) GameManager::instance->gameState = GameManager::GameState::Menu;
  const float match = DeviceManager::instance != nullptr ? DeviceManager::instance->GetCanvasScaler() : 1.0f;
  // Each canvas gets the same match value, so the four layers scale alike; without a device
  // manager it is 1.
  for (GameObject* c : {canvasScalerMenu, canvasScalerFrontMenu, canvasScaler3DMenu, canvasScaler3DFrontMenu})
    if (c != nullptr)
      if (auto* scaler = c->GetComponent<CanvasScaler>()) scaler->matchWidthOrHeight = match;
  MenuPanels& panels = MenuPanels::Get();
  panels.TopShow(0);
  panels.MainSetup();
  panels.CharacterMenuSetup();
  // Lifts a block that may still be set, so that ShowPanel works from the first menu frame.
  blockPanels = false;
}

void MenuDirector::StartGame() {
  SetChatStatus(6);
  // The profile's match record (what the results report) follows the match the room set up.
  GameInfoManager::dataExtra().idMap = NetworkDirector::gameExtraData.idMap;
  MenuPanels& panels = MenuPanels::Get();
  panels.CharacterMenuShow(false);
  if (panels.MatchmakingExists()) panels.MatchmakingHide();
  if (GameManager::instance != nullptr) GameManager::instance->gameState = GameManager::GameState::Game;
  AnalyticsManager::instance().Settings();
}

// Unlike StartGame, this leaves the match record's map and the lobby as they are and lets the
// caller choose the phase; the tutorial starts this way.
void MenuDirector::StartManualScene(GameManager::GameState gameState, const std::string& gameId) {
  (void)gameId;
  SetChatStatus(6);
  MenuPanels& panels = MenuPanels::Get();
  panels.TopHideAnim();
  panels.MainHideAnim();
  panels.HidePartyInvite();
  panels.CharacterMenuShow(false);
  if (GameManager::instance != nullptr) GameManager::instance->gameState = gameState;
}

void MenuDirector::StartMatchmaking() {
  MenuPanels& panels = MenuPanels::Get();
  panels.TopHideAnim();
  panels.MainHideAnim();
  // Without a player manager the lobby opens as public. The phase stays as it was; StartGame
  // changes it later.
  const bool publicMode = PlayerManager::instance == nullptr || PlayerManager::instance->gameModePublic();
  panels.MatchmakingShow(publicMode ? MenuPanels::MatchmakingType::Public : MenuPanels::MatchmakingType::Private);
}

// Multi-touch goes off at once; only the replay itself waits. That wait runs on the app object, so
// it goes on if the menu's objects do not.
void MenuDirector::StartPlayGame(float delay) {
  Input::SetMultiTouchEnabled(false);
  AppRunner(this)->StartSequence(PlayAgainLater(delay));
}

void MenuDirector::ActiveCanvases(bool activeCanvas) {
  for (GameObject* c : {canvasScalerMenu, canvasScalerFrontMenu, canvasScaler3DMenu, canvasScaler3DFrontMenu})
    if (c != nullptr) c->SetActive(activeCanvas);
}

// The refresh comes last because it redraws the mode icon and the play button, which must show the
// mode and party as changed here.
void MenuDirector::ForceExitModeGroup() {
  if (PlayerManager::instance != nullptr) PlayerManager::instance->gameModeSelected(GameExtraData::GameMode::Solo);
  MenuPanels& panels = MenuPanels::Get();
  panels.RemovePartyPartner();
  panels.MainRefresh();
}

// The canvases come back first, since the screens shown below live under them. Without a player
// the chat status is 2, as for a player with no linked duo friend.
void MenuDirector::ReturnMenu() {
  ActiveCanvases(true);
  PlayerManager* player = PlayerManager::instance;
  SetChatStatus(player != nullptr && player->data.friendsManager.friendDuo.linked ? 5 : 2);
  // A Duos choice survives the match; any other mode falls back to Solo. This has to precede
  // MainRefresh, which redraws the mode.
  if (player != nullptr && player->gameModeSelected() != GameExtraData::GameMode::Duos)
    player->gameModeSelected(GameExtraData::GameMode::Solo);
  MenuPanels& panels = MenuPanels::Get();
  panels.HideGameOver();
  panels.HideWinOver();
  Input::SetMultiTouchEnabled(false);
  panels.TopShow(0);
  panels.MainShow(0);
  panels.TopShowAnim();
  panels.MainShowAnim();
  if (panels.MatchmakingExists()) panels.MatchmakingHide();
  panels.CharacterMenuShow(true);
  panels.MainRefresh();
  if (GameManager::instance != nullptr) GameManager::instance->gameState = GameManager::GameState::Menu;
  // These are global shader values, so whatever a match left in them would otherwise carry over to
  // the menu.
  Shader::SetGlobalFloat("_Transition", 0);
  Shader::SetGlobalFloat("_BlackInput", 0.05f);
  Shader::SetGlobalFloat("_Saturation", 0.6f);
}

// A call during the block is dropped, not queued for later. The test for an empty function matters
// because calling one throws.
void MenuDirector::ShowPanel(const std::function<void()>& action) {
  if (blockPanels || !action) return;
  action();
}

// A guarded screen calls this as it opens; a second press 0.3 s later then finds ShowPanel closed.
void MenuDirector::BlockPanels() {
  blockPanels = true;
  StartSequence(ClearBlockLater(this));
}

void MenuDirector::DisableLastPanel(const Component* lastPanel) {
  AppRunner(this)->StartSequence(ClearLastPanelLater(lastPanel));
}

// The start value is written before the keyword turns the effect on, so no frame is drawn with a
// leftover value.
void MenuDirector::ChangeModel(ParticleSystem* effect, float speed, bool playVFX) {
  if (playVFX && effect != nullptr) effect->Play();
  Shader::SetGlobalFloat("_CharDissolve", 1);
  Shader::EnableKeyword("_MENUDISSOLVE");
  // Two running sequences would both write the same global, and the first to finish would switch
  // the keyword off under the other.
  StopSequence(dissolve);
  dissolve = StartSequence(Dissolve(speed));
}

void MenuDirector::FadeModels(float time) {
  Shader::SetGlobalFloat("_CharDissolve", 1);
  Shader::EnableKeyword("_MENUDISSOLVE");
  StopSequence(dissolve);
  dissolve = StartSequence(Fade(time));
}

// The id becomes part of the resource path: id 12 loads "item/Item12". Returns null when nothing
// could be created.
GameObject* MenuDirector::InstanceBagPack(int32_t idBagpack, Transform* parent) {
  GameObject* bag = Resources::Instantiate("item/Item" + std::to_string(idBagpack), parent);
  if (bag == nullptr) return nullptr;
  bag->transform().SetLocalRotation(Quaternion::Euler(90, 0, 180));
  bag->transform().SetLocalScale(Vector3::One());
  return bag;
}

GameObject* MenuDirector::InstanceWeapon(int32_t idWeapon, Transform* parent) {
  GameObject* weapon = Resources::Instantiate("item/Item" + std::to_string(idWeapon), parent);
  if (weapon == nullptr) return nullptr;
  // Only the first child is reset; the root keeps the placement it was created with, and a model
  // without children is returned as it is.
  if (weapon->transform().childCount() > 0) {
    Transform& first = *weapon->transform().GetChild(0);
    first.SetLocalRotation(Quaternion::Identity());
    first.SetLocalPosition(Vector3::Zero());
    first.SetLocalScale(Vector3::One());
  }
  return weapon;
}

void MenuDirector::FillWeaponBagpack(GameObject* model, int32_t idCharacter, const std::vector<int32_t>& weaponSkin,
                                     int32_t bagSkin) {
  (void)idCharacter;
  (void)weaponSkin;
  if (model == nullptr || !GameInfoManager::exists()) return;
  const auto& items = GameInfoManager::data().listItems;
  // `bagSkin` is a position in the list, not an item id: 3 attaches the item whose id is
  // listItems[3].idItem. Both ends are checked before the index is used.
  if (bagSkin < 0 || static_cast<size_t>(bagSkin) >= items.size()) {
    EngineLog::Warning("preview backpack index outside the item list; none attached");
    return;
  }
  Transform* point = FindDeep(model->transform(), "spineBackpack");
  // A model without that point simply stays without a backpack.
  if (point == nullptr) return;
  InstanceBagPack(items[static_cast<size_t>(bagSkin)].idItem, point);
}

// Closes the end and result screens only if they are up; the winner banner is not touched.
void MenuDirector::ForceHideGameOver() {
  MenuPanels& panels = MenuPanels::Get();
  if (panels.GameOverShown()) panels.HideGameOver();
  if (panels.ResumeOverShown()) panels.HideResumeOver();
}

}  // namespace ht
