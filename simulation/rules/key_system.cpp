/*
 * Thins the keys to one per colour at the start, then works through signals, with nothing done per
 * tick. Taking a key swaps its entity for a KeyPorter on the character, holding the colour. Using
 * a key unlocks the door and removes that component.
 */
#include "simulation/rules/key_system.h"

#include "platform/simengine/frame.h"
#include "simulation/model/events.h"
#include "simulation/model/interactables.h"
#include "simulation/rules/chest_system.h"

namespace ht {

bool KeySystem::CheckIndexInList(int32_t colorId, const std::vector<int32_t>& list) {
  for (int32_t c : list)
    if (c == colorId) return true;
  return false;
}

void KeySystem::OnInit(Frame& f) {
  std::vector<EntityRef> keys;
  for (EntityRef e : f.Filter<InteractableKey>()) keys.push_back(e);
  // The first key of each colour survives, so the shuffle makes the draw: colours 2, 1, 2 lose the
  // third.
  ChestSystem::Shuffle(f, keys);
  std::vector<int32_t> seen;
  for (EntityRef e : keys) {
    const int32_t color = f.Get<InteractableKey>(e)->colorId;
    if (CheckIndexInList(color, seen))
      f.Destroy(e);
    else
      seen.push_back(color);
  }
}

void KeySystem::Update(Frame&) {}

void KeySystem::OnGetKey(Frame& f, EntityRef character, EntityRef key) {
  InteractableKey* k = f.Get<InteractableKey>(key);
  if (!k || !f.Exists(character)) return;
  // Copied out now, so nothing reads k once Add and Destroy change the frame.
  const int32_t color = k->colorId;
  if (f.Has<KeyPorter>(character)) {
    // One key at a time: the key stays on the map, free for anyone to take.
    if (InteractableFields* it = f.Get<InteractableFields>(key)) it->IsUsed = false;
    return;
  }
  f.Add(character, KeyPorter{color});
  f.Events().Raise<EventOnGetKey>(character, color);
  f.Destroy(key);
}

void KeySystem::OnUseKey(Frame& f, EntityRef character, EntityRef door) {
  InteractableDoorFields* d = f.Get<InteractableDoorFields>(door);
  if (!d) return;
  d->isLocked = false;
  if (f.Has<KeyPorter>(character)) f.Remove<KeyPorter>(character);
  f.Events().Raise<EventOnUseKey>(character, door);
}

void KeySystem::OnAutoDestruct(Frame& f, EntityRef interactable) {
  // Gathered first, so no entity is destroyed while the filter is being walked.
  std::vector<EntityRef> others;
  for (EntityRef e : f.Filter<AutoDestructItCanOnlyBeOne>())
    if (e != interactable) others.push_back(e);
  for (EntityRef e : others) f.Destroy(e);
}

}  // namespace ht
