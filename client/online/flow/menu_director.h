// MenuDirector: the director of the menu scene "1-Menu", which start-up adds and which
// stays loaded for the whole run (map scenes go on top of it). It owns the four menu
// canvases every menu screen is created under, the app-phase changes between menu and
// match, the one-second block that stops guarded screens from opening twice in a row,
// the last-panel-shown mark the back key reads, and the preview characters' dissolve.
//
// The screens it drives are reached through MenuPanels (menu_panels.h).
//
//   MenuDirector::instance->Setup();                 // start-up hands over
//   MenuDirector::instance->StartManualScene(GameManager::GameState::Tutorial, "Tutorial");
//   MenuDirector::instance->ReturnMenu();            // back from a match
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "client/online/flow/menu_panels.h"
#include "client/online/game_manager.h"
#include "platform/engine/component.h"

namespace ht {

class GameObject;
class Transform;
class ParticleSystem;

class MenuDirector final : public Component {
 public:
  static inline MenuDirector* instance = nullptr;

  bool blockPanels = false;
  // The four canvases: main menu, front menu, over the 3D scene, front over the 3D scene.
  GameObject* canvasScalerMenu = nullptr;
  GameObject* canvasScalerFrontMenu = nullptr;
  GameObject* canvasScaler3DMenu = nullptr;
  GameObject* canvasScaler3DFrontMenu = nullptr;
  // The last shown panel that handles the mark, or none.
  const Component* lastPanelShow = nullptr;

  void Awake() override;
  void OnDestroy() override;

  void Setup();
  void StartGame();
  void StartManualScene(GameManager::GameState gameState, const std::string& gameId);
  void StartMatchmaking();
  void StartPlayGame(float delay);
  void ActiveCanvases(bool activeCanvas);
  void ForceExitModeGroup();
  void ReturnMenu();
  void ShowPanel(const std::function<void()>& action);
  void BlockPanels();
  void DisableLastPanel(const Component* lastPanel);
  void ChangeModel(ParticleSystem* effect, float speed, bool playVFX);
  void ChangeModel(ParticleSystem* effect) { ChangeModel(effect, 4.5f, true); }
  void FadeModels(float time);
  // The backpack model "Item" + id from the asset packs under `parent`.
  GameObject* InstanceBagPack(int32_t idBagpack, Transform* parent);
  // An item model under `parent`, its first child's placement reset.
  GameObject* InstanceWeapon(int32_t idWeapon, Transform* parent);
  // The catalogue item at index `bagSkin` as the model's backpack (on its "spineBackpack"
  // point); no weapon model is attached.
  void FillWeaponBagpack(GameObject* model, int32_t idCharacter, const std::vector<int32_t>& weaponSkin,
                         int32_t bagSkin);
  void ForceHideGameOver();

 private:
  GameObject* MakeCanvas(const char* name, int order);
  void SetChatStatus(int32_t status);
  SequenceHandle dissolve;
};

}  // namespace ht
