// WeaponSlot: one cell of the HUD's inventory bar, on the slot's on-screen button. It
// shows one entry of the watched character's inventory (slot 0 the melee weapon): its
// icon, rarity frame, selection mark, ammunition or heal count, the empty-ammunition
// warning and red flash, and the heal-timer bar; it follows the simulation's inventory
// events itself. Dragging a cell onto the HUD's drop area drops its item, onto another
// cell swaps the two: the cell sends DropItemCommand / SwitchItemCommand, and only for
// the local player's own character (never while spectating). The melee cell is never
// dragged, dropped or swapped with.
//
// The cell's widgets come from the panel template "WeaponSlotCell" (PanelHud.json).
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/event_system.h"
#include "platform/engine/math.h"
#include "platform/simengine/entity.h"
#include "simulation/model/weapons.h"

namespace ht {

class Frame;
class GameObject;
class Image;
class Text;
class UIManager;

class WeaponSlot final : public Component, public IDragHandler {
 public:
  int32_t slotIndex = 0;
  bool canDrag = true;
  Image* weaponIcon = nullptr;
  GameObject* dragBackIcon = nullptr;
  Text* amountLabel = nullptr;
  GameObject* selectedIcon = nullptr;
  GameObject* emptyBorder = nullptr;
  Image* emptyFlash = nullptr;
  Image* healthTimeBar = nullptr;
  Image* slotImage = nullptr;  // the rarity frame; it follows the finger while dragged
  Color red{1, 0.1f, 0.2f, 1};
  bool _dragging = false;
  Vector2 _currentDragPos;
  Inventory currentItem{};
  float flashLevel = 0;  // the red flash's alpha, fading over 1.5 s
  UIManager* hud = nullptr;
  // Where commands go (the running match's command channel); tests catch them here.
  static inline std::function<void(std::vector<uint8_t>)> sendCommand;

  // Puts a cell on `cell` (a slot button) with the template's widgets.
  static WeaponSlot* Attach(GameObject* cell, UIManager* hud);

  bool IsEmpty() const { return !currentItem.InUse; }
  // Whether the watched character is the local player's own.
  static bool isLocal();
  static int32_t GetAmmo(const Frame& frame, EntityRef character, int32_t weaponId);

  void SetSlot(const Frame& frame, EntityRef character, const Inventory& item, bool selected, int32_t index);
  void UpdateAmmo(const Frame& frame, EntityRef character, int32_t weaponId, int32_t index);
  void FlashRedWeapon();

  void OnEnable() override;
  void OnDisable() override;
  void Update() override;
  void OnBeginDrag(PointerEventData& data) override;
  void OnDrag(PointerEventData& data) override;
  void OnEndDrag(PointerEventData& data) override;
  void SendDropCommand(int32_t slot);
  void SendSwitchCommand(int32_t slotA, int32_t slotB);

 private:
  void Subscribe();
  void Reread(const Frame& frame, EntityRef character);
  bool healBarShown = false;
};

}  // namespace ht
