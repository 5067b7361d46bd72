// LocalNotificationCenter: the phone's local-notification service as a headless device
// has it. The app registers channels and schedules notifications (title, text, two icon
// names, a channel, a fire time), each getting a system identifier; it cancels one by its
// identifier or all. A notification whose time has come is delivered: it leaves the
// pending list for the delivered one and, while the app runs, is reported to the arrival
// listeners. What the service holds outlives the app: with a state file open, the
// channels, pending notifications and the next identifier are written there after every
// change and read back at the next launch, as a phone keeps them between runs.
//
//   LocalNotificationCenter& center = LocalNotificationCenter::Shared();
//   center.Open(userData / "notifications.json", [] { return Time::UtcNow(); });
//   const int32_t id = center.Schedule({.title = "Back?", .fireAt = now + 24h});
//
// Identifiers start at 1 and are never reused; 0 is no notification.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace ht {

class LocalNotificationCenter {
 public:
  using TimePoint = std::chrono::system_clock::time_point;
  using Clock = std::function<TimePoint()>;
  struct Channel {
    std::string id, name, description;
    int32_t importance = 0;
  };
  struct Scheduled {
    int32_t id = 0;
    std::string title, text, smallIcon, largeIcon, channel;
    TimePoint fireAt{};
  };

  static LocalNotificationCenter& Shared();

  // Takes the state kept in `file` (none yet: an empty service) and keeps it there from now
  // on; `clock` is the device's (empty: the system clock). False with the reason when the
  // file is there but unreadable: the service then starts empty and overwrites it.
  bool Open(const std::filesystem::path& file, Clock clock = {}, std::string* why = nullptr);
  // Back to an empty service with no file and the system clock.
  void Clear();

  void RegisterChannel(Channel channel);
  int32_t Schedule(Scheduled notification);  // its new identifier
  // Cancels a pending notification or removes a delivered one from the tray; false when
  // there is none with the identifier.
  bool Cancel(int32_t id);
  void CancelAll();

  // Delivers what is due (reporting it to the listeners) and returns what is still pending.
  const std::vector<Scheduled>& Pending();
  const std::vector<Scheduled>& Delivered() const { return delivered; }
  const std::vector<Channel>& Channels() const { return channels; }
  const Scheduled* Find(int32_t id);  // pending, after delivering what is due
  void Poll();                        // delivers what is due

  using Listener = std::function<void(const Scheduled&)>;
  int32_t AddArrivalListener(Listener listener);
  void RemoveArrivalListener(int32_t handle);

  // The state as the file holds it, and read back from that form (outside bytes: anything
  // malformed is refused whole with the reason).
  std::string Serialise() const;
  bool Deserialise(std::string_view text, std::string* why);

 private:
  TimePoint Now() const;
  void Save() const;

  std::vector<Channel> channels;
  std::vector<Scheduled> pending, delivered;
  int32_t nextId = 1;
  std::filesystem::path file;
  Clock clock;
  std::vector<std::pair<int32_t, Listener>> listeners;
  int32_t nextListener = 1;
};

}  // namespace ht
