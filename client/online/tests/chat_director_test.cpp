// The chat director's connection against the chat service in this process (the service is
// polled from the frame loop, so everything stays on the test's thread).
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "platform/crypto/session_ticket.h"
#include "client/foundation/update_manager.h"
#include "client/online/chat_director.h"
#include "client/online/headless_social.h"
#include "client/online/online_alerts.h"
#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"
#include "platform/engine/log.h"
#include "servers/chat/chat_service.h"

namespace ht {
namespace {

class ChatDirectorTest : public ::testing::Test {
 protected:
  ChatDirectorTest() {
    EngineLog::SetEcho(false);
    EXPECT_TRUE(service.Start());
    ChatDirector::serviceAddress = "127.0.0.1:" + std::to_string(service.port());
    EngineSettings settings;
    settings.userDataDir = std::filesystem::temp_directory_path() / ("ht-chat-director-" + std::to_string(::getpid()));
    engine = std::make_unique<Engine>(std::move(settings));
    engine->AddPhaseHook(FramePhase::Input, [this] { service.Poll(0); });
    profile.guid = "ME";
    profile.sessionTicket = IssueSessionTicket(ServiceSettings().sessionKey, "ME", "", UnixNow() + 600);
    OnlineAlerts::shown.clear();
    ProfileServices::instance = &profile;
    GameObject* root = GameObject::Create("GlobalDirectors");
    GameObject::DontDestroyOnLoad(root);
    root->AddComponent<UpdateManager>();
    director = root->AddComponent<ChatDirector>();
  }
  ~ChatDirectorTest() override {
    engine.reset();
    ProfileServices::instance = nullptr;
    ChatDirector::serviceAddress.clear();
  }
  template <class Done>
  bool RunUntil(Done done, int maxFrames = 2000) {
    for (int i = 0; i < maxFrames; ++i) {
      if (done()) return true;
      engine->RunFrame(0.01);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return done();
  }

  static ChatServiceSettings ServiceSettings() {
    ChatServiceSettings settings;
    settings.sessionKey = "the services' key in these tests";
    settings.appId = "";  // no version feed here: the director names no application id
    return settings;
  }
  ChatService service{ServiceSettings()};
  std::unique_ptr<Engine> engine;
  HeadlessProfile profile;
  ChatDirector* director = nullptr;
};

TEST_F(ChatDirectorTest, ConnectsOnceSubscribesAndFollowsItsOwnId) {
  FriendsManager::FriendPlayer friendRecord;
  friendRecord.guid = "PAL";
  profile.friends.AddToList(Structs::PlayerSocialType::Friend, friendRecord);
  ChatHubLog hub;

  director->Connect();
  const std::string firstId = director->guidMessage;
  const ChatClient* firstClient = director->chatClient();
  // Still connecting: a second Connect starts over with a new client and id.
  director->Connect();
  EXPECT_NE(director->guidMessage, firstId);
  EXPECT_NE(director->chatClient(), firstClient);

  ASSERT_TRUE(RunUntil([&] { return director->isConnected && director->listFriends["ME"] == 2; }));
  const std::string id = director->guidMessage;
  director->Connect();  // connected: nothing happens
  EXPECT_EQ(director->guidMessage, id);
  ASSERT_TRUE(RunUntil([&] { return director->GetOnlineUsers("GlobalGame") == 1; }));
  EXPECT_TRUE(director->GetStateOnlineUser("GlobalGame", "ME"));
  EXPECT_EQ(director->GetOnlineUsers("Elsewhere"), 0);
  EXPECT_EQ(director->listFriends.count("PAL"), 1u);
  EXPECT_EQ(director->GetFriendsConnected(), 0) << "the own id is never counted";
  EXPECT_EQ(hub.lines.front(), "OnChatConnect");
  EXPECT_GE(std::count(hub.lines.begin(), hub.lines.end(), "OnSubscribeUserChannel GlobalGame ME"), 1);
  EXPECT_TRUE(OnlineAlerts::shown.empty()) << "its own status is no second device";

  director->RemoveFriend("PAL");
  EXPECT_EQ(hub.lines.back(), "OnChangeFriendStatus PAL 0");
  const size_t count = hub.lines.size();
  director->RemoveFriend("PAL");
  EXPECT_EQ(hub.lines.size(), count) << "an id no longer recorded raises nothing";

  // An asked-for disconnect: no reconnect follows.
  director->Disconnect();
  ASSERT_TRUE(RunUntil([&] { return director->chatClient() == nullptr; }));
  EXPECT_FALSE(director->isConnected);
  EXPECT_EQ(hub.lines.back(), "OnChatDisconnect");
  EXPECT_EQ(director->reconnectsScheduled(), 0);
  EXPECT_FALSE(director->forceDisconect);
  engine->RunFor(5.0, 0.1);
  EXPECT_EQ(director->chatClient(), nullptr);
}

TEST_F(ChatDirectorTest, ADropWaitsBeforeReconnectingAndAskingToDisconnectCancelsTheWait) {
  director->Connect();
  ASSERT_TRUE(RunUntil([&] { return director->isConnected; }));
  service.Stop();
  ASSERT_TRUE(RunUntil([&] { return !director->isConnected; }));
  EXPECT_EQ(director->reconnectsScheduled(), 1);
  EXPECT_DOUBLE_EQ(director->lastReconnectWait(), ChatDirector::reconnectDelayFirst);
  engine->RunFrames(5, 0.01);
  EXPECT_EQ(director->chatClient(), nullptr) << "no new attempt before the wait is over";
  director->Disconnect();
  engine->RunFor(3.0, 0.1);
  EXPECT_EQ(director->chatClient(), nullptr);
  EXPECT_EQ(director->reconnectsScheduled(), 1);
}

}  // namespace
}  // namespace ht
