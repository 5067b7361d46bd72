// The chat message texts and what a receiver makes of each, without a network: messages
// go straight into the director's evaluation, as the chat callbacks hand them over.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "client/foundation/update_manager.h"
#include "client/online/chat_director.h"
#include "client/online/game_version_manager.h"
#include "client/online/headless_social.h"
#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"
#include "platform/engine/localisation.h"
#include "platform/engine/log.h"
#include "platform/engine/scene.h"

namespace ht {
namespace {

TEST(ChatMessageText, EveryTypeIsBuiltByteForByte) {
  using T = ChatMessageType;
  struct Row {
    T type;
    std::vector<std::string> fields;
    std::string text;
  };
  const Row rows[] = {
      {T::InviteFriend, {"Kid", "G2", "3", "4"}, "1|Kid|G2|3|4"},
      {T::AcceptInviteFriend, {"G2"}, "2|G2"},
      {T::CancelInviteFriend, {"G2"}, "3|G2"},
      {T::DeleteFriend, {"G2"}, "4|G2"},
      {T::DuoSendInvite, {"Kid", "G1"}, "5|Kid|G1"},
      {T::DuoAcceptInvite, {}, "6|"},
      {T::DuoCancelInvite, {}, "7|"},
      {T::DuoCancelGroup, {}, "8|"},
      {T::DuoSendReady, {}, "9|"},
      {T::DuoPlay, {}, "10|"},
      {T::DuoUpdateFriend, {"2", "5", "9"}, "11|2|5|9"},
      {T::MaintenanceInfo, {"3"}, "12|3"},
      {T::MaintenanceExit, {}, "13|"},
      // The separator never reaches the wire inside a field.
      {T::InviteFriend, {"K|i|d", "G2", "3", "4"}, "1|Kid|G2|3|4"},
      {T::DuoSendInvite, {"||", "G1"}, "5||G1"},
      {T::MaintenanceInfo, {"soon|now"}, "12|soonnow"},
  };
  for (const auto& row : rows) EXPECT_EQ(ChatMessage::Build(row.type, row.fields), row.text);
}

TEST(ChatMessageText, ReadsOnlyWholeMessages) {
  struct Row {
    std::string text;
    bool reads;
    int32_t type;
  };
  const Row rows[] = {
      {"6|", true, 6},         {"6", true, 6},          {"1|Kid|G2|3|4", true, 1},
      {"11|2|5|9", true, 11},  {"11|2|5|x", false, 11}, {"11|2|5", false, 11},
      {"11|2|5|9|1", false, 11}, {"11|2|5|99999999999", false, 11},
      {"1|Kid|G2|3|x", false, 1}, {"1|K|id|G2|3|4", false, 1},  // a "|" in a nickname shifts the fields
      {"5||G1", false, 5},     // an empty nickname leaves a field out
      {"12|3", true, 12},      {"12|3|1", false, 12},   {"13|", true, 13},
      {"0|x", false, 0},       {"14|", false, 14},      {"-1|", false, -1},
      {"x|G2", false, 0},      {"", false, 0},          {"|||", false, 0},
  };
  for (const auto& row : rows) {
    const ParsedChatMessage parsed = ChatMessage::Parse(row.text);
    EXPECT_EQ(parsed.message.has_value(), row.reads) << row.text;
    EXPECT_EQ(parsed.type, row.type) << row.text;
    if (!row.reads) EXPECT_FALSE(parsed.problem.empty()) << row.text;
  }
}

// One client ("G2") with a profile, menus, the hub log and the version feed.
class ChatReceiverTest : public ::testing::Test {
 protected:
  ChatReceiverTest() {
    EngineLog::SetEcho(false);
    EngineSettings settings;
    settings.userDataDir = std::filesystem::temp_directory_path() / ("ht-chat-protocol-" + std::to_string(::getpid()));
    engine = std::make_unique<Engine>(std::move(settings));
    Localisation::Current().LoadFolder(std::filesystem::path(HT_SOURCE_DIR) / "data" / "localisation");
    root = GameObject::Create("App");
    GameObject::DontDestroyOnLoad(root);
    root->AddComponent<UpdateManager>();
    version = root->AddComponent<GameVersionManager>();
    version->netState = true;
    director = root->AddComponent<ChatDirector>();
    profile.guid = "G2";
    profile.nickName = "Me";
    ProfileServices::instance = &profile;
    MenuServices::instance = &menus;
  }
  ~ChatReceiverTest() override {
    ProfileServices::instance = nullptr;
    MenuServices::instance = nullptr;
    hub.reset();
    engine.reset();
  }

