/*
 * Shows one inventory slot in a HUD cell and turns drags on that cell into drop or switch
 * commands. Attach builds and wires the widgets, OnEnable subscribes to simulation events, and the
 * handlers compare each event with the cached currentItem and repaint from the predicted frame
 * through SetSlot and UpdateAmmo. Update animates what changes between events: the red flash, the
 * dragged frame and the heal bar, the last read from the verified frame. A drag never alters the
 * cached item; it only sends a command. Slot 0 is the melee slot, which shows no ammo and can be
 * neither dragged nor switched.
 */
#include "client/view/world/weapon_slot.h"

#include <fmt/format.h>

#include <algorithm>

#include "client/online/game_director.h"
#include "client/online/simulation_events.h"
#include "client/online/simulation_runner.h"
#include "client/view/world/hud_controller.h"
#include "client/view/world/hud_widgets.h"
#include "platform/engine/canvas.h"
#include "platform/engine/clock.h"
#include "platform/engine/game_object.h"
#include "platform/engine/log.h"
#include "platform/engine/rect_transform.h"
#include "platform/engine/resources.h"
#include "platform/engine/ui_graphics.h"
#include "platform/simengine/frame.h"
#include "simulation/model/character_fields.h"
#include "simulation/model/commands.h"
#include "simulation/model/events.h"

