// UiTouchReport: how a screen of any layer reports the button, tab or link a player
// touched ("PLAY", "options_sound", "inbox_community_Discord") to analytics, without
// depending on the services layer: the services install the sink at start, and a report
// before that (or in a test without them) goes nowhere.
//
//   UiTouchReport::Report(replay ? "REPLAY" : "PLAY");
#pragma once

#include <functional>
#include <string>

namespace ht {

struct UiTouchReport {
  static inline std::function<void(const std::string& element)> sink;
  static void Report(const std::string& element) {
    if (sink) sink(element);
  }
};

}  // namespace ht
