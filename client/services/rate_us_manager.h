// RateUsManager: when to ask the player to rate the game. The rating screen is shown in
// up to four stages, at most once per app version, each later stage only after 1, 2 and
// 3 days since the one before (by the server's time); after stage 4, never again. The
// rating screen's "later" answer clears the stored version, so the next stage may come
// in the same version.
//
//   RateUsManager::instance().ShowRateUs();  // a claimed pass reward's reveal closed
//
// Preference keys: "AMOUNT_RATEUS" (the last stage shown, 0 never), "DATE_RATEUS" (server
// time "yyyy-MM-dd HH:mm:ss" it was shown), "VERSION_RATEUS" (the app version it was
// shown in).
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

namespace ht {

class RateUsManager {
 public:
  struct Hooks {
    std::function<std::chrono::system_clock::time_point()> serverTime;  // required to show
    std::function<std::string()> appVersion;
    std::function<void()> showPanel;  // the rating screen
  };
  static inline Hooks hooks;

  static RateUsManager& instance();

  void ShowRateUs();
  void ShowSetRate(int32_t amount);
  void TestRateUS();  // shows the screen at once, without checks or bookkeeping
};

}  // namespace ht