  // What evaluating one message did: hub lines, toasts, whether play was stopped, and the
  // warnings logged.
  struct Outcome {
    std::vector<std::string> hub, toasts;
    bool playStopped = false;
    std::vector<std::string> warnings;
  };
  Outcome Evaluate(const std::string& sender, const std::string& text) {
    hub = std::make_unique<ChatHubLog>();
    menus.toasts.clear();
    version->netState = true;
    const size_t before = EngineLog::recent().size();
    director->EvaluateMessage(sender, text);
    Outcome out{hub->lines, menus.toasts, !version->netState, {}};
    const auto& recent = EngineLog::recent();
    for (size_t i = std::min(before, recent.size()); i < recent.size(); ++i) out.warnings.push_back(recent[i]);
    hub.reset();
    return out;
  }

  std::unique_ptr<Engine> engine;
  GameObject* root = nullptr;
  GameVersionManager* version = nullptr;
  ChatDirector* director = nullptr;
  HeadlessProfile profile;
  HeadlessMenus menus;
  std::unique_ptr<ChatHubLog> hub;
};

TEST_F(ChatReceiverTest, AcceptsEachMessageOnlyWhereItsRuleHolds) {
  // G2 invited P1 to a party (pending) and is linked with nobody; PF is a pending friend.
  FriendsManager::FriendPlayer p1;
  p1.guid = "P1";
  profile.friends.AddToList(Structs::PlayerSocialType::Friend, p1);
  ASSERT_TRUE(profile.friends.SendPartyRequest("P1", "G2"));
  FriendsManager::FriendPlayer pf;
  pf.guid = "PF";
  pf.nick = "Pending";
  profile.friends.AddToList(Structs::PlayerSocialType::PendingFriend, pf);

  struct Row {
    std::string sender, text;
    std::vector<std::string> hub;
    std::vector<std::string> toasts;
    bool logged = false;  // dropped with one warning
  };
  const Row rows[] = {
      {"A", "1|Kid|G2|3|4", {"OnInviteFriend A Kid 3 4"}, {"Kid sent you a friend request"}},
      {"A", "1|Kid|G3|3|4", {}, {}},
      {"A", "1|K|d|G2|3|4", {}, {}, true},
      {"PF", "2|G2", {"OnAcceptInviteFriend PF"}, {"Pending accepted your friend request"}},
      {"A", "2|G2", {}, {}},  // not a request G2 sent
      {"A", "3|G2", {"OnCancelInviteFriend A"}, {}},
      {"A", "4|G2", {"OnDeleteFriend A"}, {}},
      {"A", "4|G9", {}, {}},
      {"A", "5|Kid|A", {"OnDuoSendInvite A Kid A"}, {}},  // an invitation from anyone
      {"A", "5||A", {}, {}, true},
      {"P1", "6|", {"OnDuoSendAcceptInvite P1"}, {}},
      {"A", "6|", {}, {}, true},  // G2 never invited A
      {"P1", "7|", {"OnDuoSendCancelInvite P1"}, {}},
      {"A", "7|", {}, {}, true},
      {"P1", "8|", {"OnDuoSendCancelGroup P1"}, {}},
      {"A", "8|", {}, {}, true},
      {"P1", "9|", {}, {}, true},  // invited, not yet the partner
      {"P1", "10|", {}, {}, true},
      {"P1", "11|2|5|9", {"OnDuoUpdateFriend 2 5 9"}, {}},
      {"P1", "11|2|5|x", {}, {}, true},
      {"A", "11|2|5|9", {}, {}, true},
      {"A", "0|x", {}, {}, true},
      {"A", "99|", {}, {}, true},
  };
  for (const auto& row : rows) {
    const Outcome out = Evaluate(row.sender, row.text);
    EXPECT_EQ(out.hub, row.hub) << row.sender << " " << row.text;
    EXPECT_EQ(out.toasts, row.toasts) << row.sender << " " << row.text;
    EXPECT_EQ(out.warnings.size(), row.logged ? 1u : 0u) << row.sender << " " << row.text;
  }

  // Once linked with P1, ready and play come from P1 only.
  profile.publicData["P1"] = p1;
  profile.friends.AcceptPartyRequest("P1", false);
  ASSERT_TRUE(profile.friends.friendDuo.linked);
  EXPECT_EQ(Evaluate("P1", "9|").hub, std::vector<std::string>{"OnDuoSendReady"});
  EXPECT_EQ(Evaluate("P1", "10|").hub, std::vector<std::string>{"OnDuoSendPlay"});
  EXPECT_TRUE(Evaluate("A", "10|").hub.empty());
  EXPECT_EQ(Evaluate("P1", "8|").hub, std::vector<std::string>{"OnDuoSendCancelGroup P1"});
}

// The service passes maintenance only from an operator's ticket (the chat service's tests
// show the refusal): a client acts on what reaches it.
TEST_F(ChatReceiverTest, MaintenanceStopsPlayAndNoTextInTheLog) {
  Outcome out;
  out = Evaluate("OPS", "12|3");
  EXPECT_TRUE(out.playStopped);
  EXPECT_EQ(version->netMessage, "The game is under maintenance. Please try again later.");
  EXPECT_EQ(out.toasts, std::vector<std::string>{"Maintenance starts in 3 minutes"});
  menus.menuExists = false;  // no menu: play still stops, no toast
  out = Evaluate("OPS", "12|1");
  EXPECT_TRUE(out.playStopped);
  EXPECT_TRUE(out.toasts.empty());

  // The exit restarts the game from the start-up scene.
  int startups = 0;
  SceneManager::AddToBuild("0-SplashScreen", [&](Scene&) { ++startups; });
  out = Evaluate("OPS", "13|");
  EXPECT_TRUE(out.playStopped);
  engine->RunFrames(3, 0.1);
  EXPECT_EQ(startups, 1);

  // Texts are never logged, whichever way a message goes.
  Evaluate("A", "1|SecretNick|G2|1|2");
  Evaluate("A", "12|SecretNotice");
  Evaluate("A", "5|SecretNick|x|y");
  for (const auto& line : EngineLog::recent()) EXPECT_EQ(line.find("Secret"), std::string::npos) << line;
}

TEST_F(ChatReceiverTest, FriendStatesByCodeNeverCountTheOwnId) {
  using S = ChatDirector::FriendState;
  const S expected[] = {S::Disconnected, S::Disconnected, S::Online,       S::NotAvailable,
                        S::NotAvailable, S::NotAvailable, S::NotAvailable, S::Disconnected};
  for (int32_t code = 0; code <= 7; ++code) {
    director->listFriends = {{"F", code}};
    EXPECT_EQ(director->GetFriendState("F"), expected[code]) << code;
  }
  EXPECT_EQ(director->GetFriendState("NOT-RECORDED"), S::Disconnected);
  EXPECT_EQ(director->GetFriendState(""), S::Disconnected);

  director->listFriends = {{"G2", 2}, {"A", 0}, {"B", 2}, {"C", 5}, {"D", 6}, {"E", 1}, {"F", 9}, {"H", 3}};
  EXPECT_EQ(director->GetFriendsConnected(), 6);  // B C D E F H
  EXPECT_EQ(director->GetFriendsInState(S::Online), 1);
  EXPECT_EQ(director->GetFriendsInState(S::NotAvailable), 3);
  EXPECT_EQ(director->GetFriendsInState(S::Disconnected), 1);
  EXPECT_EQ(director->GetFriendsInState(static_cast<S>(7)), 0);

  // Without a client nothing is removed or raised.
  hub = std::make_unique<ChatHubLog>();
  director->RemoveFriend("A");
  EXPECT_TRUE(hub->lines.empty());
  EXPECT_EQ(director->listFriends.count("A"), 1u);
  director->RefreshFriendsStatus();
  EXPECT_EQ(hub->lines.size(), 8u);
}

}  // namespace
}  // namespace ht
