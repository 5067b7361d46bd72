/*
 * Ties a caller's key to one system notification by keeping the number the center returns in a
 * preference under that key. CreateNotification settles the delay and passes the texts to
 * SendNotificationAndroid, which schedules and stores the number; CancelNotification reads it back
 * through StoredId and then forgets it. The first component to awake holds the static instance,
 * and arrivals are listened for only by that one, between OnEnable and OnDisable.
 */
#include "client/services/mobile_notifications_manager.h"

#include <cfenv>
#include <cmath>

#include <fmt/format.h>

#include "platform/device/local_notifications.h"
#include "platform/engine/clock.h"
#include "platform/engine/log.h"
#include "platform/engine/preferences.h"

namespace ht {

namespace {
LocalNotificationCenter& Center() { return LocalNotificationCenter::Shared(); }
}  // namespace

void MobileNotificationsManager::Awake() {
  if (instance != nullptr) return;
  instance = this;
  CreateChannel(currentChannel);
}

void MobileNotificationsManager::OnDestroy() {
  if (instance == this) instance = nullptr;
}

void MobileNotificationsManager::OnEnable() {
  // Awake must have run first, since a component that is not the instance never listens. A
  // listener number of 0 means none, so a second enable adds no second listener.
  if (instance != this || arrivalListener != 0) return;
  // A notification arriving while the app is open is taken off the tray at once.
  arrivalListener = Center().AddArrivalListener(
      [](const LocalNotificationCenter::Scheduled& arrived) { Center().Cancel(arrived.id); });
}

void MobileNotificationsManager::OnDisable() {
  if (arrivalListener == 0) return;
  Center().RemoveArrivalListener(arrivalListener);
  arrivalListener = 0;
}

void MobileNotificationsManager::CreateChannel(const std::string& channelId) {
  currentChannel = channelId;
  Center().RegisterChannel({channelId, "Default Channel", "Generic notifications", 4});
}

void MobileNotificationsManager::CreateNotification(const std::string& notificationId, const std::string& title,
                                                    const std::string& message, double delaySeconds,
                                                    const std::string&) {
  EngineLog::Info(fmt::format("notification {}: \"{}\" \"{}\" in {} s", notificationId, title, message, delaySeconds));
  // nearbyint follows the floating-point rounding mode in force, so the mode is set to nearest
  // first and put back afterwards for the rest of the thread: 2.5 gives 2 and 3.5 gives 4.
  const int mode = std::fegetround();
  std::fesetround(FE_TONEAREST);
  const auto seconds = static_cast<int64_t>(std::nearbyint(delaySeconds));
  std::fesetround(mode);
  SendNotificationAndroid(notificationId, title, message, largeIcon, smallIcon, seconds);
}

void MobileNotificationsManager::SendNotificationAndroid(const std::string& id, const std::string& title,
                                                         const std::string& msg, const std::string& large,
                                                         const std::string& small, int64_t seconds) {
  LocalNotificationCenter::Scheduled n;
  n.title = title;
  n.text = msg;
  n.largeIcon = large;
  n.smallIcon = small;
  n.channel = currentChannel;
  n.fireAt = Time::UtcNow() + std::chrono::seconds(seconds);
  // The new number overwrites the one kept under the key without cancelling it, so a caller that
  // wants a replacement cancels first.
  PlayerPrefs::SetInt(id, Center().Schedule(std::move(n)));
}

int32_t MobileNotificationsManager::StoredId(const std::string& notificationId) {
  return PlayerPrefs::HasKey(notificationId) ? PlayerPrefs::GetInt(notificationId, 0) : 0;
}

void MobileNotificationsManager::CancelNotification(const std::string& notificationId) {
  // No identifier kept: nothing of this key was ever scheduled, so nothing is cancelled
  // (in particular not whatever the system numbers 0).
  const int32_t id = StoredId(notificationId);
  if (id <= 0) return;
  Center().Cancel(id);
  PlayerPrefs::DeleteKey(notificationId);
}

void MobileNotificationsManager::CancelAllNotifications() { Center().CancelAll(); }

}  // namespace ht
