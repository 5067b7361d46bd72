/*
 * Simulates ads with timers: the load calls start one, Advance runs it down and raises the
 * outcome. A slot goes from loading to loaded to showing and back to idle, and the Step drawn at
 * load time decides both whether the load succeeds and whether watching pays. Opened events come
 * straight from the show calls. When a rewarded ad pays, Advance has Sign make the token and
 * raises the earned event before the closed one.
 */
#include "platform/device/ad_network.h"

#include <cstdlib>
#include <ctime>
#include <stdexcept>

#include "platform/crypto/signed_token.h"

namespace ht {

AdNetwork& AdNetwork::Shared() {
  static AdNetwork network;
  return network;
}

// Replaces the whole state, including the script, the key and the event handlers, which must be
// set again afterwards.
void AdNetwork::Reset() { *this = AdNetwork{}; }

void AdNetwork::SetPrivacy(const Privacy& flags) {
  current = flags;
  privacy.push_back(flags);
}

void AdNetwork::Start() {
  ++startCount;
  // The answer comes from the next Advance; several starts before it are counted separately but
  // answered once.
  startPending = true;
}

AdNetwork::Step AdNetwork::NextStep() {
  // Rewarded and interstitial loads draw from the same script, so the order of the load calls
  // decides which ad gets which step.
  if (script.empty()) return Step{};
  Step step = script.front();
  script.pop_front();
  return step;
}

void AdNetwork::LoadRewarded() {
  // A request while the slot is busy is ignored: it neither counts as a load nor uses up a step.
  if (rewarded.loading || rewarded.loaded || rewarded.showing) return;
  ++rewardedLoads;
  rewarded.loading = true;
  rewarded.step = NextStep();
  rewarded.timer = rewarded.step.loadSeconds;
}

void AdNetwork::LoadInterstitial() {
  if (interstitial.loading || interstitial.loaded || interstitial.showing) return;
  ++interstitialLoads;
  interstitial.loading = true;
  interstitial.step = NextStep();
  interstitial.timer = interstitial.step.loadSeconds;
}

void AdNetwork::ShowRewarded(const std::string& placement, const std::string& userId) {
  if (!rewarded.loaded) return;
  rewarded.loaded = false;
  rewarded.showing = true;
  rewarded.placement = placement;
  rewarded.userId = userId;
  // With the default 3 seconds, an ad closed early ends after 1.5.
  rewarded.timer = rewarded.step.outcome == Outcome::ClosedEarly ? rewarded.step.watchSeconds / 2
                                                                  : rewarded.step.watchSeconds;
  // Taken before the push, so it is the index of the entry added next. AdvanceSlot marks that
  // entry as earned even if other ads were shown meanwhile.
  rewarded.shownIndex = shown.size();
  shown.push_back({Kind::Rewarded, placement, current, false});
  if (events.rewardedOpened) events.rewardedOpened();
}

void AdNetwork::ShowInterstitial() {
  if (!interstitial.loaded) return;
  interstitial.loaded = false;
  interstitial.showing = true;
  interstitial.timer = interstitial.step.watchSeconds;
  shown.push_back({Kind::Interstitial, "", current, false});
  if (events.interstitialOpened) events.interstitialOpened();
}

void AdNetwork::LoadAppOpen() {
  if (appOpenLoading || appOpenLoaded) return;
  appOpenLoading = true;
  appOpenTimer = 0.5;
}

void AdNetwork::ShowAppOpen() {
  if (!appOpenLoaded) return;
  appOpenLoaded = false;
  shown.push_back({Kind::AppOpen, "", current, false});
  // An app-open ad has no watching time, so it closes within this same call.
  if (events.appOpenClosed) events.appOpenClosed();
}

std::string AdNetwork::Sign(const std::string& placement, const std::string& userId) {
  // The key is settled at the first earned ad and kept, so a later change of the environment
  // variable has no effect until rewardKey is emptied.
  if (rewardKey.empty()) {
    const char* file = std::getenv("HT_SERVICES_KEY_FILE");
    try {
      rewardKey = file != nullptr && *file != '\0' ? LoadOrCreateKeyFile(file) : RandomHex(32);
    } catch (const std::exception&) {
      rewardKey = RandomHex(32);  // an unreadable key file: tokens no backend takes
    }
  }
  // The random ad id, 16 hex digits, tells apart two rewards for the same placement and user.
  const std::string payload = RandomHex(8) + "|" + placement + "|" + userId;
  std::string token = SignToken(rewardKey, "ad-reward", payload, static_cast<int64_t>(std::time(nullptr)) + tokenSeconds);
  issued.push_back(token);
  return token;
}

void AdNetwork::AdvanceSlot(Slot& slot, Kind kind, double seconds) {
  const bool isRewarded = kind == Kind::Rewarded;
  if (slot.loading) {
    slot.timer -= seconds;
    // Reaching exactly zero counts as done: 0.5 seconds end after two steps of 0.25. Time left
    // over is dropped.
    if (slot.timer > 0) return;
    slot.loading = false;
    if (slot.step.outcome == Outcome::NoFill || slot.step.outcome == Outcome::LoadFailure) {
      const int code = slot.step.outcome == Outcome::NoFill ? 3 : 2;
      const std::string message = slot.step.outcome == Outcome::NoFill ? "No fill." : "Network error.";
      auto& failed = isRewarded ? events.rewardedLoadFailed : events.interstitialLoadFailed;
      if (failed) failed(code, message);
      return;
    }
    slot.loaded = true;
    return;
  }
  if (!slot.showing) return;
  slot.timer -= seconds;
  if (slot.timer > 0) return;
  // Cleared before the events, so a handler can ask for the next ad at once; the load calls ignore
  // a slot that is still showing.
  slot.showing = false;
  if (isRewarded && slot.step.outcome == Outcome::Earned) {
    shown[slot.shownIndex].earned = true;
    const std::string token = Sign(slot.placement, slot.userId);
    if (events.rewardedEarned) events.rewardedEarned(token);
  }
  auto& closed = isRewarded ? events.rewardedClosed : events.interstitialClosed;
  if (closed) closed();
}

void AdNetwork::Advance(double seconds) {
  if (startPending) {
    startPending = false;
    // startFails is read here, not in Start, so its value at this moment decides the answer.
    started_ = !startFails;
    if (events.initialised) events.initialised(!startFails, startFails ? 1 : 0, startFails ? "start refused" : "");
  }
  AdvanceSlot(rewarded, Kind::Rewarded, seconds);
  AdvanceSlot(interstitial, Kind::Interstitial, seconds);
  if (appOpenLoading) {
    appOpenTimer -= seconds;
    if (appOpenTimer <= 0) {
      appOpenLoading = false;
      appOpenLoaded = true;
      if (events.appOpenLoaded) events.appOpenLoaded();
    }
  }
}

}  // namespace ht
