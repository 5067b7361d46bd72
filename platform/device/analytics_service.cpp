#include "platform/device/analytics_service.h"

namespace ht {

AnalyticsService& AnalyticsService::Shared() {
  static AnalyticsService service;
  return service;
}

int AnalyticsService::Count(const std::string& name) const {
  int n = 0;
  for (const auto& e : events)
    if (e.name == name) ++n;
  return n;
}

}  // namespace ht
