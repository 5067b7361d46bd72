#include "client/online/webrequest_manager.h"

#include <gtest/gtest.h>

#include "client/foundation/json_helpers.h"
#include "platform/crypto/crypt_manager.h"
#include "client/online/player_requests.h"
#include "client/online/tests/online_fixture.h"

namespace ht {
namespace {

using test::OnlineTest;
using Response = WebrequestManager::Response;

struct Received {
  int calls = 0;
  Response last;
};

WebrequestManager::ResponseDelegate Record(Received& r) {
  return [&r](bool ok, const Response& response) {
    EXPECT_TRUE(ok);
    ++r.calls;
    r.last = response;
  };
}

std::string LoadData(const std::string& guid = "") {
  PlayerRequests::RequestLoadPlayer request{"device-1", "en-GB", guid, "", "nick"};
  return CryptManager::EncryptString(JsonText(request));
}

TEST_F(OnlineTest, RequestReachesTheBackendAndTheReplyTheCaller) {
  auto& backend = StartBackend();
  Received got;
  transport->StartSequence(
      transport->SendRequest(backend.VersionUrl(), "version", "", true, true, Record(got)));
  ASSERT_TRUE(RunUntil([&] { return got.calls == 1; }));
  EXPECT_EQ(got.last.code, WebrequestManager::CodeErrors::NoError);
  EXPECT_NE(got.last.data.find("\"urlWS\":\"" + backend.BackendUrl() + "\""), std::string::npos);
  EXPECT_EQ(transport->numTrys, 0);
  EXPECT_FALSE(transport->runningWebRequest);
}

TEST_F(OnlineTest, FailuresAreSentAgainOneSecondLaterThenTheErrorBox) {
  auto& backend = StartBackend();
  backend.InjectFault(BackendFault::Http500, 100);
  Received got;
  transport->StartSequence(transport->SendRequest(backend.BackendUrl(), "player_load", LoadData(), true, true,
                                                  Record(got)));
  // The repeat goes out one second of game time after the failure was seen.
  ASSERT_TRUE(RunUntil([&] { return transport->numTrys == 1; }, 0.05));
  const double failedAt = engine->time().time;
  ASSERT_TRUE(RunUntil([&] { return engine->time().time >= failedAt + 0.9; }, 0.05));
  EXPECT_EQ(backend.requestCount(), 1);
  // Measured when the transport takes its slot again, not when the server counts the request: the
  // reply's real-time latency under load must not move the game-time figure.
  ASSERT_TRUE(RunUntil([&] { return transport->runningWebRequest; }, 0.05));
  EXPECT_NEAR(engine->time().time - failedAt, 1.0, 0.11);
  ASSERT_TRUE(RunUntil([&] { return backend.requestCount() == 2; }, 0.05));
  ASSERT_TRUE(RunUntil([&] { return !OnlineAlerts::shown.empty(); }, 0.05));
  EXPECT_EQ(backend.requestCount(), 6);  // the first attempt and 5 repeats
  EXPECT_EQ(got.calls, 0);
  EXPECT_EQ(transport->numTrys, 0);
  ASSERT_EQ(OnlineAlerts::shown.size(), 1u);
  const auto& box = OnlineAlerts::shown[0];
  EXPECT_EQ(box.title, "NoInternetConnectionTitle");
  EXPECT_EQ(box.text, "NoInternetConnection");
  ASSERT_EQ(box.buttons.size(), 2u);
  EXPECT_EQ(box.buttons[0].key, "ButtonAccept");
  EXPECT_EQ(box.buttons[1].key, "ButtonSettingsHelp");
  RunFrames(20);
  EXPECT_EQ(backend.requestCount(), 6);
  EXPECT_EQ(OnlineAlerts::shown.size(), 1u);
}

TEST_F(OnlineTest, ARequestWithoutBoxIsDroppedSilentlyAndGetTimeIsNeverRepeated) {
  auto& backend = StartBackend();
  backend.InjectFault(BackendFault::Drop, 100);
  Received got;
  transport->StartSequence(transport->SendRequest(backend.BackendUrl(), "player_finishgamedata", "", true, false,
                                                  Record(got)));
  RunFrames(200);
  EXPECT_EQ(backend.requestCount(), 6);
  EXPECT_TRUE(OnlineAlerts::shown.empty());
  transport->StartSequence(transport->SendRequest(backend.VersionUrl(), "getTime", "", false, false, Record(got)));
  RunFrames(50);
  EXPECT_EQ(backend.requestCount(), 7);
  EXPECT_EQ(transport->numTrys, 1);  // a failure without repeats still counts
  EXPECT_EQ(got.calls, 0);
}

TEST_F(OnlineTest, RequestsGoOutOneAtATime) {
  auto& backend = StartBackend();
  backend.InjectFault(BackendFault::Delay, 1, 300);
  Received first, second;
  transport->StartSequence(transport->SendRequest(backend.VersionUrl(), "version", "", true, true, Record(first)));
  transport->StartSequence(transport->SendRequest(backend.VersionUrl(), "getTime", "", false, false, Record(second)));
  // The first reaches the service (on a loaded machine that may take more than a few
  // frames) and is held there; meanwhile the second waits for the slot.
  ASSERT_TRUE(RunUntil([&] { return backend.requestCount() >= 1; }, 0.01));
  RunFrames(3, 0.01);
  EXPECT_EQ(backend.requestCount(), 1);
  ASSERT_TRUE(RunUntil([&] { return second.calls == 1; }, 0.01));
  EXPECT_EQ(first.calls, 1);
  EXPECT_EQ(backend.requestCount(), 2);
}

TEST_F(OnlineTest, AReplyAfterThirtySecondsOfGameTimeIsATimeout) {
  auto& backend = StartBackend();
  // The reply comes after 150 ms of real time; frames of 10 s of game time pass 30 s
  // before the transport looks at it.
  backend.InjectFault(BackendFault::Delay, 1, 150);
  Received got;
  transport->StartSequence(transport->SendRequest(backend.VersionUrl(), "version", "", true, true, Record(got)));
  for (int i = 0; i < 4; ++i) {
    engine->RunFrame(10.0);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  EXPECT_EQ(got.calls, 0);
  ASSERT_TRUE(RunUntil([&] { return got.calls == 1; }, 0.1));
  EXPECT_EQ(backend.requestCount(), 2);  // the late reply was not used; the repeat was
}

// A reply slower in real time than the request's limit is in game time at the frames'
// pace (a loaded backend's) is still a reply: the frames wait for an open transfer.
TEST_F(OnlineTest, AReplyLaterThanThreeHundredShortFramesOfRealTimeIsStillAReply) {
  auto& backend = StartBackend();
  backend.InjectFault(BackendFault::Delay, 1, 1000);
  Received got;
  transport->StartSequence(transport->SendRequest(backend.VersionUrl(), "version", "", true, true, Record(got)));
  ASSERT_TRUE(RunUntil([&] { return got.calls == 1; }));
  EXPECT_EQ(backend.requestCount(), 1);  // neither timed out nor sent again
  EXPECT_LT(engine->time().time, 30.0);
}

TEST_F(OnlineTest, ARepliedRequestResetsTheSharedFailureCounter) {
  auto& backend = StartBackend();
  backend.InjectFault(BackendFault::Http500, 1);
  Received failing, other;
  transport->StartSequence(transport->SendRequest(backend.VersionUrl(), "version", "", true, true, Record(failing)));
  ASSERT_TRUE(RunUntil([&] { return transport->numTrys == 1; }, 0.05));
  // During the one-second pause another request gets the slot and a reply.
  transport->StartSequence(transport->SendRequest(backend.VersionUrl(), "getTime", "", false, false, Record(other)));
  ASSERT_TRUE(RunUntil([&] { return other.calls == 1; }, 0.05));
  EXPECT_EQ(transport->numTrys, 0);
  ASSERT_TRUE(RunUntil([&] { return failing.calls == 1; }, 0.05));
}

TEST_F(OnlineTest, UnreadableRepliesEndTheRequestWithALogLine) {
  auto& backend = StartBackend();
  backend.InjectFault(BackendFault::Garbage, 1);
  Received got;
  transport->StartSequence(transport->SendRequest(backend.VersionUrl(), "version", "", true, true, Record(got)));
  RunFrames(100);
  EXPECT_EQ(got.calls, 0);
  EXPECT_EQ(backend.requestCount(), 1);  // no repeat
  EXPECT_EQ(transport->numTrys, 1);
  EXPECT_FALSE(transport->runningWebRequest);
  bool logged = false;
  for (const auto& line : EngineLog::recent())
    if (line.find("reply to 'version' could not be read") != std::string::npos) logged = true;
  EXPECT_TRUE(logged);
  // A reply enciphered with another pass phrase does not decipher either.
  EXPECT_THROW(WebrequestManager::DecodeReply(CryptManager::EncryptWith("0therPass12", R"({"code":0})")),
               std::exception);
  EXPECT_EQ(WebrequestManager::DecodeReply(CryptManager::EncryptString(R"({"data":"x"})")).code,
            WebrequestManager::CodeErrors::NoError);
}

struct Caller final : Component {};

TEST_F(OnlineTest, AStoppedRequestFreesTheSlot) {
  auto& backend = StartBackend();
  backend.InjectFault(BackendFault::Delay, 1, 300);
  GameObject* caller = GameObject::Create("Caller");
  auto* owner = caller->AddComponent<Caller>();
  Received first, second;
  owner->StartSequence(transport->SendRequest(backend.VersionUrl(), "version", "", true, true, Record(first)));
  RunFrames(2, 0.01);
  ASSERT_TRUE(transport->runningWebRequest);
  Object::Destroy(caller);
  transport->StartSequence(transport->SendRequest(backend.VersionUrl(), "getTime", "", false, false, Record(second)));
  ASSERT_TRUE(RunUntil([&] { return second.calls == 1; }, 0.01));
  EXPECT_EQ(first.calls, 0);
}

TEST_F(OnlineTest, PlayerLoadProfileSurvivesABackendRestart) {
  std::string guid;
  int port = 0;
  {
    auto& backend = StartBackend();
    port = backend.port();
    Received got;
    transport->StartSequence(transport->SendRequest(backend.BackendUrl(), "player_load", LoadData(), true, true,
                                                    Record(got)));
    ASSERT_TRUE(RunUntil([&] { return got.calls == 1; }));
    guid = ParseJson(got.last.data).at("guid").get<std::string>();
    // The transport sends the account's device secret with every request; without it
    // the guid reaches nothing.
    WebrequestManager::deviceSecret = ParseJson(got.last.data).at("deviceSecret").get<std::string>();
    // 11 upper-case letters and digits: the id fits the simulation's team id and the
    // services' user ids whole.
    EXPECT_EQ(guid.size(), 11u);
    EXPECT_EQ(guid.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"), std::string::npos) << guid;
    backends.clear();  // stop it
  }
  BackendSettings settings;
  settings.port = port;
  auto& restarted = StartBackend(settings);
  Received again, fresh;
  transport->StartSequence(transport->SendRequest(restarted.BackendUrl(), "player_load", LoadData(guid), true, true,
                                                  Record(again)));
  ASSERT_TRUE(RunUntil([&] { return again.calls == 1; }));
  EXPECT_EQ(ParseJson(again.last.data).at("guid"), guid);
  EXPECT_EQ(ParseJson(again.last.data).at("nickName"), "nick");
  transport->StartSequence(transport->SendRequest(restarted.BackendUrl(), "player_load", LoadData(), true, true,
                                                  Record(fresh)));
  ASSERT_TRUE(RunUntil([&] { return fresh.calls == 1; }));
  EXPECT_NE(ParseJson(fresh.last.data).at("guid"), guid);
  WebrequestManager::deviceSecret.clear();
}

}  // namespace
}  // namespace ht
