/*
 * Drives the friends manager directly, with no engine or server behind it. The list and invitation
 * cases change a local manager and read its public fields back, so within a test each step depends
 * on the state left by the one before. Forming a party is asynchronous: the request goes out
 * through the static partyLink hooks, and the party is linked only when the stored reply callback
 * is run. Since those hooks outlive a single manager, the test that sets them also resets them.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/foundation/json_helpers.h"
#include "client/online/friends_manager.h"

namespace ht {
namespace {

using Type = Structs::PlayerSocialType;

FriendsManager::FriendPlayer Record(const std::string& guid, int32_t games, int32_t trophies = 0) {
  FriendsManager::FriendPlayer f;
  f.guid = guid;
  f.games = games;
  f.trophies = trophies;
  return f;
}

std::vector<std::string> Guids(const std::vector<FriendsManager::FriendPlayer>& list) {
  std::vector<std::string> out;
  for (const auto& f : list) out.push_back(f.guid);
  return out;
}

TEST(FriendsManager, ListsStaySortedByGamesAndStable) {
  FriendsManager fm;
  fm.AddToList(Type::Friend, Record("A", 5));
  fm.AddToList(Type::Friend, Record("B", 2));
  fm.AddToList(Type::Friend, Record("C", 5));
  // Ascending by games, ties in order of arrival: B (2) moves ahead of A (5), while C (5) stays
  // behind A although both have five games.
  EXPECT_EQ(Guids(fm.listFriends), (std::vector<std::string>{"B", "A", "C"}));
  fm.AddToList(Type::Friend, Record("D", 5));
  fm.AddToList(Type::Friend, Record("E", 0));
  EXPECT_EQ(Guids(fm.listFriends), (std::vector<std::string>{"E", "B", "A", "C", "D"}));
  fm.RemoveFromList(Type::Friend, "A");
  fm.RemoveFromList(Type::Friend, "nobody");
  EXPECT_EQ(Guids(fm.listFriends), (std::vector<std::string>{"E", "B", "C", "D"}));
  // Index 2 is C at this point. The argument is an element of the very list being changed.
  fm.RemoveFromList(Type::Friend, fm.listFriends[2]);
  EXPECT_EQ(Guids(fm.listFriends), (std::vector<std::string>{"E", "B", "D"}));

  // The other lists are their own; the party picker selects none.
  fm.AddToList(Type::Suggested, Record("S", 1));
  // X must turn up in none of the four lists checked here.
  fm.AddToList(Type::FriendParty, Record("X", 1));
  EXPECT_EQ(Guids(fm.listSuggested), std::vector<std::string>{"S"});
  EXPECT_TRUE(fm.listInvites.empty() && fm.listPendingFriend.empty());
  EXPECT_EQ(fm.GetFromList(Type::Friend, "S"), nullptr);
  // For this type a lookup yields a blank record instead of null, whatever guid is asked for, so
  // ExistFriend answers true and proves nothing about the player.
  ASSERT_NE(fm.GetFromList(Type::FriendParty, "anything"), nullptr);
  EXPECT_TRUE(fm.GetFromList(Type::FriendParty, "anything")->guid.empty());
  EXPECT_TRUE(fm.ExistFriend(Type::FriendParty, "anything"));
}

TEST(FriendsManager, PartyInvitationsFollowThePartyState) {
  FriendsManager fm;
  fm.TeamId = "ME";
  fm.AddToList(Type::Friend, Record("F1", 3, 77));
  fm.AddToList(Type::Suggested, Record("S1", 1));

  EXPECT_FALSE(fm.SendPartyRequest("S1", "ME")) << "only friends are invited";
  EXPECT_TRUE(fm.pendingParty().guid.empty());
  ASSERT_TRUE(fm.SendPartyRequest("F1", "ME"));
  EXPECT_TRUE(fm.PlayerInvitedToParty("F1"));
  // The request carried only a guid, so the 77 trophies can only come from the friend list's
  // record.
  EXPECT_EQ(fm.pendingParty().trophies, 77);
  EXPECT_FALSE(fm.CanInviteToParty()) << "an invitation to a friend is pending";

  // The invited player left the friend list: a new invitation is allowed.
  fm.RemoveFromList(Type::Friend, "F1");
  EXPECT_TRUE(fm.CanInviteToParty());
  fm.CancelInvitedToParty();
  EXPECT_TRUE(fm.pendingParty().guid.empty());

  // Linked: no invitation at all.
  fm.friendDuo.linked = true;
  // F2 is a friend and nothing is pending, which leaves the link as the sole reason for the two
  // refusals below.
  fm.AddToList(Type::Friend, Record("F2", 1));
  EXPECT_FALSE(fm.CanInviteToParty());
  EXPECT_FALSE(fm.SendPartyRequest("F2", "ME"));

  fm.friendDuo.guid = "F2";
  fm.friendDuo.master = true;
  fm.friendDuo.ready = true;
  fm.TeamId = "F2";
  // Takes the player's own guid to put TeamId back from the partner's "F2" to "ME".
  fm.ClearFriendDuo("ME");
  EXPECT_EQ(fm.TeamId, "ME");
  EXPECT_FALSE(fm.friendDuo.linked || fm.friendDuo.master);
  EXPECT_TRUE(fm.friendDuo.guid.empty());
  EXPECT_TRUE(fm.friendDuo.ready) << "left as it was";
}

TEST(FriendsManager, CopiesKeepEveryDataFieldAndNoPartyFlag) {
  FriendsManager::FriendPlayer pending = Record("P", 4, 123);
  pending.nick = "Pat";
  pending.weaponSkin = {7, 8};
  // All three flags are raised so that a copy carrying over even one of them fails.
  pending.linked = pending.ready = pending.master = true;
  const auto copy = pending.CopyData();
  EXPECT_EQ(copy.trophies, 123);
  EXPECT_EQ(copy.nick, "Pat");
  EXPECT_EQ(copy.weaponSkin, (std::vector<int32_t>{7, 8}));
  EXPECT_FALSE(copy.linked || copy.ready || copy.master);
}

TEST(FriendsManager, APartyFormsOnlyWhenThePartnersDataArrivesForTheSamePartner) {
  FriendsManager fm;
  // Replies are kept rather than answered at once, so the test picks their order: index 0 belongs
  // to P1, index 1 to P2.
  std::vector<std::function<void(const FriendsManager::FriendPlayer&)>> replies;
  int linkedCalls = 0, cleared = 0;
  // The hooks capture this test's locals by reference and must not be called after it returns.
  FriendsManager::partyLink.current = [&] { return &fm; };
  FriendsManager::partyLink.clearMainMenu = [&] { ++cleared; };
  FriendsManager::partyLink.fetch = [&](const std::string&, auto onFetched) { replies.push_back(onFetched); };
  FriendsManager::partyLink.linked = [&](const FriendsManager::FriendPlayer&) { ++linkedCalls; };

  fm.AcceptPartyRequest("P1", true);
  EXPECT_EQ(cleared, 1);
  EXPECT_FALSE(fm.friendDuo.linked) << "no answer yet";
  EXPECT_EQ(fm.friendDuo.guid, "P1");
  // Meanwhile another party began: the late answer for P1 changes nothing.
  fm.AcceptPartyRequest("P2", false);
  auto fetched = Record("P1", 9);
  // Flags set in the reply would show up in friendDuo if the stale record were copied. It is
  // dropped because its guid is P1 while friendDuo already waits for P2.
  fetched.linked = fetched.ready = true;
  replies[0](fetched);
  EXPECT_FALSE(fm.friendDuo.linked);
  EXPECT_EQ(linkedCalls, 0);
  replies[1](Record("P2", 3));
  EXPECT_TRUE(fm.friendDuo.linked);
  EXPECT_FALSE(fm.friendDuo.master);
  EXPECT_FALSE(fm.friendDuo.ready);
  EXPECT_EQ(fm.friendDuo.games, 3);
  EXPECT_EQ(linkedCalls, 1);
  // Reached even when a check above fails, because EXPECT, unlike ASSERT, does not leave the test.
  FriendsManager::partyLink = {};
}

TEST(FriendsManager, ReadsTheProfileJsonByFieldName) {
  const auto fm = JsonRead<FriendsManager>(R"({"TeamId":"ME","friendDuo":{"guid":"P","linked":true},
      "listFriends":[{"nick":"Ann","guid":"A","games":4,"weaponSkin":[1,2],"trophies":9}],
      "listPendingFriend":[{"guid":"Q"}]})");
  EXPECT_EQ(fm.TeamId, "ME");
  EXPECT_TRUE(fm.friendDuo.linked);
  // Must stop the test on failure, since the lines below index the first element.
  ASSERT_EQ(fm.listFriends.size(), 1u);
  EXPECT_EQ(fm.listFriends[0].nick, "Ann");
  EXPECT_EQ(fm.listFriends[0].weaponSkin, (std::vector<int32_t>{1, 2}));
  EXPECT_EQ(fm.listFriends[0].trophies, 9);
  EXPECT_TRUE(fm.ExistFriend(Type::PendingFriend, "Q"));
  EXPECT_TRUE(fm.pendingParty().guid.empty()) << "a new record has no pending invitation";
}

}  // namespace
}  // namespace ht
