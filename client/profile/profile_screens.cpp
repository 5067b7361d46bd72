/*
 * Resolves which screens and analytics the profile code reaches: Get returns the installed
 * implementation, or the headless singleton, built on first use, while the pointer is null.
 */
#include "client/profile/profile_screens.h"

namespace ht {

namespace {
// Neither pointer owns its object, so an implementation must outlive its installation or be
// replaced with Install(nullptr) first.
ProfileScreens* installedScreens = nullptr;
ProfileAnalytics* installedAnalytics = nullptr;
}  // namespace

HeadlessProfileScreens& HeadlessProfileScreens::Instance() {
  static HeadlessProfileScreens screens;
  return screens;
}
ProfileScreens& ProfileScreens::Get() {
  return installedScreens != nullptr ? *installedScreens : HeadlessProfileScreens::Instance();
}
void ProfileScreens::Install(ProfileScreens* screens) { installedScreens = screens; }

HeadlessProfileAnalytics& HeadlessProfileAnalytics::Instance() {
  static HeadlessProfileAnalytics analytics;
  return analytics;
}
ProfileAnalytics& ProfileAnalytics::Get() {
  return installedAnalytics != nullptr ? *installedAnalytics : HeadlessProfileAnalytics::Instance();
}
void ProfileAnalytics::Install(ProfileAnalytics* analytics) { installedAnalytics = analytics; }

}  // namespace ht
