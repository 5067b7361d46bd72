// AdNetwork: the device's ad-mediation service, as a scripted stand-in that keeps real
// state. Each ad load takes the next step of `script` (default: an ad that loads in half
// a second and pays after three seconds of watching): fill and earned, fill and closed
// before the reward, no fill, or a load failure, each with its latency in game time
// (Advance, once a frame). It records the privacy flags it was given, every start, load
// and ad shown (with the flags then in force), and raises its notifications through
// `events`, which its one user (the ads wrapper) sets once.
//
// An earned ad carries a reward token signed with the services' shared key:
// SignToken(key, "ad-reward", "<ad id>|<placement>|<user id>", now + tokenSeconds), which
// the backend checks, once, before it grants what the ad pays for. The key comes from
// `rewardKey`, else the services' key file $HT_SERVICES_KEY_FILE (made when missing); without
// one a key of this run only, whose tokens no backend takes.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace ht {

class AdNetwork {
 public:
  enum class Outcome { Earned, ClosedEarly, NoFill, LoadFailure };
  struct Step {
    Outcome outcome = Outcome::Earned;
    double loadSeconds = 0.5;   // until loaded, or until the load fails
    double watchSeconds = 3.0;  // from the show to the reward (closed early: half of it)
  };
  // The privacy flags the game sets before the start.
  struct Privacy {
    bool gdprConsent = false;    // personal data may be used (GDPR consent)
    bool childDirected = true;   // the player is a child (COPPA)
    bool doNotSell = true;       // personal data must not be sold (CCPA)
    bool nonPersonalised() const { return !gdprConsent || childDirected || doNotSell; }
  };
  enum class Kind { Rewarded, Interstitial, AppOpen };
  struct Shown {
    Kind kind = Kind::Rewarded;
    std::string placement;
    Privacy privacy;
    bool earned = false;
  };
  struct Events {
    std::function<void(bool ok, int code, const std::string& message)> initialised;
    std::function<void()> rewardedOpened, rewardedClosed, interstitialOpened, interstitialClosed;
    std::function<void(const std::string& rewardToken)> rewardedEarned;
    std::function<void(int code, const std::string& message)> rewardedLoadFailed, interstitialLoadFailed;
    std::function<void()> appOpenLoaded, appOpenClosed;
  };

  static AdNetwork& Shared();

  std::deque<Step> script;     // taken one per load; empty: the default step
  bool startFails = false;     // the start answers with an error
  std::string rewardKey;       // empty: the shared key file
  int64_t tokenSeconds = 600;  // how long a reward token is good for
  Events events;

  void SetPrivacy(const Privacy& flags);
  void Start();
  bool started() const { return started_; }
  void LoadRewarded();
  bool RewardedLoaded() const { return rewarded.loaded; }
  // Shows the loaded rewarded ad; `userId` is whom its reward token is for.
  void ShowRewarded(const std::string& placement, const std::string& userId);
  void LoadInterstitial();
  bool InterstitialLoaded() const { return interstitial.loaded; }
  void ShowInterstitial();
  void LoadAppOpen();
  void ShowAppOpen();
  void Advance(double seconds);

  const std::vector<Privacy>& privacyLog() const { return privacy; }
  const std::vector<Shown>& ShownAds() const { return shown; }
  const std::vector<std::string>& tokens() const { return issued; }
  int startCount = 0, rewardedLoads = 0, interstitialLoads = 0;
  void Reset();

 private:
  struct Slot {
    bool loading = false, loaded = false, showing = false;
    double timer = 0;
    Step step;
    std::string placement, userId;
    size_t shownIndex = 0;  // its entry in `shown` while it plays
  };
  void AdvanceSlot(Slot& slot, Kind kind, double seconds);
  std::string Sign(const std::string& placement, const std::string& userId);
  Step NextStep();
  bool started_ = false, startPending = false;
  Slot rewarded, interstitial;
  bool appOpenLoading = false, appOpenLoaded = false;
  double appOpenTimer = 0;
  std::vector<Privacy> privacy;
  Privacy current;
  std::vector<Shown> shown;
  std::vector<std::string> issued;
};

}  // namespace ht
