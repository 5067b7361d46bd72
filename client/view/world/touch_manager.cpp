/*
 * Turns the engine's polled touches into per-finger signals, with one DoUpdate per
 * EventsManager::OnUpdate while the component is enabled. The finger table and the began signal
 * are function-local statics shared by the whole program, so listeners need no TouchManager object
 * to reach them. A Began phase creates a finger's entry, and later phases look it up by finger id.
 */
#include "client/view/world/touch_manager.h"

#include <cmath>

#include "client/foundation/events_manager.h"
#include "platform/engine/clock.h"

namespace ht {

Signal<const Touch&>& TouchManager::OnBeganTouch() {
  static Signal<const Touch&> began;
  return began;
}

std::map<int32_t, std::shared_ptr<TouchManager::TouchEvents>>& TouchManager::touchEvents() {
  static std::map<int32_t, std::shared_ptr<TouchEvents>> events;
  return events;
}

void TouchManager::OnEnable() {
  if (subscribed) return;
  subscribed = true;
  EventsManager::OnUpdate.Subscribe(EventsManager::ActionEvent(this, &TouchManager::DoUpdate));
}

void TouchManager::OnDisable() {
  if (!subscribed) return;
  subscribed = false;
  EventsManager::OnUpdate.Unsubscribe(EventsManager::ActionEvent(this, &TouchManager::DoUpdate));
}

void TouchManager::DoUpdate() {
  auto& table = touchEvents();
  for (const Touch& touch : Input::touches()) {
    if (touch.phase == TouchPhase::Began) {
      auto events = std::make_shared<TouchEvents>();
      // Stored before OnBeganTouch fires, so that a listener can find the entry in touchEvents()
      // and add its handlers. A leftover entry for the same finger id is replaced.
      table[touch.fingerId] = events;
      OnBeganTouch().Invoke(touch);
      // After the listeners: the finger's entry goes when it ends or is cancelled.
      const int32_t finger = touch.fingerId;
      auto finished = [finger](const Touch&) {
        auto& t = touchEvents();
        if (auto it = t.find(finger); it != t.end()) {
          it->second->OnMovedTouch.Clear();
          it->second->OnStationaryTouch.Clear();
          it->second->OnEndedTouch.Clear();
          it->second->OnCanceledTouch.Clear();
          t.erase(it);
        }
      };
      events->OnCanceledTouch.Add(finished);
      events->OnEndedTouch.Add(finished);
      events->beganPosition = touch.position;
      events->beganTime = Time::GameTime();
      continue;
    }
    auto it = table.find(touch.fingerId);
    // A finger with no entry, such as one already down when the component was enabled, is ignored
    // until it begins anew.
    if (it == table.end()) continue;
    // The finished handler erases the map entry during Invoke, which invalidates the iterator, so
    // the code below uses only this copy.
    std::shared_ptr<TouchEvents> events = it->second;  // kept alive while its handlers run
    switch (touch.phase) {
      case TouchPhase::Moved: events->OnMovedTouch.Invoke(touch); break;
      case TouchPhase::Stationary: events->OnStationaryTouch.Invoke(touch); break;
      case TouchPhase::Ended: {
        // Both limits are strict: a finger lifted 60 across and 80 down from its start has moved
        // exactly 100, so it is no short touch however quick.
        const float dx = touch.position.x - events->beganPosition.x, dy = touch.position.y - events->beganPosition.y;
        if (std::sqrt(dx * dx + dy * dy) < shortTouchDistance && Time::GameTime() < events->beganTime + shortTouchTime)
          events->OnShortTouch.Invoke(touch);
        events->OnEndedTouch.Invoke(touch);
        break;
      }
      case TouchPhase::Canceled: events->OnCanceledTouch.Invoke(touch); break;
      case TouchPhase::Began: break;
    }
  }
}

}  // namespace ht
