#include "client/services/notifications.h"

#include <fmt/format.h>

#include "platform/device/local_notifications.h"
#include "platform/engine/clock.h"
#include "platform/engine/localisation.h"

namespace ht {

void Notifications::Awake() {
  if (instance == nullptr) instance = this;
}

void Notifications::OnDestroy() {
  if (instance == this) instance = nullptr;
}

void Notifications::CreateNoti(int32_t index, int32_t notificationTextIndex, std::chrono::milliseconds timeSpan) {
  if (index < 0 || static_cast<size_t>(index) >= titles.size()) return;
  if (timeSpan.count() <= 0) return;
  auto& loc = Localisation::Current();
  LocalNotificationCenter::Shared().Schedule(
      {index, loc.GetTerm(titles[static_cast<size_t>(index)]),
       loc.GetTerm(fmt::format("PushNotification_{:03}", notificationTextIndex)), Time::UtcNow() + timeSpan});
}

}  // namespace ht
