#include "platform/engine/recorder.h"

#include <fmt/core.h>

#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"

namespace ht {

std::string FormatValue(float value) { return fmt::format("{}", value); }

void PlatformRecorder::Record(std::string_view channel, std::string_view target, std::string_view call,
                              std::vector<std::string> values) {
  log.push_back({std::string(channel), std::string(target), std::string(call), std::move(values)});
}

std::vector<RecordedCall> PlatformRecorder::Find(std::string_view channel, std::string_view call) const {
  std::vector<RecordedCall> out;
  for (const auto& c : log)
    if (c.channel == channel && (call.empty() || c.call == call)) out.push_back(c);
  return out;
}

int PlatformRecorder::Count(std::string_view channel, std::string_view call, std::string_view firstValue) const {
  int n = 0;
  for (const auto& c : log)
    if (c.channel == channel && c.call == call &&
        (firstValue.empty() || (!c.values.empty() && c.values.front() == firstValue)))
      ++n;
  return n;
}

namespace {
PlatformRecorder& Rec() { return Engine::Current().recorder(); }
std::string NameOf(const GameObject* o) { return o != nullptr ? o->name : std::string(); }
}  // namespace

void SoundEngine::PostEvent(std::string_view eventName, const GameObject* on) {
  Rec().Record("sound", NameOf(on), "PostEvent", {std::string(eventName)});
}
void SoundEngine::SetState(std::string_view group, std::string_view state) {
  Rec().Record("sound", "", "SetState", {std::string(group), std::string(state)});
}
void SoundEngine::SetRtpcValue(std::string_view parameter, float value, const GameObject* on) {
  Rec().Record("sound", NameOf(on), "SetRtpcValue", {std::string(parameter), FormatValue(value)});
}
void SoundEngine::Suspend() { Rec().Record("sound", "", "Suspend"); }
void SoundEngine::WakeUp() { Rec().Record("sound", "", "WakeUp"); }

}  // namespace ht
