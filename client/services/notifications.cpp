/*
 * Turns a slot index, a text index and a delay into calls on MobileNotificationsManager, with the
 * texts looked up as localisation terms. The slot's id is the key that links creating, cancelling
 * and SlotNotification, so ids must differ between slots. Without a manager instance, creating and
 * cancelling do nothing.
 */
#include "client/services/notifications.h"

#include "client/foundation/hub_scope.h"

#include <fmt/format.h>

#include "client/foundation/tarvosk_utils.h"
#include "client/services/mobile_notifications_manager.h"
#include "platform/engine/localisation.h"
#include "platform/engine/log.h"

namespace ht {

std::vector<Notifications::NotificationData> Notifications::DefaultSlots() {
  std::vector<NotificationData> slots;
  for (int32_t i = 0; i < 8; ++i) slots.push_back({fmt::format("NOTIFICATION_SLOT_{}", i), true, "PushNotificationTitle", ""});
  return slots;
}

void Notifications::Awake() {
  ClaimInstance(instance, this);
}

void Notifications::OnDestroy() {
  ReleaseInstance(instance, this);
}

std::string Notifications::GetTranslation(const std::string& term) { return Localisation::Current().GetTerm(term); }

void Notifications::CreateNoti(int32_t index, int32_t notificationTextIndex, Delay delay) {
  if (index < 0 || static_cast<size_t>(index) >= notis.size()) return;
  if (delay.count() <= 0) {
    CancelNoti(index);
    return;
  }
  EngineLog::Info(fmt::format("CREATE NOTIF ID: {} TIME: {}", index,
                              TarvoskUtils::FormatTime(std::chrono::duration_cast<std::chrono::milliseconds>(delay))));
  MobileNotificationsManager* manager = MobileNotificationsManager::instance;
  if (manager == nullptr) return;
  const NotificationData& slot = notis[static_cast<size_t>(index)];
  // Cancelling has to come first: creating overwrites the number stored under slot.id, and the
  // earlier notification could then no longer be found by its key.
  manager->CancelNotification(slot.id);
  // Text index 7 asks for the term "PushNotification_007". Delay counts in seconds, so count() is
  // passed on without conversion and may hold a fraction.
  manager->CreateNotification(slot.id, GetTranslation(slot.title),
                              GetTranslation(fmt::format("PushNotification_{:03}", notificationTextIndex)), delay.count());
}

void Notifications::CancelNoti(int32_t index) {
  if (index < 0 || static_cast<size_t>(index) >= notis.size()) return;
  if (MobileNotificationsManager* manager = MobileNotificationsManager::instance)
    manager->CancelNotification(notis[static_cast<size_t>(index)].id);
}

void Notifications::CancelAllNotis() {
  if (MobileNotificationsManager* manager = MobileNotificationsManager::instance) manager->CancelAllNotifications();
}

const LocalNotificationCenter::Scheduled* Notifications::SlotNotification(int32_t index) const {
  if (index < 0 || static_cast<size_t>(index) >= notis.size()) return nullptr;
  // StoredId is static, so this works without a manager instance; a slot with nothing stored gives
  // 0 and so a null result.
  const int32_t id = MobileNotificationsManager::StoredId(notis[static_cast<size_t>(index)].id);
  return id > 0 ? LocalNotificationCenter::Shared().Find(id) : nullptr;
}

}  // namespace ht
