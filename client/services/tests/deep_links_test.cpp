// Invite links checked exactly (scheme, host, path, the one parameter and its form), and
// held until someone listens.
#include <gtest/gtest.h>

#include "client/foundation/events_manager.h"
#include "client/services/deep_linking_manager.h"
#include "platform/device/deep_links.h"

namespace ht::test {
namespace {

using Type = DeepLinkingAction::ActionType;

// Each row gives a link, the expected kind and the expected value. A refused link must yield None
// and an empty value, so nothing from a rejected address reaches a caller.
TEST(DeepLinks, OnlyExactInviteLinksOfTheGamesHostAreInvites) {
  // Both prefixes stop at the equals sign, so a row built on them varies only the value and
  // whatever follows it.
  const std::string room = "https://hollowtide.game/invite/privategame/?room=";
  const std::string tag = "https://hollowtide.game/invite/friend/?tag=";
  // Some rows sit on a limit: a tag of 11 characters passes and one of 10 does not, and a room id
  // of 33 characters is too long. Percent escapes are refused in a room id, not decoded, so a%2Fb
  // cannot turn into a path separator.
  const struct {
    std::string link;
    Type type;
    std::string value;
  } cases[] = {
      {room + "Night-Room_7", Type::InvitePrivateGame, "Night-Room_7"},
      {tag + "ABCDE12345F", Type::InviteFriend, "ABCDE12345F"},
      {tag + "abcde12345f", Type::InviteFriend, "ABCDE12345F"},  // a lower-case tag, in capitals
      {"https://HOLLOWTIDE.GAME/invite/friend/?tag=ABCDE12345F", Type::InviteFriend, "ABCDE12345F"},
      // Foreign hosts, however much of the address they copy.
      {"https://evil.example/invite/friend/?tag=ABCDE12345F", Type::None, ""},
      {"https://hollowtide.game.evil.example/invite/friend/?tag=ABCDE12345F", Type::None, ""},
      {"https://evil.example/?next=https://hollowtide.game/invite/friend/", Type::None, ""},
      {"https://user@hollowtide.game/invite/friend/?tag=ABCDE12345F", Type::None, ""},
      {"https://hollowtide.game:8443/invite/friend/?tag=ABCDE12345F", Type::None, ""},
      {"http://hollowtide.game/invite/friend/?tag=ABCDE12345F", Type::None, ""},
      {"hollowtide.game/invite/friend/?tag=ABCDE12345F", Type::None, ""},
      // Wrong paths.
      {"https://hollowtide.game/invite/friends/?tag=ABCDE12345F", Type::None, ""},
      {"https://hollowtide.game/Invite/Friend/?tag=ABCDE12345F", Type::None, ""},
      {"https://hollowtide.game/invite/privategame/friend/?tag=ABCDE12345F", Type::None, ""},
      {"https://hollowtide.game/x/invite/friend/?tag=ABCDE12345F", Type::None, ""},
      {"https://hollowtide.game/?invite&friend&privategame", Type::None, ""},
      // Bad room ids and tags, missing, doubled or extra parameters.
      {room, Type::None, ""},
      {room + "a%20b", Type::None, ""},
      {room + "a%2Fb", Type::None, ""},
      {room + "..", Type::None, ""},
      {room + std::string(33, 'r'), Type::None, ""},
      {room + "a&room=b", Type::None, ""},
      {room + "a&tag=ABCDE12345F", Type::None, ""},
      {"https://hollowtide.game/invite/privategame/?tag=ABCDE12345F", Type::None, ""},
      {room + "a#frag", Type::None, ""},
      {tag + "ABCDE12345", Type::None, ""},
      {tag + "ABCDE-2345F", Type::None, ""},
      {"https://hollowtide.game/invite/friend/", Type::None, ""},
      {"not a link", Type::None, ""},
  };
  for (const auto& c : cases) {
    // The other two fields stay empty in every row, so the verdict has to come from the link text
    // alone. The link is printed on failure because the rows share these two checks.
    const DeepLinkingAction action = DeepLinkingManager::Classify({c.link, "", {}});
    EXPECT_EQ(action.actionType, c.type) << c.link;
    EXPECT_EQ(action.value, c.value) << c.link;
  }
}

// Stands in for the menu. It keeps copies of the actions, so they can be examined after the event
// has returned.
struct Listener {
  std::vector<DeepLinkingAction> heard;
  void OnLink(const DeepLinkingAction& a) { heard.push_back(a); }
};

// Follows a link through both routes: held by the manager while the event has no subscriber, then
// passed straight on once it has one.
TEST(DeepLinks, ALinkWhileNobodyListensIsHeldTheNewestOneAndRaisedOnceAsked) {
  // Service and manager are shared objects, so the service is reset before the manager starts to
  // listen.
  DeepLinkService::Shared().Reset();
  DeepLinkingManager& manager = DeepLinkingManager::instance();
  manager.Listen();
  DeepLinkService::Shared().Activate("https://hollowtide.game/invite/privategame/?room=first");
  // There is room for one held action. This link takes the place of the first, so the menu later
  // hears second and not a queue of two.
  DeepLinkService::Shared().Activate("https://hollowtide.game/invite/privategame/?room=second");
  ASSERT_TRUE(manager.hasDeepLinkingAction());
  Listener menu;
  EventsManager::OnDeepLinkAction.Subscribe({&menu, &Listener::OnLink});
  // Returns whether there was an action to raise. Raising it also clears it, which is why the same
  // call right after returns false.
  EXPECT_TRUE(manager.ExecuteAction());
  EXPECT_FALSE(manager.ExecuteAction()) << "forgotten once raised";
  ASSERT_EQ(menu.heard.size(), 1u);
  EXPECT_EQ(menu.heard[0].value, "second");
  // The raw query has no leading question mark; the map beside it holds the same parameter split
  // into name and value.
  EXPECT_EQ(menu.heard[0].linkActivation.RawQueryString, "room=second");
  EXPECT_EQ(menu.heard[0].linkActivation.QueryString.at("room"), "second");
  // With the menu listening a link is raised at once and nothing is held.
  DeepLinkService::Shared().Activate("https://hollowtide.game/invite/friend/?tag=abcde12345f");
  EXPECT_FALSE(manager.hasDeepLinkingAction());
  // The second action arrived without a call to ExecuteAction.
  ASSERT_EQ(menu.heard.size(), 2u);
  EXPECT_EQ(menu.heard[1].actionType, Type::InviteFriend);
  // The event is static and was given the address of a local object, so the same object and method
  // pair must be taken out before menu goes out of scope.
  EventsManager::OnDeepLinkAction.Unsubscribe({&menu, &Listener::OnLink});
  manager.Stop();
}

}  // namespace
}  // namespace ht::test
