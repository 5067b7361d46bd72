// The analytics wrapper: the in-memory parameter store (PersistentDataObject) and the
// reporter (AnalyticsManager) that sends named events with the store's parameters to the
// device's analytics service. Reporting never fails its caller: every event method
// catches what goes wrong and logs it.
//
//   PersistentDataObject::instance().SetString("load_mark", "EndTerms");
//   AnalyticsManager::instance().LoadingEvent();
//
// First-time-user steps are reported once per device: the last reported step is the
// app object's (read and stored through `progress`), and FtueStepEvent reports every step
// after it up to the store's current one.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>

namespace ht {

enum class FTUE_STEP_NAME : int32_t {
  NoName = 0,
  InitialLoad = 1,
  EndTweeners = 2,
  EndTerms = 3,
  EndLoadVersion = 4,
  EndLoadGameInfo = 5,
  EndCloudConnection = 6,
  EndLoadPlayer = 7,
  EndLoadAssetBundles = 8,
  EndLoadScene = 9,
  EndLoading = 10,
  // 11 to 29: the tutorial's phases.
  GoPortal = 30,
};
// The step's name as reported ("EndTerms"); a tutorial phase reads "Tutorial<N>".
std::string FtueStepName(int32_t step);

class PersistentDataObject {
 public:
  static PersistentDataObject& instance();

  // Every parameter back to its default (none stored, the current step 0).
  void InitParameters();
  void SetString(const std::string& key, const std::string& value) { strings[key] = value; }
  void SetInt(const std::string& key, int32_t value) { ints[key] = value; }
  void SetFloat(const std::string& key, float value) { floats[key] = value; }
  void SetBool(const std::string& key, bool value) { bools[key] = value; }
  std::string GetString(const std::string& key) const;
  int32_t GetInt(const std::string& key) const;
  float GetFloat(const std::string& key) const;
  bool GetBool(const std::string& key) const;
  void SetFtueStep(int32_t step) { ftueStep = step; }
  int32_t FtueStep() const { return ftueStep; }
  // Every stored parameter as text, by name.
  std::map<std::string, std::string> All() const;

 private:
  std::map<std::string, std::string> strings;
  std::map<std::string, int32_t> ints;
  std::map<std::string, float> floats;
  std::map<std::string, bool> bools;
  int32_t ftueStep = 0;
};

class AnalyticsManager {
 public:
  // The last first-time-user step reported on this device: read, and store a new one.
  struct Progress {
    std::function<int32_t()> last;
    std::function<void(int32_t)> store;
  };
  static inline Progress progress;

  static AnalyticsManager& instance();

  void FtueStepEvent();  // "ftue_step" per step not reported yet, up to the current one
  void LoadingEvent();   // "loading_mark" with `load_mark`
  void DeviceInfo();     // "device_info"
  void Settings();       // "settings"
  void FirstOpen();      // "first_open" with `first_open_date`
  void PlayerLoaded();   // "player_loaded"
  void SceneLoaded();    // "scene_loaded" (local matches)
  // Any other event with the store's parameters and the extra ones given.
  void Send(const std::string& name, const std::map<std::string, std::string>& extra = {});

 private:
  int32_t fallbackLast = 0;  // without an app object: this run only
};

}  // namespace ht
