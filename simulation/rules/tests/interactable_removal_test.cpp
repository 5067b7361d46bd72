/*
 * Removing the interactable component from an entity makes a character that lists the entity
 * forget it and raises a clean-up event, while destroying a loot area's generator destroys the
 * area too. Set-up and removal run in separate ticks with the events cleared between them, so the
 * event counted comes from the removal.
 */
#include <gtest/gtest.h>

#include "simulation/model/character_fields.h"
#include "simulation/model/events.h"
#include "simulation/model/interactables.h"
#include "simulation/model/loot_zone_spawn.h"
#include "simulation/rules/tests/match_fixture.h"

namespace ht {
namespace {

TEST(InteractableRemoval, CharactersForgetTheInteractableAndTheLootAreaGoes) {
  testing::MatchFixture m;
  m.Join(0);
  m.Join(1);
  EntityRef a = m.CharacterOf(0), b = m.CharacterOf(1);
  ASSERT_TRUE(a && b);
  EntityRef door, area, generator;
  m.RunInTick([&](Frame& f) {
    door = f.Create();
    f.Add(door, InteractableFields{});
    area = f.Create();
    generator = f.Create();
    LootAreaGenerator g{};
    g.lootArea = area;
    f.Add(generator, g);
    // Both characters need a dictionary, but only a lists the door: one event instead of two shows
    // that b was passed over.
    for (EntityRef c : {a, b}) {
      CharacterFields* cf = f.Get<CharacterFields>(c);
      if (cf->currentInteractables().IsNull())
        cf->currentInteractables(f.AllocateDictionary<EntityRef, QBoolean>(6));
    }
    f.ResolveDictionary(f.Get<CharacterFields>(a)->currentInteractables()).Add(door, true);
  });
  m.ClearEvents();
  m.RunInTick([&](Frame& f) {
    f.Remove<InteractableFields>(door);
    f.Destroy(generator);
  });
  auto dict = m.F().ResolveDictionary(m.Get<CharacterFields>(a)->currentInteractables());
  EXPECT_FALSE(dict.ContainsKey(door));
  auto cleaned = m.Events<EventCleanCurrentInteractable>();
  ASSERT_EQ(cleaned.size(), 1u);  // only the character that listed it
  EXPECT_EQ(cleaned[0]->character, a);
  EXPECT_FALSE(m.F().Exists(area));
  // Only the component was removed, so the entity itself lives on.
  EXPECT_TRUE(m.F().Exists(door));
}

}  // namespace
}  // namespace ht
