// The ad flow on the scripted ad service: what pays, for whom, with which token, under
// which privacy flags, and what a time-out, a close or a failed load does.
#include <gtest/gtest.h>

#include "client/foundation/events_manager.h"
#include "client/foundation/update_manager.h"
#include "client/services/ads_controller.h"
#include "client/services/demo_ads_listener.h"
#include "platform/crypto/signed_token.h"
#include "platform/device/ad_network.h"
#include "platform/engine/clock.h"
#include "platform/engine/game_object.h"
#include "platform/engine/preferences.h"
#include "platform/engine/tests/test_engine.h"

namespace ht::test {
namespace {

using Outcome = AdNetwork::Outcome;
constexpr const char* kKey = "0123456789abcdef0123456789abcdef";

// Puts the ad components on one root object and records what they do: overlay mirrors the wait
// overlay's last state and heard keeps the announced rewards in order. The ad service is not
// started here; a test does that through Started.
class AdsTest : public EngineTest {
 protected:
  AdsTest() {
    AdNetwork::Shared().Reset();
    AdNetwork::Shared().rewardKey = kKey;
    AdsController::userId = "PLAYER00001";
    AdsBridge::waitOverlay = [this](bool up) { overlay = up; };
    root = GameObject::Create("App");
    root->AddComponent<UpdateManager>();
    ads = root->AddComponent<AdsController>();
    bridge = root->AddComponent<AdsBridge>();
    demo = root->AddComponent<DemoAdsListener>();
    listener = AdsBridge::OnGetReward.Add([this](const AdReward& r) { heard.push_back(r); });
  }
  ~AdsTest() override {
    // The event and the overlay hook are static and their lambdas hold this fixture's address, so
    // both are detached before it goes.
    AdsBridge::OnGetReward.Remove(listener);
    AdsBridge::waitOverlay = nullptr;
    AdNetwork::Shared().Reset();
  }
  void Started() {
    // The age is stored before Initialize because the privacy flags are worked out from it there.
    PlayerPrefs::SetInt("SET_AGE", 30);
    ads->Initialize();
    RunFor(1);
  }
  void RunFor(double seconds) {
    // Ten additions of 0.1 come to just under 1 in binary, so RunFor(1) runs 11 frames; the tests
    // leave slack around their times and do not count frames.
    for (double t = 0; t < seconds; t += 0.1) engine->RunFrame(0.1);
  }
  static size_t Rewarded() {
    size_t n = 0;
    for (const auto& ad : AdNetwork::Shared().ShownAds()) n += ad.kind == AdNetwork::Kind::Rewarded;
    return n;
  }
  void Ask(int32_t panel, bool rewarded, const std::string& placement) {
    // The panel is set before the event is cast, as the request made during the cast carries it to
    // the reward that For later checks.
    AdsBridge::currentPanel = panel;
    EventsManager::CastOnWatchAd(rewarded, placement);
  }
  GameObject* root;
  AdsController* ads;
  AdsBridge* bridge;
  DemoAdsListener* demo;
  ListenerId listener = 0;
  std::vector<AdReward> heard;
  bool overlay = false;
};

TEST_F(AdsTest, AScriptedRunPaysOncePerEarnedAdOnlyThePanelThatAskedAndNeverForAClosedOne) {
  Started();
  auto& network = AdNetwork::Shared();
  // One outcome is used per request: panel 1 gets Earned and NoFill, panel 2 gets ClosedEarly,
  // LoadFailure and Earned. So each panel claims once, and three ads are shown for the five
  // requests.
  network.script = {{Outcome::Earned}, {Outcome::ClosedEarly}, {Outcome::NoFill}, {Outcome::LoadFailure},
                    {Outcome::Earned}};
  // Two panels show the same placement; each claims only what it asked for.
  int claimedA = 0, claimedB = 0;
  const ListenerId a = AdsBridge::OnGetReward.Add([&](const AdReward& r) { claimedA += r.For("GIFTS", 1); });
  const ListenerId b = AdsBridge::OnGetReward.Add([&](const AdReward& r) { claimedB += r.For("GIFTS", 2); });
  for (int32_t panel : {1, 2, 1, 2, 2}) {
    Ask(panel, true, "GIFTS");
    EXPECT_TRUE(overlay);
    RunFor(6);
    EXPECT_FALSE(overlay) << "each outcome takes the overlay down";
  }
  // These two listeners hold references to the counters above, so they must not outlive the test
  // body.
  AdsBridge::OnGetReward.Remove(a);
  AdsBridge::OnGetReward.Remove(b);
  EXPECT_EQ(claimedA, 1);
  EXPECT_EQ(claimedB, 1);
  ASSERT_EQ(heard.size(), 2u) << "two earned ads, two announcements";
  EXPECT_EQ(demo->amount, 2);
  EXPECT_EQ(network.tokens().size(), 2u);
  // Each announcement carries its own ad's token, signed for this player and placement.
  EXPECT_NE(heard[0].token, heard[1].token);
  for (const auto& r : heard) {
    const TokenCheck check = VerifyToken(kKey, "ad-reward", r.token, std::time(nullptr));
    ASSERT_TRUE(check.ok) << check.error;
    EXPECT_TRUE(check.payload.ends_with("|GIFTS|PLAYER00001")) << check.payload;
  }
  EXPECT_EQ(Rewarded(), 3u) << "no fill and a failed load show nothing";
}

TEST_F(AdsTest, ASecondStartUpNeitherStartsTheServiceAgainNorDoublesARewardAndTheFlagsFollowTheAge) {
  Started();
  // Were the service's callbacks attached twice, the one ad below would be heard twice.
  ads->Initialize();  // a restart's start-up
  RunFor(1);
  EXPECT_EQ(AdNetwork::Shared().startCount, 1);
  Ask(7, true, "DUPLICATE_EXP");
  RunFor(6);
  EXPECT_EQ(heard.size(), 1u);
  EXPECT_EQ(demo->amount, 1);

  // Two borders are tested from both sides: below 13 the child flag is set, and from 16 consent is
  // given and doNotSell is off. With no age stored the child's flags apply, and the -1 also
  // satisfies the age < 16 comparison below.
  const struct {
    int32_t age;  // -1: none stored
    bool consent, child, doNotSell;
  } cases[] = {{8, false, true, true}, {12, false, true, true}, {13, false, false, true},
               {15, false, false, true}, {16, true, false, false}, {40, true, false, false}, {-1, false, true, true}};
  for (const auto& c : cases) {
    if (c.age >= 0) PlayerPrefs::SetInt("SET_AGE", c.age);
    else PlayerPrefs::DeleteKey("SET_AGE");
    ads->Initialize();
    const AdNetwork::Privacy& flags = AdNetwork::Shared().privacyLog().back();
    EXPECT_EQ(flags.gdprConsent, c.consent) << c.age;
    EXPECT_EQ(flags.childDirected, c.child) << c.age;
    EXPECT_EQ(flags.doNotSell, c.doNotSell) << c.age;
    EXPECT_EQ(flags.nonPersonalised(), c.age < 16) << c.age;
  }
  // An ad shown to a child is shown under the child's flags.
  PlayerPrefs::SetInt("SET_AGE", 9);
  ads->Initialize();
  Ask(7, false, "GAMEOVER");
  RunFor(6);
  ASSERT_FALSE(AdNetwork::Shared().ShownAds().empty());
  EXPECT_TRUE(AdNetwork::Shared().ShownAds().back().privacy.childDirected);
  EXPECT_TRUE(AdNetwork::Shared().ShownAds().back().privacy.nonPersonalised());
  EXPECT_EQ(heard.size(), 1u) << "an interstitial pays nothing";
}

TEST_F(AdsTest, AnEarlierRequestsTimeOutLeavesALaterRequestsOverlayAndASlowLoadEndsItsRoutine) {
  Started();
  auto& network = AdNetwork::Shared();
  network.script = {{Outcome::Earned, 40.0, 3.0}};  // loads only after 40 s
  // Counted from this request: the second comes at 6 s, the first times out at 10 s, the overlay
  // is checked at 12 s, the second times out at 16 s and is checked at 17 s, and the first one's
  // load ends at 40 s.
  Ask(1, true, "SHOPCOINS");
  RunFor(6);
  Ask(2, true, "FREE_LOOTBOX");
  RunFor(6);  // the first request's 10 s have passed
  EXPECT_TRUE(overlay) << "the later request keeps its overlay";
  RunFor(5);
  EXPECT_FALSE(overlay) << "its own time-out takes it down";
  EXPECT_FALSE(ads->showOnLoadRewarded);
  RunFor(40);
  EXPECT_TRUE(network.RewardedLoaded()) << "the late ad stays loaded for the next request";
  EXPECT_EQ(Rewarded(), 0u) << "nobody waits for it any more";
  Ask(3, true, "GIFTS");
  // No frame has run since the request, so the loaded ad was shown within the call itself.
  EXPECT_EQ(Rewarded(), 1u) << "shown at once";
  RunFor(4);
  ASSERT_EQ(heard.size(), 1u);
  EXPECT_TRUE(heard[0].For("GIFTS", 3));
}

}  // namespace
}  // namespace ht::test
