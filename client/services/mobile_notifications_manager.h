// MobileNotificationsManager: the app's side of the phone's local notifications. It
// registers the app's channel, schedules a notification a number of seconds from now and
// keeps its system identifier as an integer preference under the caller's key (so the
// next launch can replace it instead of adding a second one), cancels by that key, and
// takes a notification that arrives while the app runs off the tray at once.
//
//   MobileNotificationsManager::instance->CreateNotification("NOTIFICATION_SLOT_0", title, text, 86400.0);
//
// Cancelling a key that holds no identifier cancels nothing.
#pragma once

#include <cstdint>
#include <string>

#include "platform/engine/component.h"

namespace ht {

class Notifications;

class MobileNotificationsManager final : public Component {
 public:
  static inline MobileNotificationsManager* instance = nullptr;

  std::string currentChannel = "mainChannel";
  std::string smallIcon = "smallicon";
  std::string largeIcon = "largeicon";
  Notifications* notifications = nullptr;

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

  void CreateChannel(const std::string& channelId);
  // `delaySeconds` is taken to the nearest whole second, ties to even; `subTitle` unused.
  void CreateNotification(const std::string& notificationId, const std::string& title, const std::string& message,
                          double delaySeconds, const std::string& subTitle = "");
  void SendNotificationAndroid(const std::string& id, const std::string& title, const std::string& msg,
                               const std::string& large, const std::string& small, int64_t seconds);
  void CancelNotification(const std::string& notificationId);
  void CancelAllNotifications();
  // The system identifier kept under the key (0: none).
  static int32_t StoredId(const std::string& notificationId);

 private:
  int32_t arrivalListener = 0;
};

}  // namespace ht
