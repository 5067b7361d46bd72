#include "platform/device/local_notifications.h"

#include <algorithm>

namespace ht {

LocalNotificationCenter& LocalNotificationCenter::Shared() {
  static LocalNotificationCenter center;
  return center;
}

void LocalNotificationCenter::Schedule(Scheduled notification) {
  Cancel(notification.id);
  pending.push_back(std::move(notification));
}

void LocalNotificationCenter::Cancel(int32_t id) {
  std::erase_if(pending, [id](const Scheduled& s) { return s.id == id; });
}

const LocalNotificationCenter::Scheduled* LocalNotificationCenter::Find(int32_t id) const {
  auto it = std::find_if(pending.begin(), pending.end(), [id](const Scheduled& s) { return s.id == id; });
  return it == pending.end() ? nullptr : &*it;
}

}  // namespace ht
