/*
 * Tests scheduling by slot, from the Notifications component down to the local notification centre
 * that stores and delivers. Tests schedule and cancel through the slots, then read the centre's
 * pending list, while a clock set by hand decides when something is due. The centre is shared and
 * backed by a file in the test's data folder, so opening that file again plays the part of a later
 * launch.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "client/services/mobile_notifications_manager.h"
#include "client/services/notifications.h"
#include "platform/device/local_notifications.h"
#include "platform/engine/game_object.h"
#include "platform/engine/preferences.h"
#include "platform/engine/tests/test_engine.h"

namespace ht::test {
namespace {

using namespace std::chrono;

class NotificationsTest : public EngineTest {
 protected:
  NotificationsTest() {
    center.Clear();
    // A fixed whole-second instant, so fire times can be compared exactly. It is set before the
    // centre is opened with a function that reads this clock.
    clock->Set(system_clock::time_point(hours(24 * 20000)));
    // EXPECT and not ASSERT, because a fatal assertion returns from the function and cannot be
    // used in a constructor.
    EXPECT_TRUE(center.Open(dataDir / "notifications.json", [] { return Time::UtcNow(); }));
    GameObject* root = GameObject::Create("App");
    manager = root->AddComponent<MobileNotificationsManager>();
    slots = root->AddComponent<Notifications>();
  }
  ~NotificationsTest() override { center.Clear(); }
  // Gives -1 for a slot with nothing scheduled, the same mark the table of delays uses.
  double FiresIn(int32_t slot) {
    const auto* n = slots->SlotNotification(slot);
    return n == nullptr ? -1 : duration<double>(n->fireAt - Time::UtcNow()).count();
  }
  LocalNotificationCenter& center = LocalNotificationCenter::Shared();
  MobileNotificationsManager* manager;
  Notifications* slots;
};

TEST_F(NotificationsTest, ASlotSchedulesOnlyWithinTheListAndAboveZeroRoundingItsDelayTiesToEven) {
  // 1.5 s and 2.5 s both become 2 s, since a tie goes to the even number. Zero and negative delays
  // schedule nothing, so slots 0, 1 and 4 are left: the three pending ones counted below.
  const struct {
    int32_t slot;
    double seconds, firesIn;  // -1: nothing scheduled
  } cases[] = {{0, 1.5, 2}, {1, 2.5, 2}, {2, 0, -1}, {3, -30, -1}, {4, 3600, 3600}};
  for (const auto& c : cases) {
    slots->CreateNoti(c.slot, c.slot, Notifications::Delay(c.seconds));
    EXPECT_DOUBLE_EQ(FiresIn(c.slot), c.firesIn) << "slot " << c.slot << " after " << c.seconds << " s";
  }
  // Slots 8 and -1 lie outside the list and must leave the count at 3.
  slots->CreateNoti(8, 8, hours(1));
  slots->CreateNoti(-1, 0, hours(1));
  EXPECT_EQ(center.Pending().size(), 3u);
  // The text number comes from the second argument, not from the slot: slot 4 scheduled with 7
  // reads PushNotification_007 further down.
  EXPECT_EQ(slots->SlotNotification(4)->text, "PushNotification_004");
  EXPECT_EQ(slots->SlotNotification(4)->channel, "mainChannel");
  ASSERT_EQ(center.Channels().size(), 1u);
  EXPECT_EQ(center.Channels()[0].importance, 4);

  // A new schedule replaces the slot's notification; a date that passed takes it back.
  slots->CreateNoti(4, 7, hours(2));
  EXPECT_EQ(center.Pending().size(), 3u);
  EXPECT_EQ(slots->SlotNotification(4)->text, "PushNotification_007");
  slots->CreateNoti(4, 4, seconds(-5));
  EXPECT_EQ(slots->SlotNotification(4), nullptr);
  // The stored id goes together with the notification, so a later cancel finds no stale id under
  // this key.
  EXPECT_FALSE(PlayerPrefs::HasKey(slots->notis[4].id));
  EXPECT_EQ(center.Pending().size(), 2u);
}

TEST_F(NotificationsTest, CancellingASlotNeverScheduledCancelsNothing) {
  slots->CreateNoti(0, 0, hours(1));
  slots->CreateNoti(1, 1, hours(2));
  // Slot 5 is in the list but was not scheduled, and 12 is beyond it. Neither may be mistaken for
  // one of the two pending notifications.
  slots->CancelNoti(5);
  slots->CancelNoti(12);
  manager->CancelNotification("NO_SUCH_KEY");
  EXPECT_EQ(center.Pending().size(), 2u);
  slots->CancelNoti(0);
  EXPECT_EQ(center.Pending().size(), 1u);
  EXPECT_NE(slots->SlotNotification(1), nullptr);
  slots->CancelAllNotis();
  EXPECT_TRUE(center.Pending().empty());
}

TEST_F(NotificationsTest, TheServiceKeepsItsNotificationsAndIdsAcrossLaunchesAndTakesAnArrivalOffTheTray) {
  slots->CreateNoti(0, 0, hours(24));
  slots->CreateNoti(1, 1, minutes(1));
  const int32_t first = slots->SlotNotification(0)->id;
  // A later launch reads the service's state back: the same notifications, new ids after them.
  ASSERT_TRUE(center.Open(dataDir / "notifications.json", [] { return Time::UtcNow(); }));
  ASSERT_EQ(center.Pending().size(), 2u);
  EXPECT_EQ(slots->SlotNotification(0)->id, first);
  slots->CreateNoti(0, 0, hours(24));
  // Numbering goes on from the saved state, so a new notification cannot share an id with one
  // restored from the file.
  EXPECT_GT(slots->SlotNotification(0)->id, first);
  EXPECT_EQ(center.Pending().size(), 2u) << "one per slot";

  // Slot 1's minute passes while the app runs: it arrives and is taken off at once.
  std::vector<int32_t> arrived;
  // The listener writes to a local vector by reference, so it is removed again before the test
  // ends.
  const int32_t listener = center.AddArrivalListener([&](const auto& n) { arrived.push_back(n.id); });
  // Two minutes pass slot 1's one-minute mark but not slot 0's 24 hours, so one notification
  // arrives and one stays pending.
  clock->Set(clock->UtcNow() + minutes(2));
  EXPECT_EQ(center.Pending().size(), 1u);
  EXPECT_EQ(arrived.size(), 1u);
  EXPECT_TRUE(center.Delivered().empty());
  center.RemoveArrivalListener(listener);
}

TEST_F(NotificationsTest, AStateFileThatDoesNotReadIsRefusedWholeWithTheReasonAndReplaced) {
  // Among these are an entry with nothing but an id, a full entry whose id 5 is not below nextId
  // 2, another version number, and brackets nested 100 deep.
  const std::string bad[] = {
      "",
      "[]",
      R"({"version":1,"nextId":1,"channels":[],"pending":[{"id":1}],"delivered":[]})",
      R"({"version":1,"nextId":2,"channels":[],"pending":[{"id":5,"title":"","text":"","smallIcon":"","largeIcon":"","channel":"","fireAtMs":0}],"delivered":[]})",
      R"({"version":2,"nextId":1,"channels":[],"pending":[],"delivered":[]})",
      std::string(100, '[') + std::string(100, ']'),
  };
  for (const std::string& text : bad) {
    // A fresh centre for each text, so that no result depends on the one before.
    LocalNotificationCenter probe;
    std::string why;
    EXPECT_FALSE(probe.Deserialise(text, &why)) << text;
    EXPECT_FALSE(why.empty());
  }
  {
    // The enclosing block closes the stream, which puts the text on disk before Open reads it.
    std::ofstream out(dataDir / "broken.json");
    out << "{not json";
  }
  std::string why;
  EXPECT_FALSE(center.Open(dataDir / "broken.json", {}, &why));
  EXPECT_NE(why.find("broken.json"), std::string::npos);
  EXPECT_TRUE(center.Pending().empty());
  LocalNotificationCenter again;
  // A second centre reads the same path, which shows that the repair is in the file and not just
  // in the memory of the first.
  EXPECT_TRUE(again.Open(dataDir / "broken.json")) << "the unreadable file was replaced by an empty state";
}

}  // namespace
}  // namespace ht::test
