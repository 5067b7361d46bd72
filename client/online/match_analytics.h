// What the match flow reports to analytics: the local match's scene loaded
// and the integer parameter "reconected_times" (the player's reconnects).
// The analytics service installs its own form; until then the headless one
// records what it is told, for tests and tools.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace ht {

class MatchAnalytics {
 public:
  virtual ~MatchAnalytics() = default;
  virtual void SceneLoaded() = 0;
  virtual void AddToInt(const std::string& parameter, int amount) = 0;

  static MatchAnalytics& Get();
  static void Install(MatchAnalytics* analytics);  // null: the headless form
};

class HeadlessMatchAnalytics final : public MatchAnalytics {
 public:
  std::vector<std::string> events;
  std::map<std::string, int> ints;
  void SceneLoaded() override { events.push_back("scene_loaded"); }
  void AddToInt(const std::string& parameter, int amount) override { ints[parameter] += amount; }
  void Clear() { *this = HeadlessMatchAnalytics{}; }
  static HeadlessMatchAnalytics& Instance();
};

}  // namespace ht
