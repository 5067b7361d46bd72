// LocalNotificationCenter: the device's scheduler of local notifications, kept in memory
// for the run (a headless device shows nothing; tests and the program read the list
// back). Scheduling an id that is pending replaces it.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace ht {

class LocalNotificationCenter {
 public:
  using TimePoint = std::chrono::system_clock::time_point;
  struct Scheduled {
    int32_t id = 0;
    std::string title, text;
    TimePoint fireAt{};
  };

  static LocalNotificationCenter& Shared();

  void Schedule(Scheduled notification);
  void Cancel(int32_t id);
  void Clear() { pending.clear(); }
  const std::vector<Scheduled>& Pending() const { return pending; }
  const Scheduled* Find(int32_t id) const;

 private:
  std::vector<Scheduled> pending;
};

}  // namespace ht
