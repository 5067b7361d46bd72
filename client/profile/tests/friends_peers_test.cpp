// Two headless clients as separate processes (hollowtide-profile-peer) against the local
// backend and a running hollowtide-chat on loopback: one sends a friend request, the
// other sees it arrive by chat and accepts it; both then list each other as friends,
// online in the chat, and the backend's store holds the friendship on both sides.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "client/online/tests/online_fixture.h"
#include "client/online/tests/peer_process.h"
#include "client/profile/tests/backend_store.h"

namespace ht {
namespace {

using test::Process;

class FriendsPeersTest : public test::OnlineTest {
 protected:
  void SetUp() override {
    // The chat takes each user from the session ticket the backend signed with the
    // services' shared key.
    const std::string keyFile = (dataDir / "services.key").string();
    BackendSettings settings;
    settings.keyFile = keyFile;
    backend = &StartBackend(settings);
    chatPort = test::FreeUdpPort();
    chat = std::make_unique<Process>(std::vector<std::string>{HT_CHAT_SERVICE_BIN, "--port", std::to_string(chatPort),
                                                              "--key-file", keyFile, "--app-id", "hollowtide-chat"},
                                     false);
    ASSERT_GE(chat->WaitFor("listening on 127.0.0.1:" + std::to_string(chatPort)), 0) << chat->Dump();
  }

  // A client started and loaded; its guid.
  std::string Client(const std::string& nick) {
    peers.push_back(std::make_unique<Process>(
        std::vector<std::string>{HT_PROFILE_PEER_BIN, "--version-url", backend->VersionUrl(), "--chat",
                                 "127.0.0.1:" + std::to_string(chatPort), "--nick", nick},
        true));
    Process& peer = *peers.back();
    const int at = peer.WaitFor("loaded ", 0, 20000);
    EXPECT_GE(at, 0) << peer.Dump();
    return at >= 0 ? peer.lines[static_cast<size_t>(at)].substr(7) : std::string();
  }

  // Polls "lists" until its line holds `text`.
  static bool ListsShow(Process& peer, const std::string& text) {
    for (int i = 0; i < 400; ++i) {
      const size_t mark = peer.lines.size();
      peer.Send("lists");
      const int at = peer.WaitFor("lists ", mark);
      if (at >= 0 && peer.lines[static_cast<size_t>(at)].find(text) != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }

  int chatPort = 0;
  std::unique_ptr<Process> chat;
  BackendServer* backend = nullptr;
  std::vector<std::unique_ptr<Process>> peers;
};

TEST_F(FriendsPeersTest, TwoClientsBefriendEachOtherAndSeeEachOtherOnline) {
  const std::string ann = Client("Ann"), bob = Client("Bob");
  ASSERT_FALSE(ann.empty());
  ASSERT_FALSE(bob.empty());
  Process& a = *peers[0];
  Process& b = *peers[1];

  a.Do("invite " + bob);
  ASSERT_GE(a.WaitFor("answered invite"), 0) << a.Dump();
  ASSERT_TRUE(ListsShow(a, "pending=" + bob)) << a.Dump();
  // The request reaches Bob by chat.
  ASSERT_TRUE(ListsShow(b, "invites=" + ann)) << b.Dump();

  b.Do("accept " + ann);
  ASSERT_GE(b.WaitFor("answered accept"), 0) << b.Dump();
  // Bob's answer and Ann's chat message each make the other a friend, online (2).
  EXPECT_TRUE(ListsShow(b, "friends=" + ann + ":Ann:2 invites= pending=")) << b.Dump();
  EXPECT_TRUE(ListsShow(a, "friends=" + bob + ":Bob:2 invites= pending=")) << a.Dump();

  // A refresh from the backend gives the same lists.
  for (Process* peer : {&a, &b}) {
    peer->Do("refresh");
    ASSERT_GE(peer->WaitFor("answered refresh"), 0) << peer->Dump();
  }
  EXPECT_TRUE(ListsShow(a, "friends=" + bob + ":Bob:2 invites= pending=")) << a.Dump();
  EXPECT_TRUE(ListsShow(b, "friends=" + ann + ":Ann:2 invites= pending=")) << b.Dump();

  test::Store store(dataDir / "backend.db");
  const auto annStored = store.Profile(ann), bobStored = store.Profile(bob);
  ASSERT_EQ(annStored["friendsManager"]["listFriends"].size(), 1u);
  EXPECT_EQ(annStored["friendsManager"]["listFriends"][0]["guid"], bob);
  ASSERT_EQ(bobStored["friendsManager"]["listFriends"].size(), 1u);
  EXPECT_EQ(bobStored["friendsManager"]["listFriends"][0]["guid"], ann);
  EXPECT_TRUE(annStored["friendsManager"]["listPendingFriend"].empty());
  EXPECT_TRUE(bobStored["friendsManager"]["listInvites"].empty());
}

}  // namespace
}  // namespace ht