namespace ht {

namespace {
const Color kEmptyAmmo{0.93f, 0, 0.38f, 1};
const char* const kRarityFrames[] = {"W_common", "W_Rare", "W_Epic", "W_Legendary"};

// The sendCommand hook takes precedence over the runner when it is set. With neither present the
// command is dropped silently.
void SendEncoded(CommandBase& command) {
  std::vector<uint8_t> bytes = CommandSetup::Factory().Encode(command);
  if (WeaponSlot::sendCommand) WeaponSlot::sendCommand(std::move(bytes));
  else if (SimulationRunner* r = UIManager::Runner()) r->SendCommand(std::move(bytes));
}
}  // namespace

WeaponSlot* WeaponSlot::Attach(GameObject* cell, UIManager* owner) {
  GameObject* widgets = Resources::Instantiate("UI/Templates/WeaponSlotCell", &cell->transform());
  if (widgets == nullptr) throw HudLayoutError("the HUD layout has no template 'WeaponSlotCell'");
  if (auto* rt = widgets->GetComponent<RectTransform>()) {
    // Anchors at opposite corners with no size offset make the template fill the cell whatever the
    // cell's size.
    rt->anchorMin = {0, 0};
    rt->anchorMax = {1, 1};
    rt->sizeDelta = {0, 0};
    rt->anchoredPosition = {0, 0};
  }
  // The component sits on the cell, not on the template instance, so gameObject() elsewhere in
  // this class means the cell, whose rectangle serves as the drop target. The slot index is not
  // assigned here.
  auto* slot = cell->AddComponent<WeaponSlot>();
  slot->hud = owner;
  slot->slotImage = hud::Find<Image>(widgets, "Frame");
  slot->weaponIcon = hud::Find<Image>(widgets, "Frame/Icon");
  slot->dragBackIcon = hud::Object(widgets, "DragBack");
  slot->amountLabel = hud::Find<Text>(widgets, "Frame/Amount");
  slot->selectedIcon = hud::Object(widgets, "Selected");
  slot->emptyBorder = hud::Object(widgets, "EmptyBorder");
  slot->emptyFlash = hud::Find<Image>(widgets, "EmptyFlash");
  slot->healthTimeBar = hud::Find<Image>(widgets, "HealthTimeBar");
  slot->healthTimeBar->type = Image::Type::Filled;
  slot->healthTimeBar->fillAmount = 0;
  hud::SetShown(slot->healthTimeBar->gameObject(), false);
  // Only the alpha is zero; the flash keeps red's colour so that Update merely has to scale the
  // alpha.
  slot->emptyFlash->color = {slot->red.r, slot->red.g, slot->red.b, 0};
  // The cell's own caption gives way to what the cell shows.
  if (Transform* caption = cell->transform().Find("Caption")) caption->gameObject()->SetActive(false);
  return slot;
}

// False when there is no current view or when it belongs to another player, which keeps a drag on
// a spectated character's HUD from sending commands.
bool WeaponSlot::isLocal() {
  GameDirector* d = GameDirector::instance;
  return d != nullptr && d->currentPlayerView != nullptr && d->currentPlayerView == d->localPlayerView;
}

// An unknown character, a weapon without an ammunition entry and an entry of zero all give 0, so
// callers cannot tell them apart. The count belongs to the weapon id, not to the slot.
int32_t WeaponSlot::GetAmmo(const Frame& frame, EntityRef character, int32_t weaponId) {
  const CharacterFields* c = frame.Get<CharacterFields>(character);
  if (c == nullptr) return 0;
  for (const Ammunition& a : frame.ReadList(c->ammunitionInventory()))
    if (a.WeaponId == weaponId) return a.Amount;
  return 0;
}

void WeaponSlot::OnEnable() {
  // The bar is still null if this runs before Attach has wired the widgets. Hiding it here also
  // means that a heal already under way stays without a bar until the next event with `init` set.
  if (healthTimeBar != nullptr) hud::SetShown(healthTimeBar->gameObject(), false);
  healBarShown = false;
  Subscribe();
}

void WeaponSlot::OnDisable() {
  SimulationEvents::UnsubscribeListener(this);
  // Without this, a drag cut short by disabling the cell would go on following the last finger
  // position once it is enabled again.
  _dragging = false;
}

// If the character lacks this slot, the previous cached item is kept.
void WeaponSlot::Reread(const Frame& frame, EntityRef character) {
  if (const Inventory* item = UIManager::Slot(frame, character, slotIndex)) currentItem = *item;
}

void WeaponSlot::Subscribe() {
  // Dropping the old subscriptions first makes a repeated call harmless; otherwise each event
  // would be handled twice.
  SimulationEvents::UnsubscribeListener(this);
  // The validity test comes first so that an event without a character does not match when nobody
  // is being watched.
  auto mine = [](EntityRef e) { return e.IsValid() && e == UIManager::Watched(); };
  auto selected = [](const Frame& f, EntityRef e) {
    const CharacterFields* c = f.Get<CharacterFields>(e);
    // -1 equals no slot index, so no cell is highlighted when the character cannot be read.
    return c != nullptr ? c->selectedItem : -1;
  };
  // Ammo of any kind triggers a refresh, since the count is looked up again anyway. For a heal the
  // weapon id passed here is irrelevant, because UpdateAmmo reads the amount from the slot.
  SimulationEvents::Subscribe<EventCharacterPickItem>(this, [this, mine](const EventCharacterPickItem& e) {
    const Frame* f = UIManager::Predicted();
    if (f != nullptr && mine(e.character) && currentItem.InUse && e.pickId == PickItemType::Ammo)
      UpdateAmmo(*f, e.character, currentItem.weapon.weaponGameData.id, slotIndex);
  });
  SimulationEvents::Subscribe<EventCharacterRangedAttackTrigger>(this, [this, mine](const EventCharacterRangedAttackTrigger& e) {
    const Frame* f = UIManager::Predicted();
    // Compared by weapon id rather than by slot, so two cells holding the same weapon both show
    // the shared count drop.
    if (f != nullptr && mine(e.character) && currentItem.InUse && e.weapon.id == currentItem.weapon.weaponGameData.id)
      UpdateAmmo(*f, e.character, e.weapon.id, slotIndex);
  });
  SimulationEvents::Subscribe<EventCharacterDoHeal>(this, [this, mine](const EventCharacterDoHeal& e) {
    const Frame* f = UIManager::Predicted();
    if (f == nullptr || !mine(e.character) || e.slot != slotIndex) return;
    Reread(*f, e.character);
    // The start shows the bar and the end hides and empties it, while Update fills it in between.
    // An event carrying both flags leaves the bar hidden, as the end is handled last.
    if (e.init) {
      hud::SetShown(healthTimeBar->gameObject(), true);
      healBarShown = true;
    }
    if (e.end) {
      hud::SetShown(healthTimeBar->gameObject(), false);
      healBarShown = false;
      healthTimeBar->fillAmount = 0;
      UpdateAmmo(*f, e.character, currentItem.heal.healId, slotIndex);
    }
  });
  SimulationEvents::Subscribe<EventCharacterSetHeal>(this, [this, mine, selected](const EventCharacterSetHeal& e) {
    const Frame* f = UIManager::Predicted();
    if (f == nullptr || !mine(e.character)) return;
    const Inventory* item = UIManager::Slot(*f, e.character, e.healIndex);
    if (item == nullptr) {
      // The static flag is shared by all cells, so the warning is logged once per run and not once
      // per cell.
      static bool logged = false;  // an index outside the inventory changes nothing
      if (!logged) EngineLog::Warning(fmt::format("HUD: heal set for inventory slot {} the character lacks", e.healIndex));
      logged = true;
      return;
    }
    // A heal set in slot 2 repaints cell 2 in full and cell 0 as well, so that the melee cell's
    // highlight follows the selection; cell 1 does nothing.
    if (e.healIndex == slotIndex) {
      currentItem = *item;
      SetSlot(*f, e.character, currentItem, selected(*f, e.character) == e.healIndex, slotIndex);
      UpdateAmmo(*f, e.character, currentItem.heal.healId, slotIndex);
    } else if (e.healIndex != 0 && slotIndex == 0) {
      Reread(*f, e.character);
      SetSlot(*f, e.character, currentItem, selected(*f, e.character) == 0, 0);
    }
  });
  SimulationEvents::Subscribe<EventCharacterSetWeapon>(this, [this, mine, selected](const EventCharacterSetWeapon& e) {
    const Frame* f = UIManager::Predicted();
    if (f == nullptr || !mine(e.character)) return;
    const Inventory* set = UIManager::Slot(*f, e.character, e.weaponIndex);
    if (set == nullptr) {
      static bool logged = false;
      if (!logged) EngineLog::Warning(fmt::format("HUD: weapon set for inventory slot {} the character lacks", e.weaponIndex));
      logged = true;
      return;
    }
    Reread(*f, e.character);
    const int32_t sel = selected(*f, e.character);
    // Three kinds of cell repaint: the one that was set, any other holding the same weapon id,
    // because both draw on one ammo count, and slot 0 for its highlight. If slot 1 receives weapon
    // 7 while slot 2 already holds weapon 7, cells 0, 1 and 2 all refresh.
    if (e.weaponIndex == slotIndex) {
      SetSlot(*f, e.character, currentItem, sel == e.weaponIndex, slotIndex);
    } else if (currentItem.InUse && currentItem.itemType == InventoryType::Weapon &&
               currentItem.weapon.weaponGameData.id == set->weapon.weaponGameData.id) {
      SetSlot(*f, e.character, currentItem, sel == slotIndex, slotIndex);
    } else if (e.weaponIndex != 0 && slotIndex == 0) {
      SetSlot(*f, e.character, currentItem, sel == 0, 0);
    }
  });
  // There is no slot filter here because the previously selected cell must also repaint to lose
  // its highlight. The selection is taken from the event, not from the frame.
  SimulationEvents::Subscribe<EventCharacterSelectWeapon>(this, [this, mine](const EventCharacterSelectWeapon& e) {
    const Frame* f = UIManager::Predicted();
    if (f == nullptr || !mine(e.character)) return;
    Reread(*f, e.character);
    SetSlot(*f, e.character, currentItem, slotIndex == e.weaponSlot, slotIndex);
  });
  SimulationEvents::Subscribe<EventCharacterUpdateAmmo>(this, [this, mine](const EventCharacterUpdateAmmo& e) {
    const Frame* f = UIManager::Predicted();
    if (f == nullptr || !mine(e.character)) return;
    Reread(*f, e.character);
    // In this event weaponIndex is matched against a weapon id, whereas in EventCharacterSetWeapon
    // it is an inventory slot.
    if (currentItem.InUse && currentItem.weapon.weaponGameData.id == e.weaponIndex)
      UpdateAmmo(*f, e.character, e.weaponIndex, slotIndex);
  });
}

void WeaponSlot::SetSlot(const Frame& frame, EntityRef character, const Inventory& item, bool selected, int32_t index) {
  const CharacterFields* c = frame.Get<CharacterFields>(character);
  const auto items = c != nullptr ? frame.ReadList(c->inventorySlots()) : std::span<const Inventory>{};
  // An unreadable character yields an empty list, so it ends here too, before any widget is
  // touched.
  if (index < 0 || size_t(index) >= items.size()) {
    EngineLog::Error(fmt::format("HUD: slot {} is outside the inventory of {} entries", index, items.size()));
    return;
  }
  // The handlers pass currentItem itself as `item`, and as that is a reference, this assignment
  // changes `item` too: what gets painted below is the frame's entry. Code placed above this line
  // would still see the old one.
  currentItem = items[size_t(index)];
  if (item.InUse && item.itemType == InventoryType::Weapon) {
    hud::SetShown(weaponIcon->gameObject(), true);
    hud::SetShown(dragBackIcon, false);
    // The slot picks the sprite family: weapon id 3 is drawn as "Melee3" in slot 0 and as
    // "Ranged3" in any other.
    weaponIcon->sprite = hud::GetSprite(fmt::format("{}{}", index == 0 ? "Melee" : "Ranged", item.weapon.weaponGameData.id));
    UpdateAmmo(frame, character, item.weapon.weaponGameData.id, index);
    hud::SetShown(selectedIcon, selected);
    const int32_t rarity = item.weapon.weaponGameData.rarity;
    // The range test guards the four-entry table; a rarity outside it leaves the frame sprite as
    // it was.
    if (rarity >= 0 && rarity <= 3) slotImage->sprite = hud::GetSprite(kRarityFrames[rarity]);
  } else if (item.InUse && item.itemType == InventoryType::Heal) {
    healthTimeBar->fillAmount = 0;
    hud::SetShown(weaponIcon->gameObject(), true);
    hud::SetShown(dragBackIcon, false);
    weaponIcon->sprite = hud::GetSprite(fmt::format("Heal{}", item.heal.healId));
    slotImage->sprite = hud::GetSprite("W_Health");
    UpdateAmmo(frame, character, item.heal.healId, index);
    hud::SetShown(selectedIcon, selected);
    // UpdateAmmo changes only the text for a heal, so the red colour and border left by a ranged
    // weapon without ammo have to be cleared here.
    amountLabel->color = Color::White();
    hud::SetShown(emptyBorder, false);
  } else if (!item.InUse) {
    hud::SetShown(weaponIcon->gameObject(), false);
    amountLabel->text.clear();
    hud::SetShown(selectedIcon, false);
    slotImage->sprite = hud::GetSprite("W_Empty");
    amountLabel->color = Color::White();
    hud::SetShown(emptyBorder, false);
  }
}

void WeaponSlot::UpdateAmmo(const Frame& frame, EntityRef character, int32_t weaponId, int32_t index) {
  const Inventory* item = UIManager::Slot(frame, character, index);
  if (item == nullptr) return;
  // Heals are tested before the slot index and carry their own amount; a ranged weapon's count
  // comes from the character's ammunition list instead.
  if (item->itemType == InventoryType::Heal) {
    amountLabel->text = std::to_string(item->heal.amount);
  } else if (index == 0) {
    amountLabel->text.clear();
  } else {
    const int32_t n = GetAmmo(frame, character, weaponId);
    amountLabel->text = std::to_string(n);
    if (n <= 0) {
      amountLabel->color = kEmptyAmmo;
      hud::SetShown(emptyBorder, true);
    } else {
      // Gaining ammo cancels a running flash at once instead of letting it fade out.
      flashLevel = 0;
      emptyFlash->color = {red.r, red.g, red.b, 0};
      amountLabel->color = Color::White();
      hud::SetShown(emptyBorder, false);
    }
  }
}

// Starts the flash at full strength; calling it again during a fade restarts it.
void WeaponSlot::FlashRedWeapon() {
  flashLevel = 1;
  emptyFlash->color = red;
}

void WeaponSlot::Update() {
  const float dt = Time::DeltaTime();
  if (flashLevel > 0) {
    // The level falls linearly from 1 to 0 in 1.5 seconds, so after 0.75 s the flash has half of
    // red's alpha.
    flashLevel = std::max(0.0f, flashLevel - dt / 1.5f);
    emptyFlash->color = {red.r, red.g, red.b, red.a * flashLevel};
  }
  if (_dragging) {
    // The frame follows the finger, a little behind it.
    auto* rt = slotImage->gameObject()->GetComponent<RectTransform>();
    auto* cell = gameObject()->GetComponent<RectTransform>();
    if (rt != nullptr && cell != nullptr) {
      const Rect r = cell->ScreenRect();
      const Vector2 centre{r.x + r.width / 2, r.y + r.height / 2};
      // Screen pixels per layout unit: a cell 200 pixels wide on screen with a layout width of 100
      // gives 2, so a finger 60 pixels right of the centre becomes an offset of 30. A cell without
      // a positive width falls back to 1, which also avoids dividing by zero.
      const float scale = r.width > 0 && cell->sizeDelta.x > 0 ? r.width / cell->sizeDelta.x : 1;
      const Vector2 target{(_currentDragPos.x - centre.x) / scale, (_currentDragPos.y - centre.y) / scale};
      // The share of the remaining distance covered this frame: about 13% at 60 frames per second.
      // The cap makes a frame longer than 0.125 s land on the finger rather than overshoot it.
      const float k = std::clamp(dt * 8, 0.0f, 1.0f);
      rt->anchoredPosition = {rt->anchoredPosition.x + (target.x - rt->anchoredPosition.x) * k,
                              rt->anchoredPosition.y + (target.y - rt->anchoredPosition.y) * k};
    }
  }
  if (healBarShown) {
    const Frame* v = UIManager::Verified();
    const Inventory* item = v != nullptr ? UIManager::Slot(*v, UIManager::Watched(), slotIndex) : nullptr;
    if (item != nullptr && item->itemType == InventoryType::Heal) {
      const float ratio = hud::Ratio(item->heal.timer, item->heal.time);
      const float fill = 1 - ratio;
      // A ratio of 0.25 fills three quarters of the bar, but a ratio of 0 gives an empty bar, not
      // a full one.
      healthTimeBar->fillAmount = fill >= 1 ? 0 : std::clamp(fill, 0.0f, 1.0f);
    }
  }
}

void WeaponSlot::OnBeginDrag(PointerEventData& data) {
  if (!canDrag || IsEmpty() || slotIndex == 0) return;
  hud::SetShown(dragBackIcon, true);
  if (auto* canvas = slotImage->gameObject()->GetComponent<Canvas>()) canvas->sortingOrder = 100;
  _dragging = true;
  // Gives Update a target before the first OnDrag arrives.
  _currentDragPos = data.position;
}

void WeaponSlot::OnDrag(PointerEventData& data) {
  if (!canDrag || IsEmpty() || slotIndex == 0) return;
  _currentDragPos = data.position;
}

void WeaponSlot::OnEndDrag(PointerEventData& data) {
  if (!canDrag) return;
  // The visuals are reset before the emptiness test because the slot may have been emptied during
  // the drag, and the frame must still return to its cell.
  _dragging = false;
  hud::SetShown(dragBackIcon, false);
  if (auto* rt = slotImage->gameObject()->GetComponent<RectTransform>()) rt->anchoredPosition = {0, 0};
  if (IsEmpty() || slotIndex == 0 || hud == nullptr) return;
  // The drop area is tested before the cells, so it wins where the two overlap.
  if (hud->weaponDropArea != nullptr)
    if (auto* area = hud->weaponDropArea->GetComponent<RectTransform>(); area != nullptr && area->ScreenRect().Contains(data.position)) {
      SendDropCommand(slotIndex);
      return;
    }
  for (WeaponSlot* other : hud->weaponSlots) {
    if (other == this || !other->gameObject()->activeInHierarchy()) continue;
    auto* rt = other->gameObject()->GetComponent<RectTransform>();
    if (rt == nullptr || !rt->ScreenRect().Contains(data.position)) continue;
    // Slot 0 accepts no switch. The first active cell under the finger ends the search even if it
    // sends nothing, and a release outside every target simply lets the frame snap back.
    if (other->slotIndex != 0 && other->slotIndex != slotIndex) SendSwitchCommand(slotIndex, other->slotIndex);
    return;
  }
}

// The slot is narrowed to one byte, so it must lie within 0 to 255. The cell's picture is not
// changed here; that is left to the event handlers.
void WeaponSlot::SendDropCommand(int32_t slot) {
  if (!isLocal()) return;
  DropItemCommand command;
  command.slot = uint8_t(slot);
  SendEncoded(command);
}

// Refused for a spectated character, like a drop. From a drag, slotA is the cell that was picked
// up and slotB the one under the finger.
void WeaponSlot::SendSwitchCommand(int32_t slotA, int32_t slotB) {
  if (!isLocal()) return;
  SwitchItemCommand command;
  command.slotA = uint8_t(slotA);
  command.slotB = uint8_t(slotB);
  SendEncoded(command);
}

}  // namespace ht
