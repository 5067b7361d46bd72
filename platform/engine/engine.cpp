/*
 * Builds and tears down the subsystems and drives them one frame at a time. RunFrame advances the
 * clocks, then walks through the phases in a fixed order, running component callbacks, sequences,
 * tweens and phase hooks. The constructor publishes the engine through the current pointer, on
 * which Engine::Current and the Time facade depend, and the destructor withdraws it after the
 * objects are torn down.
 */
#include "platform/engine/engine.h"

#include <cstdlib>
#include <stdexcept>

#include "platform/engine/device.h"
#include "platform/engine/engine_internal.h"
#include "platform/engine/localisation.h"
#include "platform/engine/log.h"
#include "platform/engine/preferences.h"
#include "platform/engine/recorder.h"
#include "platform/engine/resources.h"
#include "platform/engine/tween.h"

namespace ht {

namespace {
Engine* current = nullptr;

// A variable that is set but empty counts as unset. With just HOME=/home/player the result is
// /home/player/.local/share/hollowtide; without HOME, the userdata folder under the working
// directory is the last resort.
std::filesystem::path ResolveUserDataDir(const std::filesystem::path& configured) {
  if (!configured.empty()) return configured;
  if (const char* dir = std::getenv("HT_USER_DATA_DIR"); dir != nullptr && *dir != '\0') return dir;
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg != nullptr && *xdg != '\0')
    return std::filesystem::path(xdg) / "hollowtide";
  if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0')
    return std::filesystem::path(home) / ".local" / "share" / "hollowtide";
  return std::filesystem::current_path() / "userdata";
}
}  // namespace

Engine::Engine(EngineSettings settings)
    : maxFixedSteps(settings.maxFixedStepsPerFrame),
      clock(settings.deviceClock ? settings.deviceClock : std::make_shared<SystemDeviceClock>()),
      dataDir(ResolveUserDataDir(settings.userDataDir)) {
  if (current != nullptr) throw std::logic_error("only one Engine may exist at a time");
  current = this;
  GameObject::NoteHierarchyChange();
  frameTime.fixedDeltaTime = settings.fixedDeltaTime > 0 ? settings.fixedDeltaTime : 0.02;
  objectLifecycle = std::make_unique<Lifecycle>();
  sceneSystem = std::make_unique<SceneSystem>();
  sequenceScheduler = std::make_unique<SequenceScheduler>();
  prefs = std::make_unique<PreferencesStore>(dataDir / "preferences.json");
  resourceRegistry = std::make_unique<ResourceRegistry>();
  platformRecorder = std::make_unique<PlatformRecorder>();
  tweenSystem = std::make_unique<TweenSystem>();
  localisationTables = std::make_unique<Localisation>();
  if (settings.device) {
    State<Device>().Apply(*settings.device);
  } else if (const char* file = std::getenv("HT_DEVICE_PROFILE"); file != nullptr && *file != '\0') {
    try {
      State<Device>().Apply(DeviceProfile::LoadFile(file));
    } catch (const std::exception& e) {
      EngineLog::Error(std::string("device profile: ") + e.what() + "; using the default device");
    }
  }
}

Engine::~Engine() {
  try {
    // Sequences and tweens stop first so that none of them acts on objects while these are being
    // destroyed.
    sequenceScheduler->StopAll();
    tweenSystem->KillAll(false);
    // Objects still get OnDisable/OnDestroy; scene listeners hear nothing of the shutdown.
    sceneSystem->loadedSignal.Clear();
    sceneSystem->unloadedSignal.Clear();
    sceneSystem->activeChangedSignal.Clear();
    sceneSystem->UnloadEverything();
    prefs->Save();
  } catch (const std::exception& e) {
    EngineLog::Error(std::string("engine shutdown: ") + e.what());
  }
  sequenceScheduler.reset();
  objectLifecycle->EndOfFrame();
  // Cleared only after the object callbacks have run, since those may use the facades. The
  // remaining members are destroyed after this body, so their destructors cannot call
  // Engine::Current.
  current = nullptr;
  GameObject::NoteHierarchyChange();
}

