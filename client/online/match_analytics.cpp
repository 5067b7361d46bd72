/*
 * Keeps one process-wide pointer to the analytics in use, without owning it; while it is null, Get
 * falls back to a function-local static.
 */
#include "client/online/match_analytics.h"

namespace ht {

namespace {
MatchAnalytics* installed = nullptr;
}

HeadlessMatchAnalytics& HeadlessMatchAnalytics::Instance() {
  static HeadlessMatchAnalytics headless;
  return headless;
}

MatchAnalytics& MatchAnalytics::Get() {
  return installed != nullptr ? *installed : static_cast<MatchAnalytics&>(HeadlessMatchAnalytics::Instance());
}

void MatchAnalytics::Install(MatchAnalytics* analytics) { installed = analytics; }

}  // namespace ht
