/*
 * Decides from three preferences and the server's clock whether the rating screen is due, and
 * records each showing for the next decision. ShowRateUs only reads and chooses the stage;
 * ShowSetRate shows the panel and writes date, stage and version together. The static hooks supply
 * clock, version and panel.
 */
#include "client/services/rate_us_manager.h"

#include <exception>
#include <stdexcept>

#include <fmt/format.h>

#include "client/foundation/tarvosk_utils.h"
#include "platform/engine/log.h"
#include "platform/engine/preferences.h"

namespace ht {

namespace {
std::string AppVersion() { return RateUsManager::hooks.appVersion ? RateUsManager::hooks.appVersion() : std::string(); }
}  // namespace

RateUsManager& RateUsManager::instance() {
  static RateUsManager manager;
  return manager;
}

void RateUsManager::ShowRateUs() {
  try {
    if (!hooks.serverTime) throw std::runtime_error("no server time");
    TarvoskUtils::DateTime shown;
    const std::string stored = PlayerPrefs::GetString("DATE_RATEUS", "1900-01-01 00:00:00");
    if (!TarvoskUtils::TryParseDateString(stored, shown)) throw std::runtime_error("the stored date does not read");
    const int32_t stage = PlayerPrefs::GetInt("AMOUNT_RATEUS", 0);
    // Days are fractional: 36 hours after the last showing gives 1.5, enough for stage 2 (at least
    // 1 day) but not for stage 3 (at least 2).
    const double days = std::chrono::duration<double>(hooks.serverTime() - shown).count() / 86400.0;
    if (AppVersion() == PlayerPrefs::GetString("VERSION_RATEUS", "")) return;
    if (stage == 0) ShowSetRate(1);
    else if (stage == 1 && days >= 1) ShowSetRate(2);
    else if (stage == 2 && days >= 2) ShowSetRate(3);
    else if (stage == 3 && days >= 3) ShowSetRate(4);
  } catch (const std::exception& e) {
    EngineLog::Info(fmt::format("rating prompt not checked: {}", e.what()));
  }
}

void RateUsManager::ShowSetRate(int32_t amount) {
  EngineLog::Info("SHOWING RATE US");
  if (hooks.showPanel) hooks.showPanel();
  // This method can be called without ShowRateUs, so a missing server clock falls back to the
  // device's.
  const auto now = std::chrono::time_point_cast<std::chrono::milliseconds>(
      hooks.serverTime ? hooks.serverTime() : std::chrono::system_clock::now());
  PlayerPrefs::SetString("DATE_RATEUS", TarvoskUtils::ToDateString(now));
  PlayerPrefs::SetInt("AMOUNT_RATEUS", amount);
  PlayerPrefs::SetString("VERSION_RATEUS", AppVersion());
}

void RateUsManager::TestRateUS() {
  if (hooks.showPanel) hooks.showPanel();
}

}  // namespace ht