Engine& Engine::Current() {
  if (current == nullptr) throw std::logic_error("no Engine exists");
  return *current;
}

bool Engine::Exists() { return current != nullptr; }

ListenerId Engine::AddPhaseHook(FramePhase hookPhase, std::function<void()> hook) {
  // Ids are unique across phases: the phase is kept in the low bits.
  ListenerId id = hooks[static_cast<int>(hookPhase)].Add(std::move(hook));
  return id * 8 + static_cast<int>(hookPhase);
}

// Undoes the packing of AddPhaseHook: hook 5 of Update (phase 2) was handed out as 5 * 8 + 2 = 42,
// and 42 % 8 = 2, 42 / 8 = 5. The factor 8 leaves room for phase values 0 to 7.
void Engine::RemovePhaseHook(ListenerId id) { hooks[id % 8].Remove(id / 8); }

void Engine::RunHooks(FramePhase hookPhase) { hooks[static_cast<int>(hookPhase)].Invoke(); }

void Engine::RunComponents(FramePhase componentPhase) {
  switch (componentPhase) {
    case FramePhase::FixedUpdate: objectLifecycle->ForEachLive(kFixedUpdatePass, [](Component& c) { c.FixedUpdate(); }); break;
    case FramePhase::Update: objectLifecycle->ForEachLive(kUpdatePass, [](Component& c) { c.Update(); }); break;
    case FramePhase::LateUpdate: objectLifecycle->ForEachLive(kLateUpdatePass, [](Component& c) { c.LateUpdate(); }); break;
    default: break;
  }
}

void Engine::RunFrame(double unscaledDeltaSeconds) {
  if (runningFrame) throw std::logic_error("RunFrame called from inside a frame");
  if (unscaledDeltaSeconds < 0) unscaledDeltaSeconds = 0;
  runningFrame = true;
  // Its destructor runs on every way out, so an exception from a component or hook does not leave
  // runningFrame set and block later frames.
  struct Done {
    Engine& e;
    ~Done() { e.runningFrame = false; e.phase = FramePhase::EndOfFrame; }
  } done{*this};

  FrameTime& t = frameTime;
  ++t.frameCount;
  t.unscaledDeltaTime = unscaledDeltaSeconds;
  t.unscaledTime += unscaledDeltaSeconds;
  t.deltaTime = unscaledDeltaSeconds * t.timeScale;
  t.time += t.deltaTime;
  clock->OnFrame(unscaledDeltaSeconds);

  sceneSystem->Process();

  phase = FramePhase::Input;
  RunHooks(FramePhase::Input);

  phase = FramePhase::FixedUpdate;
  objectLifecycle->RunPendingStarts();
  double frameDelta = t.deltaTime;
  int steps = 0;
  // During the steps deltaTime holds the fixed step, so Time::DeltaTime matches it inside
  // FixedUpdate. From zero, 0.05 s of game time with 0.02 steps runs two steps and leaves 0.01 s
  // for later frames; the 1e-9 absorbs rounding in the summed times.
  while (t.fixedTime + t.fixedDeltaTime <= t.time + 1e-9 && steps < maxFixedSteps) {
    t.fixedTime += t.fixedDeltaTime;
    t.deltaTime = t.fixedDeltaTime;
    RunComponents(FramePhase::FixedUpdate);
    RunHooks(FramePhase::FixedUpdate);
    ++steps;
  }
  // A first frame of 1 s with 0.02 steps and a limit of 8 stops at 0.16, then fixedTime jumps to
  // 1.0 and the missed steps never run.
  if (steps == maxFixedSteps && t.fixedTime + t.fixedDeltaTime <= t.time) t.fixedTime = t.time;  // drop the backlog
  t.deltaTime = frameDelta;

  phase = FramePhase::Update;
  objectLifecycle->RunPendingStarts();
  RunComponents(FramePhase::Update);
  RunHooks(FramePhase::Update);

  phase = FramePhase::Sequences;
  sequenceScheduler->Tick(FramePhase::Sequences);
  RunHooks(FramePhase::Sequences);

  phase = FramePhase::Animation;
  tweenSystem->Update(t.deltaTime, t.unscaledDeltaTime);
  RunHooks(FramePhase::Animation);

  phase = FramePhase::LateUpdate;
  RunComponents(FramePhase::LateUpdate);
  RunHooks(FramePhase::LateUpdate);

  phase = FramePhase::EndOfFrame;
  sequenceScheduler->Tick(FramePhase::EndOfFrame);
  RunHooks(FramePhase::EndOfFrame);
  if (prefs->hasUnsavedChanges()) prefs->Save();
  // Must stay last, since the sequences and hooks above may still refer to objects destroyed
  // during this frame.
  objectLifecycle->EndOfFrame();
}

