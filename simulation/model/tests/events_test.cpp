/*
 * Checks the events a tick raises, from their hashes and type table to their delivery. An
 * EventCollector is opened with Begin for one tick, Raise adds events to it, and an
 * EventDispatcher hands the collected events to its subscribers. The hash covers an event's own
 * fields, and a prediction and its verified re-run must agree on it for a repeated event to be
 * delivered once.
 */
#include "simulation/model/events.h"

#include <gtest/gtest.h>

#include <set>

namespace ht {
namespace {

TEST(EventsTest, HashesStartFromThePrimeOfTheirId) {
  EXPECT_EQ(EventInitGame().Hash(), 277u);
  EXPECT_EQ(EventLog("").Hash(), 1147u);
  // The empty string adds nothing to 1147, while "a" adds its character code 97, giving 1244.
  EXPECT_EQ(EventLog("a").Hash(), 1147u + 'a');
  EXPECT_EQ(EventChangePlayersConnected::kHashStart, 43u);
  // Each field multiplies the running value by 31 and then adds itself: 43 * 31 + 2 is 1335, and
  // 1335 * 31 + 5 is 41390.
  EXPECT_EQ(EventChangePlayersConnected(2, 5).Hash(), (43u * 31 + 2) * 31 + 5);
  // Fields fold in declaration order: swapping two values changes the hash.
  EXPECT_NE(EventChangePlayersConnected(5, 2).Hash(), EventChangePlayersConnected(2, 5).Hash());
}

TEST(EventsTest, PreEventChildrenHashOnlyTheirOwnFields) {
  EventCharacterForceUpdateState a({3, 1}, true, false, false, true, 2, 4);
  EventCharacterForceUpdateState b = a;
  // The listener entity is set on b alone, yet the hashes stay equal, because the inherited field
  // is left out of the child's hash.
  b.SetListener({3, 1});
  EXPECT_EQ(a.Hash(), b.Hash());
  EXPECT_EQ(b.entity, (EntityRef{3, 1}));
  EXPECT_EQ(EventUpdateChest().Hash(), EventUpdateChest::kHashStart);
  for (int id = 0; id < kEventTypeCount; ++id)
    EXPECT_EQ(GetParentEventID(id), id >= 62 && id <= 66 ? 61 : -1) << id;
  EXPECT_EQ(EventUpdatePortal().ParentId(), 61);
  EXPECT_EQ(EventCharacterExile().ParentId(), -1);
}

TEST(EventsTest, RecordFieldsTakePartThroughTheirOwnHash) {
  Team t;
  t.teamId = QString24("red");
  EventEndGame a(EndGameType::KillLast, t, {1, 1}, {2, 1});
  // The first event holds its own copy of the team, so this change reaches the second event only.
  t.closed = true;
  EventEndGame b(EndGameType::KillLast, t, {1, 1}, {2, 1});
  EXPECT_NE(a.Hash(), b.Hash());
  EXPECT_EQ(a.Hash(), EventEndGame(EndGameType::KillLast, a.winner, {1, 1}, {2, 1}).Hash());
}

TEST(EventsTest, TypeTableCoversEveryId) {
  std::set<std::string> names;
  for (int id = 0; id < kEventTypeCount; ++id) {
    const EventTypeInfo& info = GetEventType(id);
    EXPECT_EQ(info.id, id);
    names.insert(info.name);
    // The base has a row in the table but no maker, so code that builds events from the table must
    // check make for null.
    if (id == kPreEventBaseId) {
      EXPECT_EQ(info.make, nullptr);
      continue;
    }
    ASSERT_NE(info.make, nullptr) << id;
    auto e = info.make();
    EXPECT_EQ(e->Id(), id);
    EXPECT_EQ(e->IsSynced(), info.synced);
    // Synced events differ from the others in the lowest flag bit: 7 against 6.
    EXPECT_EQ(e->Flags(), info.synced ? 7 : 6);
    EXPECT_EQ(e->ParentId(), info.parentId);
  }
  // The set drops duplicates, so 86 entries prove that no two ids share a name.
  EXPECT_EQ(names.size(), 86u);
  EXPECT_TRUE(GetEventType(34).synced);   // CharacterDoDamage
  EXPECT_FALSE(GetEventType(35).synced);  // CharacterDoHeal
  EXPECT_FALSE(GetEventType(1).raised);
  const auto& table = EventTypeTable();
  // The table has one row more than there are ids, since row 0 holds id -1. An id therefore sits
  // one row further on: id 34 is in row 35.
  ASSERT_EQ(table.size(), 87u);
  EXPECT_EQ(table[0]->id, -1);
  EXPECT_EQ(table[35]->id, 34);
  // Id -1 is refused here although the table has a row for it.
  for (int bad : {86, -1}) {
    try {
      GetEventType(bad);
      FAIL() << bad;
    } catch (const std::out_of_range& e) {
      EXPECT_STREQ(e.what(), "eventID");
    }
  }
}

TEST(EventsTest, SyncedEventsWaitForVerifiedTicks) {
  EventCollector predicted;
  predicted.Begin(5, false);
  // A synced event raised on an unverified tick is dropped and Raise returns null, so a caller
  // must check the pointer before using it.
  EXPECT_EQ(predicted.Raise<EventCharacterDoDamage>(EntityRef{1, 1}, EntityRef{2, 1}, FP(3),
                                                    FPVector3{}, QBoolean(false)),
            nullptr);
  auto* heal = predicted.Raise<EventCharacterDoHeal>(EntityRef{1, 1}, FP(1), QBoolean(true),
                                                     QBoolean(false), 2, 0);
  ASSERT_NE(heal, nullptr);
  EXPECT_EQ(predicted.Events().size(), 1u);

  EventCollector verified;
  verified.Begin(5, true);
  verified.Raise<EventCharacterDoDamage>(EntityRef{1, 1}, EntityRef{2, 1}, FP(3), FPVector3{},
                                         QBoolean(false));
  auto* again = verified.Raise<EventCharacterDoHeal>(EntityRef{1, 1}, FP(1), QBoolean(true),
                                                     QBoolean(false), 2, 0);
  EXPECT_EQ(again->Hash(), heal->Hash());

  // The re-simulated heal is delivered once; the damage arrives on the verified tick.
  EventDispatcher d;
  std::vector<int> seen;
  // One dispatcher takes both deliveries, since it has to remember the predicted heal to drop the
  // repeat. The verified list holds damage and then heal, but the heal (35) was already seen, so
  // only the damage (34) is added.
  d.SubscribeAll([&](const EventBase& e) { seen.push_back(e.Id()); });
  d.Deliver(predicted.Events(), nullptr);
  d.Deliver(verified.Events(), nullptr);
  EXPECT_EQ(seen, (std::vector<int>{35, 34}));
}

TEST(EventsTest, PreEventListenersRunBeforeTheChildsOwn) {
  EventCollector c;
  c.Begin(1, true);
  // Raise's result is used without a null check because the collector was opened as verified.
  // Setting the listener fills the entity that the base handler reports as "+".
  c.Raise<EventUpdatePortal>(EntityRef{4, 1}, FP(1), FP(2), FP(3), FP(4))->SetListener({4, 1});
  c.Raise<EventUpdateEndGame>(EndGameType::FinishTime, Team{}, EntityRef{}, EntityRef{});
  EventDispatcher d;
  std::vector<std::string> order;
  // A subscription to the base id receives the children, and Id() still gives the child's own
  // number. The downcast holds because only events with this parent arrive here.
  d.Subscribe(kPreEventBaseId, [&](const EventBase& e) {
    auto& pre = static_cast<const EventPreEventBase&>(e);
    order.push_back("pre" + std::to_string(e.Id()) + (pre.entity ? "+" : "-"));
  });
  d.Subscribe(EventUpdatePortal::kId, [&](const EventBase&) { order.push_back("portal"); });
  d.Subscribe(EventUpdateEndGame::kId, [&](const EventBase&) { order.push_back("end"); });
  d.Deliver(c.Events(), nullptr);
  EXPECT_EQ(order, (std::vector<std::string>{"pre64+", "portal", "pre66-", "end"}));
}

}  // namespace
}  // namespace ht
