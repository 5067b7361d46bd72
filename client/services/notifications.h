// Notifications: the eight local reminder slots. A slot index and a delay become a
// scheduled notification that replaces the slot's previous one (its system identifier
// is kept under the slot's id across launches); the title is the slot's term, the text
// the term "PushNotification_" plus the text index in three digits. An index past the
// slots schedules nothing; a delay of zero or less (a date that has passed) schedules
// nothing and cancels the slot's previous notification, which would otherwise remind of
// something that is over.
//
//   Notifications::instance->CreateNoti(0, 0, std::chrono::hours(24));
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/device/local_notifications.h"
#include "platform/engine/component.h"

namespace ht {

class Notifications final : public Component {
 public:
  struct NotificationData {
    std::string id;  // also the preference key of the slot's system identifier
    bool autoSchedule = false;
    std::string title;  // term
    std::string description;
    int32_t hours = 0, mins = 0, secs = 0;
  };
  using Delay = std::chrono::duration<double>;

  static inline Notifications* instance = nullptr;
  std::vector<NotificationData> notis = DefaultSlots();
  static std::vector<NotificationData> DefaultSlots();

  void Awake() override;
  void OnDestroy() override;

  void CreateNoti(int32_t index, int32_t notificationTextIndex, Delay delay);
  void CancelNoti(int32_t index);
  void CancelAllNotis();
  static std::string GetTranslation(const std::string& term);
  // The slot's pending notification, if any.
  const LocalNotificationCenter::Scheduled* SlotNotification(int32_t index) const;
};

}  // namespace ht
