// Notifications: the local-notification wrapper. Notification `index` is scheduled on the
// device after a time span, replacing a pending one with the same id; its title is the
// configured entry's, its text the term "PushNotification_" + the text index in three
// digits. An index past the configured entries, or a span of zero or less, schedules
// nothing.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/engine/component.h"

namespace ht {

class Notifications final : public Component {
 public:
  static inline Notifications* instance = nullptr;
  // The configured entries' titles (term keys), one per notification id.
  std::vector<std::string> titles = {"PushNotificationTitle", "PushNotificationTitle", "PushNotificationTitle",
                                     "PushNotificationTitle", "PushNotificationTitle", "PushNotificationTitle",
                                     "PushNotificationTitle", "PushNotificationTitle"};

  void Awake() override;
  void OnDestroy() override;

  void CreateNoti(int32_t index, int32_t notificationTextIndex, std::chrono::milliseconds timeSpan);
};

}  // namespace ht
