#include "client/view/world/match_notifications.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "client/online/game_director.h"
#include "client/online/game_manager.h"
#include "client/online/once_per_simulation.h"
#include "client/online/simulation_runner.h"
#include "client/view/characters/player_view.h"
#include "client/view/world/hud_controller.h"
#include "client/view/world/hud_widgets.h"
#include "platform/engine/clock.h"
#include "platform/engine/game_object.h"
#include "platform/engine/localisation.h"
#include "platform/engine/recycled_room.h"
#include "platform/engine/rect_transform.h"
#include "platform/engine/resources.h"
#include "platform/engine/ui_graphics.h"
#include "platform/simengine/frame.h"
#include "simulation/model/singletons.h"

namespace ht {

namespace {
constexpr float kEntryHeight = 54, kEntryWidth = 600;
// The most entries on screen at once: those staying, and those still sliding in or out.
constexpr size_t kMostOnScreen = 4 * PanelNotifications::kMaxShown;
// An entry's names written over a queue place's in place: its strings keep their storage.
void Fill(PanelNotifications::PushNotificationInfo& into, std::initializer_list<std::pair<std::string_view, Color>> names) {
  into.strings.resize(names.size());
  into.colors.resize(names.size());
  size_t i = 0;
  for (const auto& [name, colour] : names) {
    into.strings[i].assign(name);
    into.colors[i] = colour;
    ++i;
  }
}
// Room made in a queue place (or the entry shown) when the panel is bound, for the
// names of a kill (the most an entry has): the first kills of a match then fill it
// without heap blocks. A nickname is at most 15 UTF-16 units, 45 bytes of UTF-8.
void KeepRoomForNames(PanelNotifications::PushNotificationInfo& info) {
  constexpr size_t kNames = 2, kNameRoom = 45;
  info.strings.reserve(kNames);
  info.colors.reserve(kNames);
  info.strings.resize(kNames);
  info.colors.resize(kNames);
  for (std::string& name : info.strings) name.reserve(kNameRoom);
}
const Color kBannerColour{1, 0x25 / 255.0f, 0x7f / 255.0f, 1};
CanvasGroup* GroupOf(GameObject* o) {
  auto* g = o->GetComponent<CanvasGroup>();
  if (g == nullptr) g = o->AddComponent<CanvasGroup>();
  g->blocksRaycasts = false;
  return g;
}
float OutBack(float t) {
  const float c1 = 1.70158f, c3 = c1 + 1;
  return 1 + c3 * std::pow(t - 1, 3.0f) + c1 * std::pow(t - 1, 2.0f);
}
float InBack(float t) {
  const float c1 = 1.70158f, c3 = c1 + 1;
  return c3 * t * t * t - c1 * t * t;
}
}  // namespace

void PanelNotifications::Bind(GameObject* o, Text* timerLabel) {
  timer = timerLabel;
  countDownGroup = GroupOf(hud::Object(o, "Countdown"));
  countdownText = hud::Find<Text>(o, "Countdown/Text");
  notification = GroupOf(hud::Object(o, "Notification"));
  notificationText = hud::Find<Text>(o, "Notification/Text");
  notificationText->text.reserve(128);  // a toast's term and a name: the first toast comes mid-match
  notificationRect = hud::Object(o, "Notification")->GetComponent<RectTransform>();
  toastBaseY = notificationRect != nullptr ? notificationRect->anchoredPosition.y : 0;
  youKilled = hud::Object(o, "YouKilled");
  feed = hud::Object(o, "Feed")->GetComponent<RectTransform>();
  timeNotice = {GroupOf(hud::Object(o, "TimeNotification")), hud::Find<Text>(o, "TimeNotification/Text"), {}, -1};
  finalNotice = {GroupOf(hud::Object(o, "FinalTimeNotification")), hud::Find<Text>(o, "FinalTimeNotification/Text"), {}, -1};
  for (int i = 0;; ++i) {
    GameObject* t = hud::TryObject(o, "Exp" + std::to_string(i));
    if (t == nullptr) break;
    expTexts.push_back(t->GetComponent<Text>());
  }
  for (int i = 0;; ++i) {
    GameObject* t = hud::TryObject(o, "NoAmmo" + std::to_string(i));
    if (t == nullptr) break;
    noAmmoTexts.push_back(t->GetComponent<Text>());
  }
  for (Text* t : expTexts) hud::SetShown(t->gameObject(), false);
  for (Text* t : noAmmoTexts) hud::SetShown(t->gameObject(), false);
  availableExpTexts = expTexts;
  availableNoAmmoTexts = noAmmoTexts;
  notification->alpha = 0;
  countDownGroup->alpha = 0;
  timeNotice.group->alpha = finalNotice.group->alpha = 0;
  hud::SetShown(youKilled, false);
  for (Waiting& place : _queue) KeepRoomForNames(place.info);
  KeepRoomForNames(shownInfo);
  _onScreen.reserve(kMostOnScreen);
  spareTexts.reserve(kMostOnScreen);
  bound = true;
}

void PanelNotifications::Awake() { ClaimInstance(instance, this); }
void PanelNotifications::OnDestroy() { ReleaseInstance(instance, this); }
void PanelNotifications::OnEnable() {
  if (countDownGroup != nullptr) countDownGroup->alpha = 0;
}
void PanelNotifications::OnDisable() {}

bool PanelNotifications::InTutorial() const {
  return GameManager::instance != nullptr && GameManager::instance->gameState == GameManager::GameState::Tutorial;
}
bool PanelNotifications::MatchRunning() const {
  SimulationRunner* r = UIManager::Runner();
  return r != nullptr && r->IsRunning();
}

// ---- the feed ----

// Room for the most entries on screen at once, made once a match runs (the first kills
// come in the middle of it): the template's component blocks (three objects with a
// RectTransform each, an Image and a Text; the objects, names and lists come with the
// shots' room) and storage for the entries' texts, which are longer than a string's own.
void PanelNotifications::KeepRoomForEntries() {
  constexpr size_t kTextRoom = 192;  // two coloured, bold names of 45 bytes and the term
  KeepRoomFor<RectTransform>(3 * kMostOnScreen);
  KeepRoomFor<Image>(kMostOnScreen);
  KeepRoomFor<Text>(kMostOnScreen);
  while (spareTexts.size() < kMostOnScreen) spareTexts.emplace_back().reserve(kTextRoom);
  line.reserve(kTextRoom);
}

void PanelNotifications::ShowPlayerDefeated(const std::string& killer, const std::string& victim) {
  if (bannerClock >= 0) {
    bannerClock = -1;
    notification->alpha = 0;
    hud::SetShown(youKilled, false);
  }
  if (PushNotificationInfo* info = Enqueue(PushNotificationType::Kill)) Fill(*info, {{killer, userColor}, {victim, enemyColor}});
}

void PanelNotifications::ShowYouDefeatedPlayer(const std::string& killer, const std::string& victim) {
  ShowPlayerDefeated(killer, victim);
  if (InTutorial() || !bound) return;
  hud::SetShown(notification->gameObject(), true);
  notification->alpha = 0;
  _notificationActive = false;
  toastClock = -1;
  notificationText->text =
      hud::ReplaceAll(Localisation::Current().GetTerm("GameMessageYouKill"), "#", hud::BoldColoured(victim, kBannerColour));
  if (notificationRect != nullptr) notificationRect->anchoredPosition.y = toastBaseY;
  hud::SetShown(youKilled, true);
  if (auto* image = youKilled->GetComponent<Image>()) image->color.a = 0.8f;
  youKilled->transform().SetLocalScale({1, 1, 1});
  bannerClock = 0;
}

void PanelNotifications::ShowDisconnection(const std::string& playerName) {
  if (PushNotificationInfo* info = Enqueue(PushNotificationType::Disconnect)) Fill(*info, {{playerName, enemyColor}});
}

void PanelNotifications::ShowTakeItem(const std::string& item, PickItemType type, int32_t rarity, EntityRef character) {
  GameDirector* d = GameDirector::instance;
  if (d == nullptr || d->currentPlayerView == nullptr || d->currentPlayerView != d->localPlayerView ||
      d->localPlayerView->Entity() != character)
    return;
  Color c;
  if (type == PickItemType::Weapon && rarity >= 0 && rarity <= 3) c = rarityColors[rarity];
  else if (type == PickItemType::Apple || type == PickItemType::HealKit) c = greenColor;
  else return;
  if (PushNotificationInfo* info = Enqueue(PushNotificationType::PickUpItem)) Fill(*info, {{item, c}});
}

void PanelNotifications::ShowPushNotification(PushNotificationType type, PushNotificationInfo info) {
  if (PushNotificationInfo* place = Enqueue(type)) *place = std::move(info);
}

PanelNotifications::PushNotificationInfo* PanelNotifications::Enqueue(PushNotificationType type) {
  if (InTutorial()) return nullptr;
  // Entries wait only while a match runs, and never more than a screenful of them:
  // the oldest waiting one gives way.
  if (!MatchRunning()) return nullptr;
  if (queuedCount == kMaxQueued) {
    queuedFirst = (queuedFirst + 1) % kMaxQueued;
    --queuedCount;
  }
  Waiting& place = _queue[(queuedFirst + queuedCount) % kMaxQueued];
  ++queuedCount;
  place.type = type;
  return &place.info;
}

void PanelNotifications::SetupPushNotification(PushNotificationType type, const PushNotificationInfo& info) {
  GameObject* o = Resources::Instantiate("UI/Templates/PushNotification", &feed->transform());
  if (o == nullptr) {
    _canShowPushNotification = true;
    return;
  }
  Entry e;
  e.object = o;
  e.text = hud::Find<Text>(o, "Text");
  // The text is built in kept storage: each '#' (and for a kill each '*') of the term
  // stands for a name; the names go in at once, so a '*' in the first stays a character.
  auto name = [&](size_t i) {
    if (i < info.strings.size()) hud::AppendBoldColoured(line, info.strings[i], i < info.colors.size() ? info.colors[i] : Color::White());
  };
  Localisation& l = Localisation::Current();
  const char* term = type == PushNotificationType::PickUpItem   ? "GameMessagePickupItem"
                     : type == PushNotificationType::Disconnect ? "PlayerLeftGame"
                                                                : "GameMessageHeKill";
  const std::string format = l.GetTerm(term);
  line.clear();
  for (char c : format) {
    if (c == '#') name(0);
    else if (c == '*' && type == PushNotificationType::Kill) name(1);
    else line += c;
  }
  // In a gone entry's storage: the new Text's own string would take the heap.
  if (!spareTexts.empty()) {
    std::string kept = std::move(spareTexts.back());
    spareTexts.pop_back();
    kept.assign(line);
    e.text->text = std::move(kept);
  } else {
    e.text->text = line;
  }
  e.x = -kEntryWidth;
  e.targetX = 0;
  // The ones on screen move down to make room; the feed's box holds kMaxShown, so the
  // oldest beyond them leave at once instead of running over what lies below.
  for (Entry& old : _onScreen) old.targetY -= kEntryHeight;
  size_t staying = 0;
  for (auto it = _onScreen.rbegin(); it != _onScreen.rend(); ++it)
    if (!it->leaving && ++staying >= kMaxShown) {
      it->leaving = true;
      it->age = 0;
    }
  _onScreen.push_back(e);
}

std::vector<std::string> PanelNotifications::FeedLines() const {
  std::vector<std::string> lines;
  for (auto it = _onScreen.rbegin(); it != _onScreen.rend(); ++it) lines.push_back(it->text->PlainText());
  return lines;
}

// ---- the toast ----

void PanelNotifications::Toast(const std::string& text, float hold, bool overridePrevious, float y, bool rises) {
  if (InTutorial() || !bound) return;
  if (_notificationActive && !overridePrevious) return;
  hud::SetShown(notification->gameObject(), true);
  bannerClock = -1;
  hud::SetShown(youKilled, false);
  notification->alpha = 0;
  notificationText->text = text;
  if (notificationRect != nullptr) notificationRect->anchoredPosition.y = toastBaseY = y;
  _notificationActive = true;
  toastClock = 0;
  toastHold = hold;
  toastRises = rises;
}

void PanelNotifications::ShowToast(const std::string& text, bool overridePrevious, float newYPos) {
  Toast(text, 0.5f, overridePrevious, newYPos, true);
}
void PanelNotifications::ShowNotification(const std::string& text, float duration, bool overridePrevious, float newYPos) {
  Toast(text, duration, overridePrevious, newYPos, false);
}
std::string PanelNotifications::ToastText() const {
  return _notificationActive || bannerClock >= 0 ? notificationText->PlainText() : std::string();
}

// ---- the portal's notices ----

void PanelNotifications::ShowTimeNotification(const std::string& text) {
  if (InTutorial() || !gameObject()->activeInHierarchy() || !bound) return;
  timeNotice.format = text;
  timeNotice.t = 0;
}
void PanelNotifications::ShowFinalTimeNotification(const std::string& text) {
  if (InTutorial() || !gameObject()->activeInHierarchy() || !bound) return;
  finalNotice.format = text;
  finalNotice.t = 0;
}

void PanelNotifications::StepNotice(Notice& n, float dt) {
  if (n.t < 0) return;
  n.t += dt;
  // 0.5 s out of the timer, 5 s showing the live countdown, 0.5 s back into it.
  const float in = std::clamp(n.t / 0.5f, 0.0f, 1.0f), out = std::clamp((n.t - 5.5f) / 0.5f, 0.0f, 1.0f);
  n.group->alpha = in * (1 - out);
  const float scale = 0.3f + 0.7f * in - 0.7f * out;
  n.group->transform().SetLocalScale({scale, scale, 1});
  n.text->text = hud::ReplaceAll(n.format, "#", timer != nullptr ? timer->text : std::string());
  if (n.t >= 6) {
    n.t = -1;
    n.group->alpha = 0;
  }
}

// ---- floating texts ----

void PanelNotifications::AddExp(int amount) {
  if (GameManager::instance != nullptr && GameManager::instance->gameState != GameManager::GameState::Game) return;
  if (availableExpTexts.empty()) {
    expQueue.push_back(std::to_string(amount));
    return;
  }
  Text* t = availableExpTexts.front();
  availableExpTexts.erase(availableExpTexts.begin());
  t->text = std::to_string(amount);
  hud::SetShown(t->gameObject(), true);
  expRunning.emplace_back(t, 0.0f);
}

void PanelNotifications::NoAmmo() {
  if (availableNoAmmoTexts.empty()) return;
  Text* t = availableNoAmmoTexts.front();
  availableNoAmmoTexts.erase(availableNoAmmoTexts.begin());
  hud::SetShown(t->gameObject(), true);
  noAmmoRunning.emplace_back(t, 0.0f);
}

std::string PanelNotifications::CountdownText() const {
  return countDownGroup != nullptr && countDownGroup->alpha > 0 ? countdownText->text : std::string();
}

// ---- each frame ----

void PanelNotifications::Update() {
  if (!bound) return;
  const float dt = Time::DeltaTime();
  const bool running = MatchRunning();
  static OncePerSimulation entriesRoom;
  if (running && entriesRoom.FirstAsk()) KeepRoomForEntries();

  // The last ten seconds.
  UIManager* hudView = UIManager::instance;
  const Frame* f = UIManager::Verified();
  const SingletonPortal* portal = f != nullptr ? UIManager::Portal(*f) : nullptr;
  if (running && hudView != nullptr && portal != nullptr && portal->portalActive) {
    const FP timerValue = hudView->GetCurrentPortalTimer();
    const int s = int(timerValue.raw >> 16);
    if (s < 0 || s > 10) {
      countDownGroup->alpha = 0;
      lastCount = -1;
    } else if (s != lastCount) {
      lastCount = s;
      countDownGroup->alpha = 1;
      countdownText->text = std::to_string(s);
      countdownText->color = Color::Lerp({1, 1, 1, 1}, {1, 0.15f, 0.2f, 1}, 1 - float(s) / 10.0f);
      countClock = 0;
    } else if (timerValue.raw <= 0) {
      countDownGroup->alpha = 0;
    }
  }
  if (countDownGroup->alpha > 0) {
    // Pops in over 0.2 s, holds 0.4 s, shrinks away over 0.2 s.
    countClock += dt;
    const float grow = OutBack(std::clamp(countClock / 0.2f, 0.0f, 1.0f));
    const float shrink = std::clamp((countClock - 0.6f) / 0.2f, 0.0f, 1.0f);
    const float scale = std::max(0.0f, grow * (1 - shrink));
    countdownText->transform().SetLocalScale({scale, scale, 1});
  }

  // The feed: one entry starts once the one before has arrived.
  if (running && _canShowPushNotification && queuedCount > 0) {
    _canShowPushNotification = false;
    Waiting& first = _queue[queuedFirst];
    queuedFirst = (queuedFirst + 1) % kMaxQueued;
    --queuedCount;
    // Taken out of its place (the storage is swapped, not made), which a notification
    // queued while the entry is built may take again.
    const PushNotificationType type = first.type;
    std::swap(shownInfo, first.info);
    SetupPushNotification(type, shownInfo);
  }
  for (size_t i = 0; i < _onScreen.size();) {
    Entry& e = _onScreen[i];
    e.y += (e.targetY - e.y) * std::clamp(dt / 0.1f, 0.0f, 1.0f);
    if (!e.arrived) {
      e.age += dt;
      const float t = std::clamp(e.age / 0.4f, 0.0f, 1.0f);
      e.x = -kEntryWidth + kEntryWidth * OutBack(t);
      if (t >= 1) {
        e.arrived = true;
        e.age = 0;
        _canShowPushNotification = true;
      }
    } else if (!e.leaving) {
      e.age += dt;
      if (e.age > kTimeOnScreen) {
        e.leaving = true;
        e.age = 0;
      }
    } else {
      e.age += dt;
      const float t = std::clamp(e.age / 0.4f, 0.0f, 1.0f);
      e.x = -kEntryWidth * InBack(t);
      if (t >= 1) {
        if (spareTexts.size() < spareTexts.capacity()) spareTexts.push_back(std::move(e.text->text));
        GameObject::Destroy(e.object);
        _onScreen.erase(_onScreen.begin() + long(i));
        continue;
      }
    }
    if (auto* rt = e.object->GetComponent<RectTransform>()) rt->anchoredPosition = {e.x, e.y};
    ++i;
  }

  // The toast: 0.5 s in, the hold, 1 s out; a rising toast climbs 50 over 1.5 s.
  if (toastClock >= 0) {
    toastClock += dt;
    const float in = std::clamp(toastClock / 0.5f, 0.0f, 1.0f);
    const float out = std::clamp((toastClock - 0.5f - toastHold) / 1.0f, 0.0f, 1.0f);
    notification->alpha = in * (1 - out);
    if (toastRises && notificationRect != nullptr) {
      const float r = std::clamp((toastClock - 0.1f) / 1.5f, 0.0f, 1.0f);
      notificationRect->anchoredPosition.y = toastBaseY + 50 * (1 - std::pow(1 - r, 3.0f));
    }
    if (out >= 1) {
      toastClock = -1;
      _notificationActive = false;
    }
  }

  // The kill banner: the burst grows and fades, the text flashes in, holds, fades.
  if (bannerClock >= 0) {
    bannerClock += dt;
    const float t = bannerClock;
    const float grow = OutBack(std::clamp(t / 1.0f, 0.0f, 1.0f));
    youKilled->transform().SetLocalScale({1 + grow, 1 + grow, 1});
    if (auto* image = youKilled->GetComponent<Image>()) image->color.a = 0.8f * (1 - std::clamp((t - 0.5f) / 0.8f, 0.0f, 1.0f));
    if (t >= 1.0f) hud::SetShown(youKilled, false);
    const float textIn = std::clamp((t - 0.5f) / 0.1f, 0.0f, 1.0f), textOut = std::clamp((t - 3.0f) / 0.5f, 0.0f, 1.0f);
    notification->alpha = textIn * (1 - textOut);
    if (t >= 3.5f) bannerClock = -1;
  }

  StepNotice(timeNotice, dt);
  StepNotice(finalNotice, dt);

  for (size_t i = 0; i < expRunning.size();) {
    auto& [t, clock] = expRunning[i];
    clock += dt;
    if (auto* rt = t->gameObject()->GetComponent<RectTransform>()) rt->anchoredPosition = {0, clock * clock * 2 * 30};
    if (clock >= 2) {
      if (auto* rt = t->gameObject()->GetComponent<RectTransform>()) rt->anchoredPosition = {0, 0};
      hud::SetShown(t->gameObject(), false);
      availableExpTexts.push_back(t);
      expRunning.erase(expRunning.begin() + long(i));
      if (!expQueue.empty()) {
        const std::string amount = expQueue.front();
        expQueue.pop_front();
        Text* next = availableExpTexts.front();
        availableExpTexts.erase(availableExpTexts.begin());
        next->text = amount;
        hud::SetShown(next->gameObject(), true);
        expRunning.emplace_back(next, 0.0f);
      }
      continue;
    }
    ++i;
  }
  for (size_t i = 0; i < noAmmoRunning.size();) {
    auto& [t, clock] = noAmmoRunning[i];
    clock += dt;
    if (auto* rt = t->gameObject()->GetComponent<RectTransform>()) rt->anchoredPosition = {0, 100 * clock};
    t->color = Color::Lerp({0.93f, 0, 0.38f, 1}, {0.93f, 0, 0.38f, 0}, std::min(1.0f, clock));
    if (clock >= 1) {
      hud::SetShown(t->gameObject(), false);
      availableNoAmmoTexts.push_back(t);
      noAmmoRunning.erase(noAmmoRunning.begin() + long(i));
      continue;
    }
    ++i;
  }
}

}  // namespace ht
