// AdNetwork: the device's ad-mediation service as a headless device has it. It starts
// when asked; a rewarded ad asked for is "watched" at once and pays out, an interstitial
// is shown and closed. Every ad shown is kept (placement and kind) for the run.
#pragma once

#include <string>
#include <vector>

namespace ht {

class AdNetwork {
 public:
  struct Shown {
    std::string placement;
    bool rewarded = false;
  };

  static AdNetwork& Shared();

  bool started = false;
  int startCount = 0;
  bool fillRewarded = true;  // whether a rewarded ad is available

  void Start() {
    started = true;
    ++startCount;
  }
  // True when the ad paid out (rewarded ads only).
  bool Show(const std::string& placement, bool rewarded);
  const std::vector<Shown>& ShownAds() const { return shown; }
  void Reset() { *this = AdNetwork{}; }

 private:
  std::vector<Shown> shown;
};

}  // namespace ht
