/*
 * Chooses which interactable the local character can act on and which it can loot, shows a button
 * for each, and fills the loot list of the watched character. Each view update reads the
 * character's reach from the verified frame, walks the offers in it and passes each to the action
 * side, the loot side or both, where the nearest one becomes the target. SetAction and SetLoot are
 * where a target changes, so button, event and icon follow it together. Taps on a button or a loot
 * row end in SendInteract, which encodes a command for the simulation; nothing here changes the
 * simulation directly.
 */
#include "client/view/world/interact_buttons.h"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <span>
#include <utility>

#include "client/foundation/events_manager.h"
#include "client/online/game_director.h"
#include "client/online/game_manager.h"
#include "client/online/simulation_events.h"
#include "client/online/simulation_runner.h"
#include "client/view/characters/player_view.h"
#include "client/view/world/hud_controller.h"
#include "client/view/world/hud_widgets.h"
#include "client/view/world/my_local_input.h"
#include "platform/engine/game_object.h"
#include "platform/engine/localisation.h"
#include "platform/engine/log.h"
#include "platform/engine/ui_controls.h"
#include "platform/engine/ui_graphics.h"
#include "platform/simengine/frame.h"
#include "simulation/model/character_fields.h"
#include "simulation/model/commands.h"
#include "simulation/model/events.h"
#include "simulation/model/heal_items.h"
#include "simulation/model/interactable_helper.h"
#include "simulation/model/interactables.h"
#include "simulation/model/weapons.h"

