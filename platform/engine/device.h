// The device the client runs on and its screen: system memory, the native screen size,
// the orientation and the safe area (the part of the screen no notch or rounded corner
// covers), plus what the system-information service reports. Tests set it through
// EngineSettings::device or Device::Current(); a run can take it from a profile file.
//
// Screen is what game code reads and sets: the render size (SetResolution changes what
// width() and height() report; the native size stays in the profile), the target frame
// rate, orientation and safe area. SystemInfo reads the profile.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <variant>

#include "platform/engine/math.h"

namespace ht {

enum class ScreenOrientation : int32_t {
  Unknown = 0, Portrait = 1, PortraitUpsideDown = 2, LandscapeLeft = 3, LandscapeRight = 4, AutoRotation = 5
};

// A value of the system-information service: a flag, a count, a number or a name.
using SystemValue = std::variant<bool, int64_t, double, std::string>;

struct DeviceProfile {
  int32_t systemMemoryMB = 4096;
  int32_t screenWidth = 1920, screenHeight = 1080;  // native pixels, in the current orientation
  ScreenOrientation orientation = ScreenOrientation::LandscapeLeft;
  Rect safeArea{0, 0, 1920, 1080};
  float dpi = 400;
  std::string deviceModel = "Headless Phone";
  std::string deviceName = "headless";
  std::string deviceUniqueIdentifier = "00000000000000000000000000000000";
  std::string operatingSystem = "Linux";
  int32_t processorCount = 8;
  std::string processorType = "x86_64";
  std::string graphicsDeviceName = "Headless Renderer";
  int32_t graphicsMemoryMB = 1024;
  // Everything else the system-information service reports (battery, graphics
  // capabilities, ...), by property name; a profile file's "systemInfo" object overrides
  // entries. Memory sizes and the processor count come from the fields above.
  std::map<std::string, SystemValue> systemInfo = DefaultSystemInfo();
  static std::map<std::string, SystemValue> DefaultSystemInfo();

  // A JSON object with any of the fields above (orientation by name, safeArea as
  // {x, y, width, height}); a missing safe area is the whole screen. Throws
  // std::runtime_error naming the file and the field when it cannot be used.
  static DeviceProfile LoadFile(const std::filesystem::path& file);
  static DeviceProfile FromJsonText(std::string_view text);  // same, from text
};

std::string ToString(ScreenOrientation orientation);

// The engine's device state.
class Device {
 public:
  static Device& Current();
  // Takes a new device; the render size returns to the native size.
  void Apply(const DeviceProfile& profile);
  const DeviceProfile& profile() const { return current; }

  // What the system reports as it happens.
  void SetOrientation(ScreenOrientation orientation) { current.orientation = orientation; }
  void SetSafeArea(Rect area) { current.safeArea = area; }
  // A new native size (a turn between portrait and landscape, a resized window); the
  // render size follows it.
  void SetScreenSize(int32_t width, int32_t height);

  int32_t renderWidth = 1920, renderHeight = 1080;
  bool fullScreen = true;
  int32_t targetFrameRate = -1;  // -1: the platform's default
  int32_t sleepTimeout = -2;     // Screen::SystemSetting
  bool runInBackground = false;
  int32_t setResolutionCalls = 0;

 private:
  DeviceProfile current;
};

class Screen {
 public:
  static int32_t width();
  static int32_t height();
  static void SetResolution(int32_t width, int32_t height, bool fullScreen);
  static bool fullScreen();
  static ScreenOrientation orientation();
  static Rect safeArea();  // in render pixels, like width() and height()
  static float dpi();
  static Vector2 nativeSize();
  // Whether the screen dims and sleeps: NeverSleep, SystemSetting, or seconds.
  static constexpr int32_t NeverSleep = -1;
  static constexpr int32_t SystemSetting = -2;
  static int32_t sleepTimeout();
  static void SetSleepTimeout(int32_t timeout);
};

class Application {
 public:
  static int32_t targetFrameRate();
  static void SetTargetFrameRate(int32_t framesPerSecond);
  // Whether the app keeps running while it is in the background.
  static bool runInBackground();
  static void SetRunInBackground(bool run);
};

class SystemInfo {
 public:
  static int32_t systemMemorySize();  // MB
  static const std::string& deviceModel();
  static const std::string& deviceName();
  static const std::string& deviceUniqueIdentifier();
  static const std::string& operatingSystem();
  static int32_t processorCount();
  static const std::string& processorType();
  static const std::string& graphicsDeviceName();
  static int32_t graphicsMemorySize();  // MB
  // A property by name; nothing for a name the service does not know.
  static std::optional<SystemValue> Property(std::string_view name);
  // As a screen shows it: flags "True"/"False", counts in decimal, numbers in the
  // default format, names as they are; "" for an unknown property.
  static std::string FormatProperty(std::string_view name);
};

}  // namespace ht
