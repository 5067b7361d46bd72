/*
 * Exercises the rating prompt, the button that opens a web link, and the device's share sheet,
 * clipboard and address opener. The rating tests feed time and app version in through hooks and
 * read the outcome from a panel counter and from PlayerPrefs, so days pass without waiting. The
 * link tests press a button and then read the shared analytics and link services, which keep a
 * record of what reached them. That record outlives a test, so the fixture empties it on both
 * sides.
 */
#include <gtest/gtest.h>

#include "client/foundation/flexible_ui.h"
#include "client/foundation/tarvosk_utils.h"
#include "client/services/analytics_manager.h"
#include "client/services/open_link.h"
#include "client/services/rate_us_manager.h"
#include "platform/device/analytics_service.h"
#include "platform/device/system_links.h"
#include "platform/engine/game_object.h"
#include "platform/engine/preferences.h"
#include "platform/engine/tests/test_engine.h"

namespace ht::test {
namespace {

using namespace std::chrono;

// The hooks read now and version at the moment of a claim, so changing either member between two
// claims acts as time passing or an app update.
class RateUsTest : public EngineTest {
 protected:
  RateUsTest() {
    TarvoskUtils::DateTime t;
    TarvoskUtils::TryParseDateString("2026-03-01 10:00:00", t);
    now = system_clock::time_point(t);
    RateUsManager::hooks.serverTime = [this] { return now; };
    RateUsManager::hooks.appVersion = [this] { return version; };
    RateUsManager::hooks.showPanel = [this] { ++shown; };
  }
  // The hooks are static and capture this fixture, so they are emptied before it goes away.
  ~RateUsTest() override { RateUsManager::hooks = {}; }
  void Claim() { RateUsManager::instance().ShowRateUs(); }
  // Emptying the stored version gets past the once-per-version rule, leaving the pause alone to
  // decide the next claim.
  void Later() { PlayerPrefs::SetString("VERSION_RATEUS", ""); }  // the rating screen's "later"
  system_clock::time_point now;
  std::string version = "1.0.0";
  int shown = 0;
};

// The stage count and the date of the last showing live in PlayerPrefs. A refused claim leaves
// that date alone, so the hours added between claims accumulate from the last time the panel was
// shown.
TEST_F(RateUsTest, TheStagesComeOncePerVersionAfterGrowingPausesAndStopAfterTheFourth) {
  Claim();
  EXPECT_EQ(shown, 1);
  EXPECT_EQ(PlayerPrefs::GetInt("AMOUNT_RATEUS", 0), 1);
  EXPECT_EQ(PlayerPrefs::GetString("DATE_RATEUS", ""), "2026-03-01 10:00:00");
  EXPECT_EQ(PlayerPrefs::GetString("VERSION_RATEUS", ""), "1.0.0");
  Claim();
  EXPECT_EQ(shown, 1) << "the same version";

  Later();
  now += hours(20);
  Claim();
  EXPECT_EQ(shown, 1) << "less than a day";
  // 20 + 5 = 25 hours since stage 1. Had the refused claim moved the date, only 5 hours would have
  // passed and this one would fail too.
  now += hours(5);
  Claim();
  EXPECT_EQ(shown, 2);
  EXPECT_EQ(PlayerPrefs::GetInt("AMOUNT_RATEUS", 0), 2);

  // A new version removes the version rule from the picture, so the refusal at 36 hours is due to
  // the pause. A further 24 make 60 hours, which is enough.
  version = "1.1.0";
  now += hours(36);
  Claim();
  EXPECT_EQ(shown, 2) << "1.5 days after stage 2";
  now += hours(24);
  Claim();
  EXPECT_EQ(shown, 3) << "2.5 days after stage 2";

  version = "1.2.0";
  now += hours(24 * 3);
  Claim();
  EXPECT_EQ(shown, 4);
  // Both a new version and 30 days, so neither of those rules can explain the refusal.
  version = "2.0.0";
  now += hours(24 * 30);
  Claim();
  EXPECT_EQ(shown, 4) << "never after stage 4";

  RateUsManager::instance().TestRateUS();
  EXPECT_EQ(shown, 5);
  EXPECT_EQ(PlayerPrefs::GetInt("AMOUNT_RATEUS", 0), 4) << "the test shows without bookkeeping";
}

TEST_F(RateUsTest, AStoredDateThatDoesNotReadEndsTheCheckSilently) {
  // The check stops before the panel and before the stage count, so both stay at 0.
  PlayerPrefs::SetString("DATE_RATEUS", "yesterday");
  Claim();
  EXPECT_EQ(shown, 0);
  EXPECT_EQ(PlayerPrefs::GetInt("AMOUNT_RATEUS", 0), 0);
}

class OpenLinkTest : public EngineTest {
 protected:
  OpenLinkTest() {
    SystemLinks::Shared().Reset();
    AnalyticsService::Shared().Clear();
  }
  ~OpenLinkTest() override {
    SystemLinks::Shared().Reset();
    AnalyticsService::Shared().Clear();
  }
};

TEST_F(OpenLinkTest, AClickReportsTheLinksKindAndOpensOnlyAnHttpsAddress) {
  GameObject* object = GameObject::Create("ButtonDiscord");
  auto* button = object->AddComponent<UITools::FlexibleUIButton>();
  auto* link = object->AddComponent<OpenLink>();
  link->linkButtonType = LinkButtonType::Discord;
  link->url = "https://discord.gg/hollowtide";
  // Without a frame Start has not run, and the click would not reach the link.
  Frame(0.1);  // Start: the link finds the button on its object
  button->OnClickEvent().Invoke();
  ASSERT_EQ(AnalyticsService::Shared().Events().size(), 1u);
  EXPECT_EQ(AnalyticsService::Shared().Events()[0].name, "UI_interact");
  // The event carries the link's kind, not its address.
  EXPECT_EQ(AnalyticsService::Shared().Events()[0].Text("UI_element"), "inbox_community_Discord");
  EXPECT_EQ(SystemLinks::Shared().Opened(), (std::vector<std::string>{"https://discord.gg/hollowtide"}));

  // The scheme is matched without regard to case, but a host must follow it. User info before the
  // host, spaces and line breaks are refused.
  const struct {
    const char* address;
    bool opens;
  } cases[] = {{"https://example.com", true},         {"HTTPS://example.com/a?b=c#d", true},
               {"http://example.com", false},         {"javascript:alert(1)", false},
               {"file:///etc/passwd", false},         {"hollowtide://reward", false},
               {"https://", false},                   {"https://user@evil.example", false},
               {"https://exa mple.com", false},       {"https://example.com\n/x", false},
               {"", false}};
  for (const auto& c : cases) EXPECT_EQ(IsSecureWebAddress(c.address), c.opens) << c.address;
  link->url = "http://example.com/plain";
  button->OnClickEvent().Invoke();
  // Still the one address from the first click, while the event count rises to 2: reporting does
  // not depend on the address being accepted.
  EXPECT_EQ(SystemLinks::Shared().Opened().size(), 1u) << "refused";
  EXPECT_EQ(AnalyticsService::Shared().Count("UI_interact"), 2) << "the touch is reported all the same";
}

TEST_F(OpenLinkTest, TheShareSheetAndClipboardAreRecordedForTheirReaders) {
  SystemLinks& links = SystemLinks::Shared();
  bool shared = false;
  // The callback has run by the time ShareText returns, so its result can be read on the next
  // line.
  links.ShareText({"Join me", "Hollowtide", "https://example.com/invite/friend/?tag=ab12"}, [&](bool s) { shared = s; });
  EXPECT_TRUE(shared);
  // Makes the sheet answer as if the player had closed it. The share is recorded even so, hence
  // two entries below.
  links.shareAccepted = false;
  links.ShareText({"Again", "", ""}, [&](bool s) { shared = s; });
  EXPECT_FALSE(shared);
  ASSERT_EQ(links.Shares().size(), 2u);
  EXPECT_EQ(links.Shares()[0].text, "https://example.com/invite/friend/?tag=ab12");
  links.SetClipboard("ab12");
  EXPECT_EQ(links.Clipboard(), "ab12");
  links.OpenURL("mailto:support@example.com?subject=Help");
  EXPECT_EQ(links.Opened().back(), "mailto:support@example.com?subject=Help");
}

}  // namespace
}  // namespace ht::test
