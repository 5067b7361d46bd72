// TestEvents: a developer component that writes one diagnostic line ("CHECK EVENT: " and
// the type name) for every simulation event of a fixed list as the client receives it.
// It changes nothing in the game. The running game's event dispatcher comes from the
// simulation bridge, a layer above, through `dispatcher`.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/engine/component.h"

namespace ht {

class EventDispatcher;

class TestEvents : public Component {
 public:
  static inline std::function<EventDispatcher*()> dispatcher;
  static const std::vector<std::string>& EventNames();  // the 63 listened types, in order

  void OnEnable() override;
  void OnDisable() override;

  size_t subscriptionCount() const { return subscriptions.size(); }
  int64_t linesWritten() const { return lines; }

 private:
  EventDispatcher* subscribedTo = nullptr;
  std::vector<int> subscriptions;
  int64_t lines = 0;
};

}  // namespace ht