void Engine::RunFrames(int count, double unscaledDeltaSeconds) {
  for (int i = 0; i < count; ++i) RunFrame(unscaledDeltaSeconds);
}

void Engine::RunFor(double seconds, double unscaledDeltaSeconds) {
  if (unscaledDeltaSeconds <= 0) throw std::invalid_argument("RunFor needs a positive frame step");
  // Measured in unscaled time, so a time scale of 0 cannot make the loop endless. RunFor(0.1) at
  // 1/60 runs six frames; the 1e-9 in the test prevents a seventh caused by rounding.
  double end = frameTime.unscaledTime + seconds;
  while (frameTime.unscaledTime + 1e-9 < end) RunFrame(unscaledDeltaSeconds);
}

void Engine::SetApplicationFocus(bool hasFocus) {
  focused = hasFocus;
  objectLifecycle->ForEachLive(kEveryPass, [&](Component& c) { c.OnApplicationFocus(hasFocus); });
}

// The flag changes before the callbacks, so isPaused() already gives the new value inside them.
// Pausing saves at once, as a suspended app may be ended without reaching Quit.
void Engine::SetApplicationPause(bool isPausedNow) {
  paused = isPausedNow;
  objectLifecycle->ForEachLive(kEveryPass, [&](Component& c) { c.OnApplicationPause(isPausedNow); });
  if (isPausedNow) prefs->Save();
}

void Engine::Quit() {
  if (quitting) return;
  // Set before the callbacks so that a component calling Quit from OnApplicationQuit returns at
  // once instead of recursing.
  quitting = true;
  objectLifecycle->ForEachLive(kEveryPass, [](Component& c) { c.OnApplicationQuit(); });
  prefs->Save();
}

// ---- Time facade ----

float Time::DeltaTime() { return static_cast<float>(Engine::Current().time().deltaTime); }
double Time::GameTime() { return Engine::Current().time().time; }
float Time::UnscaledDeltaTime() { return static_cast<float>(Engine::Current().time().unscaledDeltaTime); }
double Time::UnscaledTime() { return Engine::Current().time().unscaledTime; }
float Time::TimeScale() { return static_cast<float>(Engine::Current().time().timeScale); }
// Negative scales become 0, so game time can stand still but not run backwards. A running frame
// has already computed its deltaTime; the new scale applies from the next RunFrame.
void Time::SetTimeScale(float scale) { Engine::Current().time().timeScale = scale < 0 ? 0 : scale; }
float Time::FixedDeltaTime() { return static_cast<float>(Engine::Current().time().fixedDeltaTime); }
int64_t Time::FrameCount() { return Engine::Current().time().frameCount; }
DeviceClock::TimePoint Time::UtcNow() { return Engine::Current().deviceClock().UtcNow(); }
DeviceClock::TimePoint Time::LocalNow() { return Engine::Current().deviceClock().LocalNow(); }
const FrameTime& Time::Frame() { return Engine::Current().time(); }

}  // namespace ht