namespace ht {

namespace {
bool InPlay() {
  // Without a GameManager the match counts as running, so the buttons work in a scene that has
  // none.
  const auto state = GameManager::instance != nullptr ? GameManager::instance->gameState : GameManager::GameState::Game;
  return state == GameManager::GameState::Tutorial || state == GameManager::GameState::Game;
}
bool IsActionKind(const Frame& f, EntityRef e) {
  return f.Has<InteractableObstacleFields>(e) || f.Has<InteractableHideoutFields>(e) || f.Has<InteractableDoorFields>(e) ||
         f.Has<InteractableDoubleDoorFields>(e);
}
bool IsLootKind(const Frame& f, EntityRef e) {
  return f.Has<InteractableChest>(e) || f.Has<WeaponFields>(e) || f.Has<HealFields>(e);
}
std::string Upper(std::string s) {
  for (char& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
  return s;
}
std::string Term(const std::string& key) { return Upper(Localisation::Current().GetTerm(key)); }
// This table and the two below are indexed by the same rarity, 0 to 3, so they must keep the same
// order and length. SetLoot checks the range before it indexes them by rarity.
const Color kRarityColours[] = {*Color::ParseHtml("#A8A8A8"), *Color::ParseHtml("#00A1F1"), *Color::ParseHtml("#D31CFF"),
                                *Color::ParseHtml("#F1C000")};
const char* const kRarityNames[] = {"Common", "Rare", "Epic", "Legendary"};
const char* const kRaritySprites[] = {"W_common", "W_Rare", "W_Epic", "W_Legendary"};
const Color kHealGreen = *Color::ParseHtml("#67CD2F");
}  // namespace

// ---- one loot row ----

LootItemUI* LootItemUI::Bind(GameObject* row) {
  // The lookups below throw when the row lacks a widget, so a row that binds has all its pointers
  // set. The Button alone is optional: a row without one shows its item but takes no taps.
  auto* item = row->AddComponent<LootItemUI>();
  item->ItemName = hud::Find<Text>(row, "Name");
  item->ItemRarityText = hud::Find<Text>(row, "Rarity");
  item->itemIcon = hud::Find<Image>(row, "Icon");
  item->itemRarityIcon = hud::Find<Image>(row, "RarityIcon");
  item->iconBullets = hud::Object(row, "Bullets");
  item->amountText = hud::Find<Text>(row, "Amount");
  if (auto* button = row->GetComponent<Button>()) button->onClick.Add([item] { item->ButtonAction(); });
  return item;
}

void LootItemUI::SetLoot(EntityRef entity, ItemType type, int32_t weaponId, int32_t rarity, int32_t amount) {
  entityRef = entity;
  // Rows are reused for changing items. An unknown rarity prints "()" and leaves the rarity colour
  // and icon as the row last had them, since there is no table entry to take.
  const bool known = rarity >= 0 && rarity <= 3;
  switch (type) {
    case ItemType::Weapon:
      ItemName->text = Term("WeaponName" + std::to_string(weaponId));
      ItemRarityText->text = known ? "(" + Term(std::string("Rarity") + kRarityNames[rarity]) + ")" : "()";
      if (known) {
        ItemRarityText->color = kRarityColours[rarity];
        itemRarityIcon->sprite = hud::GetSprite(kRaritySprites[rarity]);
      }
      itemIcon->sprite = hud::GetSprite("Ranged" + std::to_string(weaponId));
      break;
    case ItemType::AppleHeal:
    case ItemType::Heal:
      ItemName->text = Term(type == ItemType::AppleHeal ? "HealingIteamApple" : "HealingItemFirstAid");
      ItemRarityText->text = "(" + Term("ItemHeal") + ")";
      ItemRarityText->color = kHealGreen;
      itemRarityIcon->sprite = hud::GetSprite("W_Health");
      itemIcon->sprite = hud::GetSprite(type == ItemType::AppleHeal ? "Heal1" : "Heal0");
      break;
    default: break;
  }
  hud::SetShown(iconBullets, type == ItemType::Weapon);
  // Weapons show a count, as in "x 12", and heals a percentage, as in "+ 20%".
  if (type == ItemType::Weapon) {
    amountText->text = "x " + std::to_string(amount);
    amountText->color = kRarityColours[0];
  } else {
    amountText->text = "+ " + std::to_string(amount) + "%";
    amountText->color = kHealGreen;
  }
}

void LootItemUI::ButtonAction() {
  // The row sends the entity it was last filled with, which need not be the current loot target,
  // and sends it as a plain interaction with isLoot false.
  if (entityRef.IsValid()) InteractButtonManager::SendInteract(entityRef, false);
}

// ---- the buttons ----

void InteractButtonManager::BindButtons(GameObject* action, GameObject* lootButton) {
  interactActionButton = action;
  interactLootButton = lootButton;
  // The raw pointers can't tell when their objects are destroyed; these handles can, and
  // ForgetGoneButtons asks them before a button is touched.
  actionAlive_ = action;
  lootAlive_ = lootButton;
  actionIcon = action->GetComponent<Image>();
  lootIcon = lootButton->GetComponent<Image>();
  hud::SetShown(interactActionButton, false);
  hud::SetShown(interactLootButton, false);
}

void InteractButtonManager::BindLoot(GameObject* info, const std::vector<GameObject*>& rows) {
  lootInfo = info;
  lootItems.clear();
  // The number of rows bound here limits how many items LootList can show at once.
  for (GameObject* row : rows) lootItems.push_back(LootItemUI::Bind(row));
  hud::SetShown(lootInfo, false);
}

void InteractButtonManager::OnEnable() {
  ViewCallbacks::OnEnable();
  // Room reserved once, so that the walk made on each view update rarely has to allocate.
  offerVisits_.reserve(kOfferVisitsRoom);
  // These hooks belong to MyLocalInput and capture this object, so OnDisable has to clear them
  // before the object goes.
  MyLocalInput::interactAction = [this] { ButtonAction(); };
  MyLocalInput::lootAction = [this] { ButtonLoot(); };
  SimulationEvents::Subscribe<EventCleanCurrentInteractable>(this, [this](const EventCleanCurrentInteractable& e) {
    GameDirector* d = GameDirector::instance;
    // The event names a character, and another player's must not clear the local player's buttons.
    if (d == nullptr || d->localPlayerView == nullptr || e.character != d->localPlayerView->Entity()) return;
    // With no frame the button is hidden and its icon stays. The stored distance may stay stale as
    // well, because an empty target accepts the next offer whatever its distance.
    if (actionTarget == e.interactable) SetAction({}, nullptr);
    if (lootTarget == e.interactable) SetLoot({}, nullptr);
  });
}

void InteractButtonManager::OnDisable() {
  SimulationEvents::UnsubscribeListener(this);
  MyLocalInput::interactAction = nullptr;
  MyLocalInput::lootAction = nullptr;
  ViewCallbacks::OnDisable();
}

void InteractButtonManager::ForgetGoneButtons() {
  // The icon is a component of the button's own object, so both pointers are dropped together.
  // SetShown and the icon setters skip null pointers, and targets go on being tracked without a
  // button.
  if (interactActionButton != nullptr && actionAlive_.Get() == nullptr) {
    interactActionButton = nullptr;
    actionIcon = nullptr;
  }
  if (interactLootButton != nullptr && lootAlive_.Get() == nullptr) {
    interactLootButton = nullptr;
    lootIcon = nullptr;
  }
}

void InteractButtonManager::SetAction(EntityRef e, const Frame* f) {
  // The walk sets the held target again on each update; leaving here keeps the event and the icon
  // lookup to real changes.
  if (e == actionTarget) return;
  ForgetGoneButtons();
  // Stored before the icon step, because SetActionIcon reads the target from the member.
  actionTarget = e;
  hud::SetShown(interactActionButton, e.IsValid() && f != nullptr && IsActionKind(*f, e));
  EventsManager::CastChangeCurrentInteractable(e);
  if (f != nullptr) SetActionIcon(*f);
}

void InteractButtonManager::SetLoot(EntityRef e, const Frame* f) {
  if (e == lootTarget) return;
  ForgetGoneButtons();
  lootTarget = e;
  hud::SetShown(interactLootButton, e.IsValid() && f != nullptr && IsLootKind(*f, e));
  EventsManager::CastChangeCurrentInteractableLoot(e);
  if (f != nullptr) SetLootIcon(*f);
}

void InteractButtonManager::SetActionIcon(const Frame& frame) {
  const Frame* f = &frame;
  if (actionIcon == nullptr || !actionTarget.IsValid()) return;
  const EntityRef e = actionTarget;
  const char* sprite = nullptr;
  // The first match wins, so an entity with several of these components takes the icon of the
  // earliest test. One with none of them keeps the icon already shown.
  if (f->Has<InteractableDoorFields>(e) || f->Has<InteractableDoubleDoorFields>(e)) sprite = "ControlDoors";
  else if (f->Has<InteractableHideoutFields>(e)) sprite = "ControlLockers";
  else if (f->Has<InteractableObstacleFields>(e)) sprite = "ControlJump";
  else if (f->Has<WeaponFields>(e)) sprite = "ControlSwitch";
  else if (f->Has<InteractableChest>(e)) sprite = "ControlHand";
  if (sprite != nullptr) actionIcon->sprite = hud::GetSprite(sprite);
}

void InteractButtonManager::SetLootIcon(const Frame& frame) {
  const Frame* f = &frame;
  // The icon depends on the slots of the watched character, so nothing changes when that character
  // has no fields in this frame.
  const EntityRef watched = UIManager::Watched();
  const CharacterFields* c = f->Get<CharacterFields>(watched);
  if (c == nullptr || lootIcon == nullptr || !lootTarget.IsValid()) return;
  const EntityRef e = lootTarget;
  const bool pickup = f->Has<WeaponFields>(e) || f->Has<HealFields>(e);
  const char* sprite = nullptr;
  // A pick-up shows the hand while CheckNoSlots answers false. Otherwise a weapon shows the switch
  // sign, and a heal does so only if CheckHasHeal agrees; a heal failing both tests leaves the
  // icon alone unless it is also a chest.
  if (pickup && !InteractableHelper::CheckNoSlots(*f, *c, e)) sprite = "ControlHand";
  else if (f->Has<WeaponFields>(e) || (f->Has<HealFields>(e) && InteractableHelper::CheckHasHeal(*f, *c, e))) sprite = "ControlSwitch";
  else if (f->Has<InteractableChest>(e)) sprite = "ControlHand";
  if (sprite != nullptr) lootIcon->sprite = hud::GetSprite(sprite);
}

void InteractButtonManager::SendInteract(EntityRef target, bool isLoot) {
  InteractCommand command;
  command.Interactable = target;
  command.isLoot = isLoot;
  std::vector<uint8_t> bytes = CommandSetup::Factory().Encode(command);
  // A set sendCommand takes the bytes in place of the runner. With neither present the command is
  // dropped without a report.
  if (sendCommand) sendCommand(std::move(bytes));
  else if (SimulationRunner* r = UIManager::Runner()) r->SendCommand(std::move(bytes));
}

void InteractButtonManager::ButtonAction() {
  // The target can be released between the drawing of the button and the tap, so an empty one
  // sends nothing.
  if (actionTarget.IsValid()) SendInteract(actionTarget, false);
}
void InteractButtonManager::ButtonLoot() {
  if (lootTarget.IsValid()) SendInteract(lootTarget, true);
}

// ---- the offers ----

namespace {
// Whether `e` can be offered at all, before the local character's reach is asked.
bool OpenToOffer(const InteractableFields* i, EntityRef local, bool watchingLocal) {
  // A used interactable is refused unless it is reusable: a used door marked reusable stays open
  // to offers, a used chest that is not reusable doesn't.
  return i != nullptr && i->CanInteract && !(i->IsUsed && !i->IsReusable) && local.IsValid() && watchingLocal;
}
bool OfferStands(const Frame& f, EntityRef local, bool watchingLocal, EntityRef e) {
  // The cheap flags come first, so ActivateCondition is not called for an entity without
  // InteractableFields or for an invalid local character.
  return OpenToOffer(f.Get<InteractableFields>(e), local, watchingLocal) && InteractableHelper::ActivateCondition(f, local, e);
}
bool HiddenHere(const Frame& f, EntityRef local, EntityRef e) {
  const InteractableHideoutFields* h = f.Get<InteractableHideoutFields>(e);
  // Only the index is compared, not the version of the reference.
  return h != nullptr && h->isOccupied && h->characterHided.index == local.index;
}
}  // namespace

void InteractButtonManager::OfferAction(const Frame& f, EntityRef local, bool watchingLocal, EntityRef e) {
  if (!OfferStands(f, local, watchingLocal, e)) {
    // A failed offer releases the target only when it is the one held; another entity's failure
    // must not clear it. The distance -1 marks that no target is held.
    if (actionTarget == e) {
      SetAction({}, &f);
      currentActionDistance = -1;
    }
    return;
  }
  if (HiddenHere(f, local, e)) {
    // While the character hides in e, e stays the target: the takeover test below is strict, so no
    // distance of 0 or more can displace a stored 0.
    SetAction(e, &f);
    currentActionDistance = 0;
    return;
  }
  const float d = hud::ToFloat(InteractableHelper::GetDistance(f, local, e));
  // A held target passes to refresh its distance as the character moves; another entity must be
  // strictly nearer. With A held at 2.0, B at 1.5 takes over and B at 2.0 doesn't, so equal
  // distances don't make the button flicker. An entity visited before the held one is compared
  // with the distance from the previous update.
  if (!actionTarget.IsValid() || actionTarget == e || currentActionDistance > d) {
    SetAction(e, &f);
    currentActionDistance = d;
  }
}

void InteractButtonManager::OfferLoot(const Frame& f, EntityRef local, bool watchingLocal, EntityRef e) {
  if (!OfferStands(f, local, watchingLocal, e)) {
    if (lootTarget == e) {
      SetLoot({}, &f);
      currentLootDistance = -1;
    }
    return;
  }
  if (HiddenHere(f, local, e)) {
    // The loot side does the opposite of OfferAction here: hiding in e drops the loot target.
    SetLoot({}, &f);
    currentLootDistance = 0;
    return;
  }
  // A chest or hideout takes the target even from something nearer. The code then runs on, and
  // since e is now the target, its real distance replaces the 0; a pick-up visited later can still
  // win by being nearer.
  if (f.Has<InteractableHideoutFields>(e) || f.Has<InteractableChest>(e)) {
    SetLoot(e, &f);
    currentLootDistance = 0;
  }
  const float d = hud::ToFloat(InteractableHelper::GetDistance(f, local, e));
  if (!lootTarget.IsValid() || lootTarget == e || currentLootDistance > d) {
    SetLoot(e, &f);
    currentLootDistance = d;
  }
}

void InteractButtonManager::Offers(const Frame& f, EntityRef local, bool watchingLocal) {
  const CharacterFields* c = watchingLocal && local.IsValid() ? f.Get<CharacterFields>(local) : nullptr;
  if (c == nullptr) {
    // The walk runs even with an empty reach, because it is also what releases the targets still
    // held.
    Offers(f, local, watchingLocal, {});
    return;
  }
  f.ReadDictionaryInto(c->currentInteractables(), localReach_);
  Offers(f, local, watchingLocal, localReach_);
}

void InteractButtonManager::Offers(const Frame& f, EntityRef local, bool watchingLocal,
                                   std::span<const std::pair<EntityRef, QBoolean>> reach) {
  // An offer stands only for what the local character has usable within reach (its list
  // of current interactables, which ActivateCondition asks last; an entity listed twice
  // counts as its first entry says). What else the frame holds makes no offer, and only
  // releases a target that stands on it, as OfferAction and OfferLoot release it; a
  // target is only ever set to an offer. So the walk visits the offers and the targets
  // held as it begins (a few of a match's hundred interactables), in the frame's order
  // (by ascending index), as a walk over every interactable would meet them.
  offerVisits_.clear();
  if (watchingLocal && local.IsValid())
    for (size_t i = 0; i < reach.size(); ++i) {
      // The first entry decides for a repeated entity: with (A, false) before (A, true), A is not
      // offered.
      const EntityRef e = reach[i].first;
      const bool first = std::none_of(reach.begin(), reach.begin() + ptrdiff_t(i),
                                      [&](const std::pair<EntityRef, QBoolean>& earlier) { return earlier.first == e; });
      if (first && bool(reach[i].second)) offerVisits_.push_back(e);
    }
  // Held targets are visited even when they have left the reach; otherwise nothing would release
  // them. Copying them into the list also keeps the walk steady while SetAction and SetLoot change
  // the members.
  for (const EntityRef target : {actionTarget, lootTarget})
    if (target.IsValid()) offerVisits_.push_back(target);
  std::sort(offerVisits_.begin(), offerVisits_.end(),
            [](EntityRef a, EntityRef b) { return a.index != b.index ? a.index < b.index : a.version < b.version; });
  // std::unique drops only neighbours. The sort by index and then version puts equal references
  // side by side, so a target that is also in reach is visited once.
  offerVisits_.erase(std::unique(offerVisits_.begin(), offerVisits_.end()), offerVisits_.end());
  for (const EntityRef e : offerVisits_) {
    // The frame's interactables alone, each its slot's live entity.
    const InteractableFields* fields = f.Get<InteractableFields>(e);
    // A held target that lost its fields is skipped here and released after the loop.
    if (fields == nullptr) continue;
    if (!OpenToOffer(fields, local, watchingLocal) || !local.IsValid() ||
        !InteractableHelper::CheckInteractableInList(f, local, e)) {
      // The two targets are tested separately, since one entity can be held as both.
      if (actionTarget == e && IsActionKind(f, e)) {
        SetAction({}, &f);
        currentActionDistance = -1;
      }
      if (lootTarget == e && IsLootKind(f, e)) {
        SetLoot({}, &f);
        currentLootDistance = -1;
      }
      continue;
    }
    // Not an either-or: an entity with components of both kinds is offered to both sides.
    if (IsActionKind(f, e)) OfferAction(f, local, watchingLocal, e);
    if (IsLootKind(f, e)) OfferLoot(f, local, watchingLocal, e);
  }
  // A target whose entity went is released too (its offer went with it).
  if (actionTarget.IsValid() && !f.Has<InteractableFields>(actionTarget)) {
    SetAction({}, &f);
    currentActionDistance = -1;
  }
  if (lootTarget.IsValid() && !f.Has<InteractableFields>(lootTarget)) {
    SetLoot({}, &f);
    currentLootDistance = -1;
  }
}

void InteractButtonManager::LootList(const Frame& f, EntityRef watched) {
  const CharacterFields* c = f.Get<CharacterFields>(watched);
  if (c == nullptr) return;
  f.ReadDictionaryInto(c->currentInteractables(), watchedReach_);
  LootList(f, *c, watchedReach_);
}

void InteractButtonManager::LootList(const Frame& f, const CharacterFields& watched,
                                     std::span<const std::pair<EntityRef, QBoolean>> reach) {
  const CharacterFields* c = &watched;
  interactableList.clear();
  for (const auto& [e, usable] : reach) {
    // Entries listed but not usable now are left out, just as Offers leaves them out.
    if (!usable) continue;
    if (f.Has<InteractablePoc>(e) || f.Has<InteractableChest>(e) || f.Has<InteractableHideoutFields>(e) ||
        f.Has<InteractableDoorFields>(e) || f.Has<InteractableDoubleDoorFields>(e))
      continue;
    if (!f.Has<WeaponFields>(e) && !f.Has<HealFields>(e)) continue;  // ammunition and anything else
    interactableList.push_back(e);
  }
  // Once CheckNoSlotsAndMelee is true for one listed item, it stays set and hides the whole panel,
  // not just that row. Items beyond the last row are not asked.
  bool noSlotWithMelee = false;
  int shownRows = 0;
  for (size_t i = 0; i < lootItems.size(); ++i) {
    LootItemUI* row = lootItems[i];
    bool show = false;
    // Rows past the end of the list keep show false: with five rows and two items, the last three
    // are hidden and keep their old contents.
    if (i < interactableList.size()) {
      const EntityRef e = interactableList[i];
      const InteractableFields* item = f.Get<InteractableFields>(e);
      if (const WeaponFields* w = f.Get<WeaponFields>(e)) {
        // An item without InteractableFields is still listed, with an amount of 0.
        row->SetLoot(e, LootItemUI::ItemType::Weapon, w->data.id, w->data.rarity, item != nullptr ? item->Amount : 0);
        show = true;
      } else if (f.Has<AppleHealFields>(e)) {
        // What gets past the weapon test is in the list for its HealFields, so an apple carries
        // them too. Testing HealFields first would show it as the first-aid item with 40 instead
        // of 20.
        row->SetLoot(e, LootItemUI::ItemType::AppleHeal, 0, 0, 20);
        show = true;
      } else if (f.Has<HealFields>(e)) {
        row->SetLoot(e, LootItemUI::ItemType::Heal, 0, 0, 40);
        show = true;
      }
      if (!noSlotWithMelee) noSlotWithMelee = InteractableHelper::CheckNoSlotsAndMelee(f, *c, e);
    }
    hud::SetShown(row->gameObject(), show);
    if (show) ++shownRows;
  }
  // The panel needs a filled row and a watched character that is not transforming, hiding or the
  // boss. The rows are filled anyway, so they are up to date when the panel returns.
  hud::SetShown(lootInfo, !c->isTransforming && !c->isHide && shownRows > 0 && !noSlotWithMelee &&
                              !interactableList.empty() && !c->isBoss);
}

void InteractButtonManager::OnUpdateView(SimulationRunner& game) {
  // Outside play the targets and buttons stay as the last update left them.
  if (!InPlay()) return;
  const Frame* f = game.VerifiedFrame();
  GameDirector* d = GameDirector::instance;
  if (f == nullptr) return;
  const EntityRef local = d != nullptr && d->localPlayerView != nullptr ? d->localPlayerView->Entity() : EntityRef{};
  // Two null views don't count as watching the local player, hence the null test before the
  // comparison.
  const bool watchingLocal = d != nullptr && d->currentPlayerView != nullptr && d->currentPlayerView == d->localPlayerView;
  // A local entity without character fields is passed on as invalid, which makes the walk refuse
  // all offers and release the targets held.
  const EntityRef offerer = f->Has<CharacterFields>(local) ? local : EntityRef{};
  // The local character's reach, read once: its offers, and its loot list while it is the
  // one watched.
  const CharacterFields* c = watchingLocal && offerer.IsValid() ? f->Get<CharacterFields>(offerer) : nullptr;
  if (c != nullptr) f->ReadDictionaryInto(c->currentInteractables(), localReach_);
  else localReach_.clear();
  Offers(*f, offerer, watchingLocal, localReach_);
  // The loot list follows whoever is watched, so it is also filled while spectating; the buttons
  // serve the local character alone. When both are the same entity, the reach read above is used
  // again instead of being read twice.
  if (const EntityRef watched = UIManager::Watched(); watched.IsValid()) {
    if (c != nullptr && watched == offerer) LootList(*f, *c, localReach_);
    else LootList(*f, watched);
  }
}

}  // namespace ht
