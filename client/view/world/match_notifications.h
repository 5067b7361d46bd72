// PanelNotifications: the notification layer over the match HUD:
//   - the portal's last-ten-seconds countdown (a big number in the screen's middle);
//   - the feed: entries that slide in from the left (a player defeated another, a
//     player left, the local player picked up a weapon or a heal item), newest on top,
//     one at a time, each leaving after its time on screen;
//   - the banner when the local player defeated someone;
//   - one toast line for the HUD's messages (fade in, hold, fade out; a toast that
//     does not override is dropped while another shows);
//   - the two portal time notices, which come out of the HUD's timer and go back;
//   - floating experience gains (queued while every text is in use) and no-ammunition
//     texts.
// Feed, toast, banner and notices stay silent in the tutorial. Names are escaped, so
// a nickname reads as typed. The feed's queue is bounded (kMaxQueued) and only waits
// while a match runs; every animation is this layer's own per-frame step, so it ends
// with the layer.
#pragma once

#include <array>
#include <deque>
#include <string>
#include <vector>

#include "client/foundation/hub_scope.h"
#include "platform/engine/component.h"
#include "platform/engine/math.h"
#include "platform/simengine/entity.h"
#include "simulation/model/end_game_type.h"

namespace ht {

class CanvasGroup;
class GameObject;
class Image;
class RectTransform;
class Text;

class PanelNotifications final : public Component {
 public:
  static inline PanelNotifications* instance = nullptr;
  enum class PushNotificationType : int32_t { Kill = 0, Disconnect = 1, PickUpItem = 2 };
  struct PushNotificationInfo {
    std::vector<std::string> strings;
    std::vector<Color> colors;
    void AddNotificationInfo(std::string s, Color c) {
      strings.push_back(std::move(s));
      colors.push_back(c);
    }
  };
  static constexpr size_t kMaxQueued = 16;
  static constexpr size_t kMaxShown = 3;  // entries the feed's box holds
  static constexpr float kTimeOnScreen = 4.0f;

  Color userColor{0.3f, 0.85f, 1, 1}, enemyColor{1, 0.35f, 0.35f, 1}, greenColor{0.4f, 0.8f, 0.18f, 1};
  Color rarityColors[4] = {{0.66f, 0.66f, 0.66f, 1}, {0, 0.63f, 0.95f, 1}, {0.83f, 0.11f, 1, 1}, {0.95f, 0.75f, 0, 1}};

  // The layer's widgets under `o`: "Countdown/Text", "Notification/Text", "YouKilled",
  // "TimeNotification/Text", "FinalTimeNotification/Text", "Feed", "Exp0".., "NoAmmo0"..;
  // `timerLabel` is the HUD's timer the notices fly out of.
  void Bind(GameObject* o, Text* timerLabel);

  void ShowPlayerDefeated(const std::string& killer, const std::string& victim);
  void ShowYouDefeatedPlayer(const std::string& killer, const std::string& victim);
  void ShowDisconnection(const std::string& playerName);
  void ShowTakeItem(const std::string& item, PickItemType type, int32_t rarity, EntityRef character);
  void ShowPushNotification(PushNotificationType type, PushNotificationInfo info);
  void ShowToast(const std::string& text, bool overridePrevious, float newYPos);
  void ShowNotification(const std::string& text, float duration, bool overridePrevious, float newYPos);
  void ShowTimeNotification(const std::string& text);
  void ShowFinalTimeNotification(const std::string& text);
  void AddExp(int amount);
  void NoAmmo();

  void Awake() override;
  void OnDestroy() override;
  void OnEnable() override;
  void OnDisable() override;
  void Update() override;

  // What shows now (tests, the pilot): the feed's lines newest first, the toast, the
  // countdown ("" when hidden).
  std::vector<std::string> FeedLines() const;
  std::string ToastText() const;
  bool ToastActive() const { return _notificationActive; }
  std::string CountdownText() const;
  size_t Queued() const { return queuedCount; }

 private:
  struct Entry {
    GameObject* object = nullptr;
    Text* text = nullptr;
    float age = 0;
    float x = 0, targetX = 0, y = 0, targetY = 0;
    bool leaving = false, arrived = false;
  };
  struct Notice {
    CanvasGroup* group = nullptr;
    Text* text = nullptr;
    std::string format;
    float t = -1;  // -1: idle
  };
  void SetupPushNotification(PushNotificationType type, const PushNotificationInfo& info);
  void KeepRoomForEntries();
  // The next place in the queue, emptied (its storage kept), or null when nothing waits
  // now (the tutorial, no match running); the oldest waiting one gives way to it.
  PushNotificationInfo* Enqueue(PushNotificationType type);
  void Toast(const std::string& text, float hold, bool overridePrevious, float y, bool rises);
  void StepNotice(Notice& n, float dt);
  bool InTutorial() const;
  bool MatchRunning() const;

  HubScope hub;
  Text* timer = nullptr;
  CanvasGroup* countDownGroup = nullptr;
  Text* countdownText = nullptr;
  CanvasGroup* notification = nullptr;
  Text* notificationText = nullptr;
  RectTransform* notificationRect = nullptr;
  GameObject* youKilled = nullptr;
  RectTransform* feed = nullptr;
  Notice timeNotice, finalNotice;
  std::vector<Text*> expTexts, noAmmoTexts;
  std::vector<Text*> availableExpTexts, availableNoAmmoTexts;
  std::deque<std::string> expQueue;
  std::vector<std::pair<Text*, float>> expRunning, noAmmoRunning;
  // The waiting entries, a ring of kMaxQueued from queuedFirst on: each place keeps its
  // lists' and names' storage for the entries after it (a fight kills every few seconds).
  struct Waiting {
    PushNotificationType type = PushNotificationType::Kill;
    PushNotificationInfo info;
  };
  std::array<Waiting, kMaxQueued> _queue;
  size_t queuedFirst = 0, queuedCount = 0;
  PushNotificationInfo shownInfo;  // the entry being put on screen
  std::string line;  // the entry's text as it is built, in storage kept between entries
  std::vector<Entry> _onScreen;  // oldest first
  std::vector<std::string> spareTexts;  // gone entries' text storage, for the next entries' texts
  bool _canShowPushNotification = true;
  bool _notificationActive = false;
  float toastClock = -1, toastHold = 0, toastBaseY = 0;
  bool toastRises = false;
  float bannerClock = -1;  // the kill banner's sequence; -1 none
  int lastCount = -1;
  float countClock = 0;
  bool bound = false;
};

}  // namespace ht
