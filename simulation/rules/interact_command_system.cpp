#include "simulation/rules/interact_command_system.h"

#include <cstring>
#include <iostream>
#include <string>
#include <utility>

#include "platform/simengine/event.h"
#include "simulation/model/character_fields.h"
#include "simulation/model/commands.h"
#include "simulation/model/events.h"
#include "simulation/model/game_extra_data.h"
#include "simulation/model/interactable_helper.h"
#include "simulation/model/interactables.h"
#include "simulation/model/kept_selection.h"
#include "simulation/model/loot_zone_spawn.h"
#include "simulation/rules/interact_system.h"

namespace ht {

namespace {

// Half a second: the horror's hit check stays open this long after the
// attack animation reports its end.
constexpr FP kBossCheckHitWindow = FP::FromRaw(32768);

// Diagnostics only; nothing in the match depends on them.
void LogError(const std::string& message) { std::cerr << message << '\n'; }

std::string EntityText(EntityRef e) {
  return "Entity:" + std::to_string(e.index) + ":" + std::to_string(e.version);
}

bool SlotInInventory(Frame& f, const CharacterFields& c, int32_t slot) {
  return f.ResolveList(c.inventorySlots()).InRange(slot);
}

// Removes the interactable from the character's list and tells the client.
void RemoveCurrentInteractable(Frame& f, EntityRef character, EntityRef interactable) {
  CharacterFields* c = f.Get<CharacterFields>(character);
  if (!c) return;
  auto list = f.ResolveDictionary(c->currentInteractables());
  if (QBoolean* entry = list.TryGet(interactable)) {
    *entry = false;
    list.Remove(interactable);
    f.Events().Raise<EventCleanCurrentInteractable>(character, interactable);
  }
}

bool HorrorMayUse(const Frame& f, EntityRef touched) {
  return f.Has<InteractableDoorFields>(touched) || f.Has<InteractableDoubleDoorFields>(touched) ||
         f.Has<InteractableHideoutFields>(touched) || f.Has<InteractablePX>(touched) ||
         f.Has<InteractableKey>(touched);
}

// A contact of a character with an interactable (or with its loot area),
// as stay and exit see it: read only. A character stays in a trigger for
// many ticks and the contact then changes nothing, so what is written is
// looked up for writing where it is written, and a stay that writes nothing
// notes nothing as written (which a rollback's copy would move again).
struct Contact {
  EntityRef character;
  EntityRef touched;
  EntityRef interactable;
  const CharacterFields* characterFields = nullptr;
  const InteractableFields* touchedFields = nullptr;  // none when a loot area was touched
  const InteractableFields* fields = nullptr;         // the interactable's
};

// What a contact's touched entity holds of the two components that make it
// this system's, when the caller has looked them up already.
struct Touched {
  bool known = false;
  const InteractableFields* fields = nullptr;
  const LootArea* area = nullptr;
};

// Contact steps shared by stay and exit: false when the contact is none of
// this system's. Inlined: a character's stays come a few dozen a tick, and
// most end here or a few tests later.
[[gnu::always_inline]] inline bool ResolveContact(const Frame& f, const TriggerInfo3D& info, Contact& k, Touched touched = {}) {
  k.character = info.entity;
  // An entity trigger's own entity is the one touched (the table names a
  // static trigger's); a touched entity that is gone has neither component.
  k.touched = info.IsStatic() ? MasterData::TouchedEntity(info) : info.other;
  // A static trigger no interactable owns touches none (a reference of
  // version 0 holds no component).
  if (!k.touched) return false;
  // Most contacts are with zones that are neither: those two look-ups first.
  if (!touched.known) {
    touched.fields = f.Get<InteractableFields>(k.touched);
    touched.area = touched.fields ? nullptr : f.Get<LootArea>(k.touched);
  }
  k.touchedFields = touched.fields;
  const LootArea* area = touched.area;
  if (!k.touchedFields && !area) return false;
  if (f.Has<Collectable>(k.touched)) return false;
  k.characterFields = f.Get<CharacterFields>(k.character);
  const CharacterFields* c = k.characterFields;
  if (!c) return false;
  if (c->isBoss && !HorrorMayUse(f, k.touched)) return false;
  if (c->isKilled || c->isDying) return false;
  k.interactable = k.touchedFields ? k.touched : area->interactable;
  k.fields = k.touchedFields ? k.touchedFields
                             : (f.Exists(k.interactable) ? f.Get<InteractableFields>(k.interactable)
                                                         : nullptr);
  return k.fields != nullptr;
}

// The character's entry for an interactable in its currentInteractables, read
// in place (nothing noted as written): whether it is listed, its value, and
// how many are listed. A dictionary of another kind lists nothing.
struct Listed {
  bool found = false;
  bool usable = false;
  int32_t count = 0;
};
Listed FindListed(Frame& f, DictHandle<EntityRef, QBoolean> h, EntityRef interactable) {
  const TickHeap& heap = std::as_const(f.Heap());
  const TickHeap::Collection* c = heap.Get(h.handle);
  Listed out;
  if (!c || c->keySize != sizeof(EntityRef) || c->valueSize != sizeof(QBoolean)) return out;
  out.count = int32_t(c->count);
  const uint8_t* keys = heap.Keys(*c);
  for (uint32_t i = 0; i < c->count; ++i) {
    if (std::memcmp(keys + size_t(i) * sizeof(EntityRef), &interactable, sizeof interactable) != 0) continue;
    out.found = true;
    out.usable = bool(*detail::At<QBoolean>(heap.Values(*c), i));
    break;
  }
  return out;
}

void ContactUpdate(Frame& f, const TriggerInfo3D& info, Touched touched = {}) {
  Contact k;
  if (!ResolveContact(f, info, k, touched)) return;
  if (k.touchedFields && k.touchedFields->IsUsed && f.Has<InteractableChest>(k.touched) &&
      !f.Has<InteractableHideoutFields>(k.touched)) {
    // Taken for writing only while it is still usable: a character standing
    // at a looted chest stays in contact for many ticks, and a write of the
    // same value would still note the interactables' storage as written.
    if (k.touchedFields->CanInteract) f.Get<InteractableFields>(k.touched)->CanInteract = false;
    return;
  }
  const DictHandle<EntityRef, QBoolean> handle = k.characterFields->currentInteractables();
  const Listed entry = FindListed(f, handle, k.interactable);
  // A character stays in a trigger for many ticks: once the interactable is
  // usable and listed as such (or the list is full), the line cast's answer
  // would change nothing, so it is not cast.
  const bool settled = entry.found ? entry.usable : entry.count >= InteractCommandSystem::kMaxCurrentInteractables;
  if (k.fields->CanInteract && settled) return;
  // The cast writes nothing: the entry and the fields are as found.
  if (!InteractableHelper::CheckRay(f, k.character, k.interactable)) return;
  f.Get<InteractableFields>(k.interactable)->CanInteract = true;
  auto list = f.ResolveDictionary(handle);
  if (QBoolean* listed = list.TryGet(k.interactable)) {
    *listed = true;
  } else if (list.Count() < InteractCommandSystem::kMaxCurrentInteractables) {
    list.Add(k.interactable, true);
  }
}

// The horror's hit check closes when its window has run out.
void CountDownBossHitCheck(Frame& f, EntityRef character, const CharacterFields& c) {
  if (c.isBoss && c.bossIsCheckingHit && c.bossAttackTimer > fp::Zero) {
    CharacterFields& w = *f.Get<CharacterFields>(character);
    w.bossAttackTimer -= f.DeltaTime();
    if (w.bossAttackTimer <= fp::Zero) {
      w.bossAttackTimer = fp::Zero;
      w.bossIsCheckingHit = false;
    }
  }
}

}  // namespace

void InteractCommandSystem::Update(Frame& f) {
  // The characters' fields come from the kept walk; the commands' handlers
  // may change anything, so after them the fields are fetched again.
  ForEachKept<const CharacterFields>(f, [&](EntityRef character, const CharacterFields& fields) {
    const CommandBase* command = fields.Player.IsValid() ? f.GetPlayerCommand(fields.Player) : nullptr;
    // A bot, or a player without a command this tick: only the clock runs,
    // on the fields already found (nothing ran that could move them).
    if (!command) {
      CountDownBossHitCheck(f, character, fields);
      return;
    }
    CharacterFields* c = nullptr;

    if (auto* init = dynamic_cast<const InitGameCommand*>(command)) {
      if (CharacterFields* named = f.Exists(init->character)
                                       ? f.Get<CharacterFields>(init->character)
                                       : nullptr) {
        named->connected = true;
        f.Signal(&ISignalOnCharacterConnected::OnCharacterConnected, character);
      }
    }
    if (auto* leave = dynamic_cast<const LeaveGameCommand*>(command)) {
      if (leave->exit) f.Signal(&ISignalOnPlayerExit::OnPlayerExit, character);
    }
    if (auto* emoji = dynamic_cast<const EmojiCommand*>(command)) {
      if (emoji->isSpray)
        f.Signal(&ISignalOnSprayRay::OnSprayRay, character, emoji->emojiIndex,
                 emoji->youtubeIndex);
      else
        f.Events().Raise<EventEmojiAction>(character, emoji->emojiIndex);
    }
    // Handlers above may have changed the state: fetch again before writing.
    if (auto* gesture = dynamic_cast<const GesturingCommand*>(command)) {
      if ((c = f.Get<CharacterFields>(character))) c->isGesturing = gesture->isGesturing;
    }
    if (auto* spectate = dynamic_cast<const SpectatorCommand*>(command)) {
      c = f.Get<CharacterFields>(character);
      if (c && f.Exists(spectate->spectatingTo) && f.Has<CharacterFields>(spectate->spectatingTo))
        UpdateSpectators(f, character, c->spectatingTo, spectate->spectatingTo);
    }
    if (auto* sw = dynamic_cast<const SwitchItemCommand*>(command)) {
      c = f.Get<CharacterFields>(character);
      if (c && SlotInInventory(f, *c, sw->slotA) && SlotInInventory(f, *c, sw->slotB))
        f.Signal(&ISignalOnSwitchItem::OnSwitchItem, character, int32_t(sw->slotA),
                 int32_t(sw->slotB));
    }
    if (auto* drop = dynamic_cast<const DropItemCommand*>(command)) {
      c = f.Get<CharacterFields>(character);
      if (c && SlotInInventory(f, *c, drop->slot))
        f.Signal(&ISignalOnDropItem::OnDropItem, character, int32_t(drop->slot));
    }
    if (auto* transform = dynamic_cast<const TransformationCommand*>(command)) {
      if ((c = f.Get<CharacterFields>(character))) {
        c->isTransforming = transform->isTransforming;
        f.Signal(&ISignalOnCharacterSetInvulnerable::OnCharacterSetInvulnerable, character,
                 QBoolean(transform->isTransforming));
      }
    }
    if (auto* melee = dynamic_cast<const MeleeCommand*>(command)) {
      if ((c = f.Get<CharacterFields>(character))) c->meleeAtkIsPlaying = melee->doingMeleeAttack;
    }
    if (auto* horror = dynamic_cast<const HorrorCommand*>(command)) {
      if ((c = f.Get<CharacterFields>(character))) c->isHorrorSkillPlaying = horror->doingSkill;
    }
    if (auto* check = dynamic_cast<const CheckKillCommand*>(command)) {
      if ((c = f.Get<CharacterFields>(character)) && check->endCheck)
        c->bossAttackTimer = kBossCheckHitWindow;
    }

    c = f.Get<CharacterFields>(character);
    if (!c) return;
    CountDownBossHitCheck(f, character, *c);

    if (auto* interact = dynamic_cast<const InteractCommand*>(command)) {
      const Parkour* parkour = std::as_const(f).Get<Parkour>(character);
      const bool jumping = parkour && parkour->jumping;
      if (!jumping && (!c->isHidingBlock || c->hidingCanExit)) {
        EntityRef target = interact->Interactable;
        if (!f.Exists(target) || !f.Has<InteractableFields>(target)) {
          LogError("Error controlado. No existe esta Entidad para InteractCommandSystem: " +
                   EntityText(target));
          return;
        }
        if (f.Get<InteractableFields>(target)->CanInteract && !c->isKilled && !c->isDying)
          f.Signal(&ISignalOnInteract::OnInteract, character, target, QBoolean(interact->isLoot),
                   QBoolean(false));
      }
    }
    if (auto* hide = dynamic_cast<const HideCommand*>(command)) {
      if ((c = f.Get<CharacterFields>(character))) {
        c->hidingCanExit = hide->canExit;
        c->isHidingBlock = hide->hide;
      }
    }
    if (auto* wall = dynamic_cast<const ControllableWallCommand*>(command)) {
      if (f.Exists(wall->wall) && f.Has<ControllableWall>(wall->wall))
        f.Signal(&ISignalOnControllableWall::OnControllableWall, wall->wall,
                 QBoolean(wall->active));
    }
  });
}

void InteractCommandSystem::OnCreateInteractable(Frame& f, EntityRef interactable) {
  InteractSystem::CreateLootArea(f, interactable);
}

void InteractCommandSystem::OnTriggerEnter3D(Frame& f, TriggerInfo3D info) { ContactUpdate(f, info); }

void InteractCommandSystem::OnTriggerStay3D(Frame& f, TriggerInfo3D info) {
  // A character stands in zones for many ticks, and most are neither an
  // interactable nor a loot area: those are turned away by the two look-ups
  // ResolveContact would make, before anything else is looked up.
  // What they find is passed on.
  if (info.IsStatic()) {
    ContactUpdate(f, info);
    return;
  }
  Touched touched{true, std::as_const(f).Get<InteractableFields>(info.other), nullptr};
  if (!touched.fields && !(touched.area = std::as_const(f).Get<LootArea>(info.other))) return;
  ContactUpdate(f, info, touched);
}

void InteractCommandSystem::OnTriggerExit3D(Frame& f, TriggerInfo3D info) {
  Contact k;
  if (!ResolveContact(f, info, k)) return;
  // Counted while the leaving character's own entry is still listed.
  const bool usable = CheckCanInteract(f, k.interactable);
  f.Get<InteractableFields>(k.interactable)->CanInteract = usable;
  RemoveCurrentInteractable(f, k.character, k.interactable);
}

void InteractCommandSystem::UpdateSpectators(Frame& f, EntityRef current, EntityRef old,
                                             EntityRef next) {
  if (CharacterFields* c = f.Get<CharacterFields>(current)) c->spectatingTo = next;
  int32_t oldCount = 0, newCount = 0;
  f.ForEach<CharacterFields>([&](EntityRef e, CharacterFields& c) {
    if (c.spectatingTo == e) return;
    if (c.spectatingTo == old) ++oldCount;
    else if (c.spectatingTo == next) ++newCount;
  });
  f.Events().Raise<EventSpectatingChange>(old, next, oldCount, newCount);
}

bool InteractCommandSystem::CheckCanInteract(Frame& f, EntityRef interactable) {
  bool usable = false;
  f.ForEach<CharacterFields>([&](EntityRef, CharacterFields& c) {
    if (usable) return;
    const QBoolean* entry = f.ResolveDictionary(c.currentInteractables()).TryGet(interactable);
    usable = entry && *entry;
  });
  return usable;
}

void InteractCommandSystem::OnRemoved(Frame& f, EntityRef interactable,
                                      InteractableFields* removed) {
  removed->CanInteract = false;
  ForgetInteractable(f, interactable);
}

void InteractCommandSystem::OnRemoved(Frame& f, EntityRef, LootAreaGenerator* removed) {
  if (f.Exists(removed->lootArea)) f.Destroy(removed->lootArea);
}

void InteractCommandSystem::ForgetInteractable(Frame& f, EntityRef interactable) {
  for (EntityRef character : f.Filter<CharacterFields>()) {
    if (InteractableFields* i = f.Get<InteractableFields>(interactable)) i->CanInteract = false;
    RemoveCurrentInteractable(f, character, interactable);
  }
}

}  // namespace ht
