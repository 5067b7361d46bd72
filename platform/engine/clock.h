// The engine's clocks. Frames are driven by whoever owns the Engine (the app's main loop,
// or a test) with an explicit real-time step, so tests run minutes of game time in
// milliseconds and every clock below moves only when a frame runs.
//
//   game time      scaled by Time::TimeScale(); what gameplay timers and WaitSeconds use.
//   unscaled time  real seconds since start-up as the frames report them; WaitRealSeconds.
//   device clock   the device's wall clock (UTC and local); for time away from the app,
//                  notification scheduling and other local measures.
#pragma once

#include <chrono>
#include <cstdint>

namespace ht {

struct FrameTime {
  double time = 0;               // game time at the start of this frame (seconds)
  double deltaTime = 0;          // game time since the last frame (fixed step inside FixedUpdate)
  double unscaledTime = 0;       // real seconds since start-up
  double unscaledDeltaTime = 0;  // real seconds since the last frame
  double timeScale = 1;
  double fixedTime = 0;          // game time of the last fixed step
  double fixedDeltaTime = 0.02;  // length of one fixed step
  int64_t frameCount = 0;        // frames started so far; 1 during the first frame
};

// The device's wall clock. UtcNow is the absolute time; the offset gives local time.
class DeviceClock {
 public:
  using TimePoint = std::chrono::system_clock::time_point;
  virtual ~DeviceClock() = default;
  virtual TimePoint UtcNow() const = 0;
  virtual std::chrono::seconds UtcOffset() const = 0;
  TimePoint LocalNow() const { return UtcNow() + UtcOffset(); }
  // Called by the engine once per frame with the frame's real step.
  virtual void OnFrame(double unscaledDeltaSeconds) { (void)unscaledDeltaSeconds; }
};

// The real device clock (system time and the local time zone).
class SystemDeviceClock final : public DeviceClock {
 public:
  TimePoint UtcNow() const override;
  std::chrono::seconds UtcOffset() const override;
};

// A clock that tests set; it follows the frames' real steps unless told otherwise,
// so "the player was away for 60 seconds" is Advance(60) or one long frame.
class ManualDeviceClock final : public DeviceClock {
 public:
  explicit ManualDeviceClock(TimePoint utcStart = TimePoint{}, std::chrono::seconds utcOffset = {},
                             bool followFrames = true)
      : utc(utcStart), offset(utcOffset), follow(followFrames) {}
  TimePoint UtcNow() const override { return utc; }
  std::chrono::seconds UtcOffset() const override { return offset; }
  void OnFrame(double unscaledDeltaSeconds) override {
    if (follow) Advance(unscaledDeltaSeconds);
  }
  void Set(TimePoint utcNow) { utc = utcNow; }
  void SetUtcOffset(std::chrono::seconds utcOffset) { offset = utcOffset; }
  void Advance(double seconds) {
    utc += std::chrono::duration_cast<std::chrono::system_clock::duration>(
        std::chrono::duration<double>(seconds));
  }

 private:
  TimePoint utc;
  std::chrono::seconds offset;
  bool follow;
};

// What game code reads; all of it refers to the current Engine.
class Time {
 public:
  static float DeltaTime();
  static double GameTime();
  static float UnscaledDeltaTime();
  static double UnscaledTime();
  static double RealtimeSinceStartup() { return UnscaledTime(); }
  static float TimeScale();
  static void SetTimeScale(float scale);  // negative scales are taken as 0
  static float FixedDeltaTime();
  static int64_t FrameCount();
  static DeviceClock::TimePoint UtcNow();
  static DeviceClock::TimePoint LocalNow();
  static const FrameTime& Frame();
};

}  // namespace ht
