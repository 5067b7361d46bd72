#include "client/services/analytics_manager.h"

#include <exception>

#include <fmt/format.h>

#include "client/foundation/game_settings.h"
#include "platform/device/analytics_service.h"
#include "platform/engine/device.h"
#include "platform/engine/log.h"

namespace ht {

std::string FtueStepName(int32_t step) {
  switch (static_cast<FTUE_STEP_NAME>(step)) {
    case FTUE_STEP_NAME::NoName: return "NoName";
    case FTUE_STEP_NAME::InitialLoad: return "InitialLoad";
    case FTUE_STEP_NAME::EndTweeners: return "EndTweeners";
    case FTUE_STEP_NAME::EndTerms: return "EndTerms";
    case FTUE_STEP_NAME::EndLoadVersion: return "EndLoadVersion";
    case FTUE_STEP_NAME::EndLoadGameInfo: return "EndLoadGameInfo";
    case FTUE_STEP_NAME::EndCloudConnection: return "EndCloudConnection";
    case FTUE_STEP_NAME::EndLoadPlayer: return "EndLoadPlayer";
    case FTUE_STEP_NAME::EndLoadAssetBundles: return "EndLoadAssetBundles";
    case FTUE_STEP_NAME::EndLoadScene: return "EndLoadScene";
    case FTUE_STEP_NAME::EndLoading: return "EndLoading";
    case FTUE_STEP_NAME::GoPortal: return "GoPortal";
  }
  return fmt::format("Tutorial{}", step);
}

PersistentDataObject& PersistentDataObject::instance() {
  static PersistentDataObject store;
  return store;
}

void PersistentDataObject::InitParameters() { *this = PersistentDataObject{}; }

std::string PersistentDataObject::GetString(const std::string& key) const {
  auto it = strings.find(key);
  return it == strings.end() ? std::string{} : it->second;
}
int32_t PersistentDataObject::GetInt(const std::string& key) const {
  auto it = ints.find(key);
  return it == ints.end() ? 0 : it->second;
}
float PersistentDataObject::GetFloat(const std::string& key) const {
  auto it = floats.find(key);
  return it == floats.end() ? 0.0f : it->second;
}
bool PersistentDataObject::GetBool(const std::string& key) const {
  auto it = bools.find(key);
  return it != bools.end() && it->second;
}

std::map<std::string, std::string> PersistentDataObject::All() const {
  std::map<std::string, std::string> all;
  for (const auto& [k, v] : strings) all[k] = v;
  for (const auto& [k, v] : ints) all[k] = std::to_string(v);
  for (const auto& [k, v] : floats) all[k] = fmt::format("{}", v);
  for (const auto& [k, v] : bools) all[k] = v ? "true" : "false";
  return all;
}

AnalyticsManager& AnalyticsManager::instance() {
  static AnalyticsManager manager;
  return manager;
}

void AnalyticsManager::Send(const std::string& name, const std::map<std::string, std::string>& extra) {
  try {
    AnalyticsService::Event event{name, PersistentDataObject::instance().All()};
    for (const auto& [k, v] : extra) event.parameters[k] = v;
    AnalyticsService::Shared().Send(std::move(event));
  } catch (const std::exception& e) {
    EngineLog::Warning(fmt::format("analytics event '{}' not sent: {}", name, e.what()));
  }
}

void AnalyticsManager::FtueStepEvent() {
  try {
    const int32_t current = PersistentDataObject::instance().FtueStep();
    int32_t last = progress.last ? progress.last() : fallbackLast;
    while (last < current) {
      ++last;
      Send("ftue_step", {{"step", std::to_string(last)}, {"step_name", FtueStepName(last)}});
      if (progress.store)
        progress.store(last);
      else
        fallbackLast = last;
    }
  } catch (const std::exception& e) {
    EngineLog::Warning(fmt::format("first-time-user step not reported: {}", e.what()));
  }
}

void AnalyticsManager::LoadingEvent() { Send("loading_mark"); }

void AnalyticsManager::DeviceInfo() {
  try {
    Send("device_info", {{"device_memory", std::to_string(SystemInfo::systemMemorySize())}, {"device_model", SystemInfo::deviceModel()}});
  } catch (const std::exception& e) {
    EngineLog::Warning(fmt::format("device information not reported: {}", e.what()));
  }
}

void AnalyticsManager::Settings() {
  try {
    Send("settings", {{"quality", std::to_string(GameSettings::Quality())},
                      {"fps", std::to_string(GameSettings::FPS())},
                      {"quality_auto", GameSettings::QualityAuto() ? "true" : "false"}});
  } catch (const std::exception& e) {
    EngineLog::Warning(fmt::format("settings not reported: {}", e.what()));
  }
}

void AnalyticsManager::FirstOpen() { Send("first_open"); }
void AnalyticsManager::PlayerLoaded() { Send("player_loaded"); }
void AnalyticsManager::SceneLoaded() { Send("scene_loaded"); }

}  // namespace ht
