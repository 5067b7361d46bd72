// What the renderer, the particle systems and the sound engine are told. There is no
// renderer or mixer here: every call is recorded by name with its values, in order, so
// tests can assert what the game asked for.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/math.h"
#include "platform/engine/particle_system.h"  // ParticleSystem once lived here
#include "platform/engine/shader.h"  // Shader once lived here

namespace ht {

class GameObject;

struct RecordedCall {
  std::string channel;  // "sound", "renderer", "particles"
  std::string target;   // object name; empty for global calls
  std::string call;     // e.g. "PostEvent", "SetGlobalFloat", "Play"
  std::vector<std::string> values;
};

class PlatformRecorder {
 public:
  void Record(std::string_view channel, std::string_view target, std::string_view call,
              std::vector<std::string> values = {});
  const std::vector<RecordedCall>& calls() const { return log; }
  // Calls of a channel, optionally of one call name.
  std::vector<RecordedCall> Find(std::string_view channel, std::string_view call = {}) const;
  int Count(std::string_view channel, std::string_view call, std::string_view firstValue = {}) const;
  void Clear() { log.clear(); }

 private:
  std::vector<RecordedCall> log;
};

// The event-based sound engine: events, states and parameters posted by name.
class SoundEngine {
 public:
  static void PostEvent(std::string_view eventName, const GameObject* on = nullptr);
  static void SetState(std::string_view group, std::string_view state);
  static void SetRtpcValue(std::string_view parameter, float value, const GameObject* on = nullptr);
  static void Suspend();
  static void WakeUp();
};


std::string FormatValue(float value);

}  // namespace ht
