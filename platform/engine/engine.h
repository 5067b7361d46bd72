// Engine: the headless stand-in for the 3D engine's run time. Exactly one exists while
// client code runs (tests make one per case); the static facades (Time, SceneManager,
// PlayerPrefs, Resources, ...) refer to it.
//
// One frame, RunFrame(step), in this fixed order:
//   1. clocks advance (game time by step * time scale), scene loads/unloads progress
//   2. Input           input hooks
//   3. FixedUpdate     as many fixed steps as game time allows (components, then hooks)
//   4. Update          components by execution order, then hooks
//   5. Sequences       timed sequences and delayed calls
//   6. Animation       tweens, then hooks (animators)
//   7. LateUpdate      components, then hooks
//   8. EndOfFrame      end-of-frame waits, hooks, preferences saved if changed,
//                      memory of destroyed objects released
// Pending Start calls run before the fixed steps and again before Update.
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <typeindex>

#include "platform/engine/clock.h"
#include "platform/engine/signal.h"

namespace ht {

class PreferencesStore;
class ResourceRegistry;
class PlatformRecorder;
class TweenSystem;
class Localisation;
class SceneSystem;
class SequenceScheduler;
class Lifecycle;

enum class FramePhase { Input, FixedUpdate, Update, Sequences, Animation, LateUpdate, EndOfFrame };

struct DeviceProfile;

struct EngineSettings {
  // Folder of the preferences file. Empty: $HT_USER_DATA_DIR, else
  // $XDG_DATA_HOME/hollowtide, else $HOME/.local/share/hollowtide.
  std::filesystem::path userDataDir;
  double fixedDeltaTime = 0.02;
  int maxFixedStepsPerFrame = 8;  // keeps a long frame from stalling the loop
  std::shared_ptr<DeviceClock> deviceClock;  // null: SystemDeviceClock
  // The device the client runs on. Empty: the profile file named by $HT_DEVICE_PROFILE,
  // else DeviceProfile's defaults.
  std::shared_ptr<const DeviceProfile> device;
};

class Engine {
 public:
  explicit Engine(EngineSettings settings = {});
  ~Engine();  // destroys every object (OnDisable/OnDestroy run) and saves preferences
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  static Engine& Current();  // throws std::logic_error when none exists
  static bool Exists();

  void RunFrame(double unscaledDeltaSeconds);
  void RunFrames(int count, double unscaledDeltaSeconds);
  // Frames of the given step until at least `seconds` of real time passed.
  void RunFor(double seconds, double unscaledDeltaSeconds = 1.0 / 60.0);
  FramePhase currentPhase() const { return phase; }
  bool inFrame() const { return runningFrame; }

  // Platform work that belongs to a phase (input pumps, animators, network polling).
  ListenerId AddPhaseHook(FramePhase phase, std::function<void()> hook);
  void RemovePhaseHook(ListenerId id);

  // Application notifications, delivered to every active and enabled component.
  void SetApplicationFocus(bool hasFocus);
  void SetApplicationPause(bool paused);
  void Quit();  // OnApplicationQuit, then preferences are saved
  bool isQuitting() const { return quitting; }
  bool isFocused() const { return focused; }
  bool isPaused() const { return paused; }

  FrameTime& time() { return frameTime; }
  DeviceClock& deviceClock() { return *clock; }
  const std::filesystem::path& userDataDir() const { return dataDir; }
  PreferencesStore& preferences() { return *prefs; }
  ResourceRegistry& resources() { return *resourceRegistry; }
  PlatformRecorder& recorder() { return *platformRecorder; }
  TweenSystem& tweens() { return *tweenSystem; }
  Localisation& localisation() { return *localisationTables; }
  SceneSystem& scenes() { return *sceneSystem; }
  SequenceScheduler& sequences() { return *sequenceScheduler; }
  Lifecycle& lifecycle() { return *objectLifecycle; }

  // The state object of one platform concern (device, quality, lighting, canvases, ...),
  // created on first use and kept until the engine and all its objects are gone.
  template <class T>
  T& State() {
    auto& slot = states[std::type_index(typeid(T))];
    if (!slot) slot = std::make_shared<T>();
    return *static_cast<T*>(slot.get());
  }

 private:
  void RunHooks(FramePhase phase);
  void RunComponents(FramePhase phase);

  std::map<std::type_index, std::shared_ptr<void>> states;  // first member: destroyed last
  FrameTime frameTime;
  int maxFixedSteps;
  std::shared_ptr<DeviceClock> clock;
  std::filesystem::path dataDir;
  FramePhase phase = FramePhase::EndOfFrame;
  bool runningFrame = false;
  bool quitting = false, focused = true, paused = false;
  Signal<> hooks[7];
  std::unique_ptr<Lifecycle> objectLifecycle;
  std::unique_ptr<SceneSystem> sceneSystem;
  std::unique_ptr<SequenceScheduler> sequenceScheduler;
  std::unique_ptr<PreferencesStore> prefs;
  std::unique_ptr<ResourceRegistry> resourceRegistry;
  std::unique_ptr<PlatformRecorder> platformRecorder;
  std::unique_ptr<TweenSystem> tweenSystem;
  std::unique_ptr<Localisation> localisationTables;
};

}  // namespace ht
