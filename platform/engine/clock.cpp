/*
 * Reads wall time and the local offset from the system.
 */
#include "platform/engine/clock.h"

#include <ctime>

namespace ht {

DeviceClock::TimePoint SystemDeviceClock::UtcNow() const { return std::chrono::system_clock::now(); }

std::chrono::seconds SystemDeviceClock::UtcOffset() const {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  // Seconds east of UTC, daylight saving included: UTC+1 gives 3600.
  return std::chrono::seconds(local.tm_gmtoff);
}

}  // namespace ht
