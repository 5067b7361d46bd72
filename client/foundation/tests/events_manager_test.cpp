/*
 * Exercises the event lists: call order, duplicates, removal, changes made while a raise is
 * running, failures and handler identity. Each test subscribes handlers that record their calls,
 * raises events through the Cast functions and compares the record, so that order is checked as
 * well as number. The lists are static and outlive a test while most handlers refer to its local
 * variables, so an entry left behind would point at something that no longer exists.
 */
#include "client/foundation/events_manager.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "client/services/deep_linking_manager.h"

namespace ht {
namespace {

// Each test uses its own events and leaves their lists empty again.
struct Listener {
  explicit Listener(std::vector<std::string>& out, std::string n) : log(out), name(std::move(n)) {}
  void OnCoins(int32_t coins) { log.push_back(name + ":" + std::to_string(coins)); }
  void OnOther(int32_t) { log.push_back(name + ":other"); }
  // A reference to the test's own vector, so that several listeners write into one sequence; the
  // vector must outlive them.
  std::vector<std::string>& log;
  std::string name;
};

TEST(EventsManagerTest, DuplicatesAreCalledTwiceAndUnsubscribeRemovesTheLastEqualEntry) {
  std::vector<std::string> log;
  Listener a(log, "A"), b(log, "B");
  auto& ev = EventsManager::OnChangeCoins;
  ev.Subscribe({&a, &Listener::OnCoins});
  ev.Subscribe({&b, &Listener::OnCoins});
  ev.Subscribe({&a, &Listener::OnCoins});
  EventsManager::CastChangeCoins(5);
  EXPECT_EQ(log, (std::vector<std::string>{"A:5", "B:5", "A:5"}));
  log.clear();
  // The search runs from the end. Taking the first A instead would leave B, A and log B:6 before
  // A:6.
  ev.Unsubscribe({&a, &Listener::OnCoins});  // A, B, A -> A, B
  EventsManager::CastChangeCoins(6);
  EXPECT_EQ(log, (std::vector<std::string>{"A:6", "B:6"}));
  ev.Unsubscribe({&a, &Listener::OnOther});  // same target, other operation: no match
  ev.Unsubscribe({&b, &Listener::OnCoins});
  ev.Unsubscribe({&b, &Listener::OnCoins});  // not subscribed any more: nothing happens
  EXPECT_EQ(ev.Count(), 1u);
  ev.Unsubscribe({&a, &Listener::OnCoins});
  EXPECT_FALSE(ev.HasHandlers()) << "the last one gone, none is left";
  EventsManager::CastChangeCoins(7);  // nobody listens: nothing happens
  EXPECT_EQ(log.size(), 2u);
}

TEST(EventsManagerTest, ChangesDuringARaiseTakeEffectFromTheNextRaise) {
  std::vector<std::string> log;
  struct Mutator {
    std::vector<std::string>& log;
    void AddsLate() {
      log.push_back("first");
      // The running raise still calls Removed and does not call Late. Afterwards the list holds
      // AddsLate and Late.
      EventsManager::OnChangeSeason.Subscribe({this, &Mutator::Late});
      EventsManager::OnChangeSeason.Unsubscribe({this, &Mutator::Removed});
    }
    void Removed() { log.push_back("removed one"); }
    void Late() { log.push_back("late"); }
  } m{log};
  auto& ev = EventsManager::OnChangeSeason;
  ev.Subscribe({&m, &Mutator::AddsLate});
  ev.Subscribe({&m, &Mutator::Removed});
  EventsManager::CastChangeSeason();
  EXPECT_EQ(log, (std::vector<std::string>{"first", "removed one"}));
  log.clear();
  // AddsLate has to go before the second raise, or it would run again and subscribe Late a second
  // time.
  ev.Unsubscribe({&m, &Mutator::AddsLate});
  EventsManager::CastChangeSeason();
  EXPECT_EQ(log, (std::vector<std::string>{"late"}));
  ev.Unsubscribe({&m, &Mutator::Late});
  EXPECT_FALSE(ev.HasHandlers());
}

// A change during a raise is written into a spare list: raises one after another and one
// inside another each still walk the list they began with.
TEST(EventsManagerTest, RaisesInsideAndAfterOthersWalkTheListTheyBeganWith) {
  std::vector<std::string> log;
  struct M {
    std::vector<std::string>& log;
    bool nest = false;
    // The first raise walks Outer, Second, Third. Outer removes Third and raises again, and that
    // inner raise walks only Outer and Second. Back in the first raise, Second and Third follow,
    // which gives outer, outer, second, second, third.
    void Outer() {
      log.push_back("outer");
      EventsManager::OnChangeSeason.Unsubscribe({this, &M::Third});
      // The flag is cleared before the nested raise, so the inner call of Outer does not raise
      // again without end.
      if (std::exchange(nest, false)) EventsManager::CastChangeSeason();
    }
    void Second() { log.push_back("second"); }
    void Third() { log.push_back("third"); }
  } m{log};
  auto& ev = EventsManager::OnChangeSeason;
  ev.Subscribe({&m, &M::Outer});
  ev.Subscribe({&m, &M::Second});
  ev.Subscribe({&m, &M::Third});
  m.nest = true;
  EventsManager::CastChangeSeason();
  EXPECT_EQ(log, (std::vector<std::string>{"outer", "outer", "second", "second", "third"}));
  // In each round Third is present for the first raise, is removed by Outer during it and is gone
  // for the second. Repeating this checks that the list left by one such change is a sound start
  // for the next.
  for (int round = 0; round < 3; ++round) {
    log.clear();
    ev.Subscribe({&m, &M::Third});
    EventsManager::CastChangeSeason();
    EventsManager::CastChangeSeason();
    EXPECT_EQ(log, (std::vector<std::string>{"outer", "second", "third", "outer", "second"})) << round;
  }
  ev.Unsubscribe({&m, &M::Second});
  ev.Unsubscribe({&m, &M::Outer});
  EXPECT_FALSE(ev.HasHandlers());
}

// The list is changed in place between raises: a raise that empties it (or is cut short
// by a failure) leaves a list later changes and raises still use as they should.
TEST(EventsManagerTest, AListClearedOrChangedDuringARaiseIsWhollyItselfAfterwards) {
  std::vector<std::string> log;
  struct L {
    std::vector<std::string>& log;
    void Clears(int32_t v) {
      log.push_back("clears " + std::to_string(v));
      // This drops the running handler itself and Second, and After becomes the only entry. The
      // raise under way still reaches Second.
      EventsManager::OnChangeGems.Clear();
      EventsManager::OnChangeGems.Subscribe({this, &L::After});
    }
    void Second(int32_t v) { log.push_back("second " + std::to_string(v)); }
    void After(int32_t v) { log.push_back("after " + std::to_string(v)); }
  } l{log};
  auto& ev = EventsManager::OnChangeGems;
  ev.Subscribe({&l, &L::Clears});
  ev.Subscribe({&l, &L::Second});
  EventsManager::CastChangeGems(1);
  EXPECT_EQ(log, (std::vector<std::string>{"clears 1", "second 1"})) << "the raise walks the list it began with";
  EXPECT_EQ(ev.Count(), 1u);
  log.clear();
  EventsManager::CastChangeGems(2);
  // The list holds After alone at this point, so adding Second and removing After leaves one
  // entry, which logs second 3.
  ev.Subscribe({&l, &L::Second});
  ev.Unsubscribe({&l, &L::After});
  EventsManager::CastChangeGems(3);
  EXPECT_EQ(log, (std::vector<std::string>{"after 2", "second 3"}));
  ev.Unsubscribe({&l, &L::Second});
  EXPECT_FALSE(ev.HasHandlers());
}

TEST(EventsManagerTest, AFailingHandlerStopsTheRaiseAndReachesTheRaiser) {
  std::vector<std::string> log;
  struct L {
    std::vector<std::string>& log;
    void Fails(const std::string&) { throw std::runtime_error("handler failed"); }
    void Records(const std::string& name) { log.push_back(name); }
  } l{log};
  EventsManager::OnChangeName.Subscribe({&l, &L::Records});
  EventsManager::OnChangeName.Subscribe({&l, &L::Fails});
  EventsManager::OnChangeName.Subscribe({&l, &L::Records});
  // The exception passes out through the Cast function and the third entry is not reached, so the
  // log holds one Nova and not two.
  EXPECT_THROW(EventsManager::CastChangeName("Nova"), std::runtime_error);
  EXPECT_EQ(log, (std::vector<std::string>{"Nova"}));
  EventsManager::OnChangeName.Clear();
}

TEST(EventsManagerTest, DeepLinkListenersAndTheTwoClearedLists) {
  struct Panel {
    int calls = 0;
    void OnDeepLink(const DeepLinkingManager::DeepLinkingAction& a) {
      calls += a.actionType == DeepLinkingManager::DeepLinkingAction::ActionType::InviteFriend;
    }
    void OnSound() { ++calls; }
  } panel;
  EXPECT_FALSE(EventsManager::DeepLinkHasInvokes());
  EventsManager::OnDeepLinkAction.Subscribe({&panel, &Panel::OnDeepLink});
  EXPECT_TRUE(EventsManager::DeepLinkHasInvokes());
  EventsManager::CastDeepLinkAction({DeepLinkingManager::DeepLinkingAction::ActionType::InviteFriend});
  EXPECT_EQ(panel.calls, 1);

  EventsManager::OnChangeSound.Subscribe({&panel, &Panel::OnSound});
  EventsManager::OnChangeLanguage.Subscribe({&panel, &Panel::OnSound});
  EventsManager::ClearAllEvents();
  EXPECT_FALSE(EventsManager::OnChangeSound.HasHandlers());
  EXPECT_FALSE(EventsManager::OnChangeLanguage.HasHandlers());
  EXPECT_TRUE(EventsManager::DeepLinkHasInvokes()) << "only sound and language are cleared";
  // ClearAllEvents leaves this list alone, so the panel has to be unsubscribed by hand before it
  // goes out of scope.
  EventsManager::OnDeepLinkAction.Unsubscribe({&panel, &Panel::OnDeepLink});
  EXPECT_FALSE(EventsManager::DeepLinkHasInvokes());
}

void FreeHandler(bool rewarded, const std::string& placement);
std::vector<std::string> freeCalls;
void FreeHandler(bool rewarded, const std::string& placement) {
  freeCalls.push_back((rewarded ? "rewarded " : "interstitial ") + placement);
}

TEST(EventsManagerTest, FreeFunctionsAndCallablesWithAnIdentityWork) {
  EventsManager::OnWatchAd.Subscribe(&FreeHandler);
  int token = 0;
  int entityCalls = 0;
  // The address of token and the number 1 form the identity; the value of token plays no part. The
  // removal below passes no callable and still matches, so callables are not compared.
  EventsManager::OnChangeCurrentInteractable.Subscribe(
      {&token, 1, [&](EntityRef e) { entityCalls += e.IsValid() ? 1 : 0; }});
  EventsManager::CastOnWatchAd(true, "shop_coins");
  EventsManager::CastChangeCurrentInteractable(EntityRef{3, 1});
  EventsManager::OnChangeCurrentInteractable.Unsubscribe({&token, 1, nullptr});
  EventsManager::OnWatchAd.Unsubscribe(&FreeHandler);
  EventsManager::CastChangeCurrentInteractable(EntityRef{3, 1});
  EXPECT_EQ(freeCalls, (std::vector<std::string>{"rewarded shop_coins"}));
  EXPECT_EQ(entityCalls, 1);
  EXPECT_FALSE(EventsManager::OnWatchAd.HasHandlers());
}

// A callable with an identity is called where its handler is kept: through the copy a
// change during a raise makes, through a list grown past its room, and after the entries
// before it went, each raise reaches each callable once.
TEST(EventsManagerTest, CallablesAreCalledOnceEachThroughCopiesGrowthAndRemovals) {
  auto& ev = EventsManager::OnChangeCurrentInteractable;
  int token = 0;
  std::vector<int> calls;
  // n is captured by value because each callable must keep its own number after the loop moves on;
  // calls is shared by reference.
  auto callable = [&](int n) { return [&calls, n](EntityRef) { calls.push_back(n); }; };
  ev.Subscribe({&token, 0, [&](EntityRef) {
                  calls.push_back(0);
                  // On the second raise the count is 21, so nothing is added. Without this check
                  // that raise would subscribe twenty more.
                  if (ev.Count() > 1) return;
                  for (int n = 1; n <= 20; ++n) ev.Subscribe({&token, n, callable(n)});
                }});
  EventsManager::CastChangeCurrentInteractable(EntityRef{3, 1});
  EXPECT_EQ(calls, std::vector<int>{0}) << "the raise walks the list it began with";
  calls.clear();
  EventsManager::CastChangeCurrentInteractable(EntityRef{3, 1});
  std::vector<int> all(21);
  for (int n = 0; n <= 20; ++n) all[size_t(n)] = n;
  EXPECT_EQ(calls, all);
  // Removing 0 to 4 takes entries from the front. The sixteen left, 5 to 20, must still be called
  // once each and in order.
  for (int n = 0; n < 5; ++n) ev.Unsubscribe({&token, n, nullptr});
  calls.clear();
  EventsManager::CastChangeCurrentInteractable(EntityRef{3, 1});
  EXPECT_EQ(calls, std::vector<int>(all.begin() + 5, all.end()));
  ev.Clear();
}

}  // namespace
}  // namespace ht
