/*
 * Keeps the state of the simulated device and answers Screen, Application and SystemInfo calls
 * from it. A DeviceProfile starts from defaults, takes overrides from JSON, and Device::Apply
 * installs it. The static facades hold nothing themselves: they go through Device::Current to the
 * current Engine's Device, so they need a live Engine. The native size lives in the profile and
 * the render size beside it; Screen::safeArea converts from the first to the second.
 */
#include "platform/engine/device.h"

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include <fmt/core.h>
#include <stdexcept>

#include "platform/engine/engine.h"

namespace ht {

namespace {
// Used in both directions: ToString finds the name of a value, FromJsonText the value of a name.
// The match is exact, so "portrait" in a profile is rejected.
constexpr std::pair<ScreenOrientation, const char*> kOrientationNames[] = {
    {ScreenOrientation::Unknown, "Unknown"},
    {ScreenOrientation::Portrait, "Portrait"},
    {ScreenOrientation::PortraitUpsideDown, "PortraitUpsideDown"},
    {ScreenOrientation::LandscapeLeft, "LandscapeLeft"},
    {ScreenOrientation::LandscapeRight, "LandscapeRight"},
    {ScreenOrientation::AutoRotation, "AutoRotation"},
};

// Copies one optional field. An absent key leaves out at its default, but a key present with null
// counts as a wrong type and throws. The library's exception becomes a std::runtime_error naming
// the field, the type LoadFile catches to add the file name.
template <class T>
void Read(const nlohmann::json& doc, const char* key, T& out) {
  if (!doc.contains(key)) return;
  try {
    out = doc.at(key).get<T>();
  } catch (const nlohmann::json::exception&) {
    throw std::runtime_error(std::string("field '") + key + "' has the wrong type");
  }
}
}  // namespace

// The alternative stored here decides how FormatProperty prints the entry. Text is wrapped in
// std::string because a bare literal is a pointer, which older variant rules turn into the bool
// alternative.
std::map<std::string, SystemValue> DeviceProfile::DefaultSystemInfo() {
  return {
      {"batteryLevel", SystemValue{-1.0}},
      {"batteryStatus", SystemValue{std::string("Unknown")}},
      {"constantBufferOffsetAlignment", SystemValue{false}},
      {"copyTextureSupport", SystemValue{std::string("Basic, Copy3D, DifferentTypes, TextureToRT, RTToTexture")}},
      {"graphicsDeviceType", SystemValue{std::string("Null")}},
      {"graphicsMemorySize", SystemValue{int64_t{1024}}},
      {"graphicsMultiThreaded", SystemValue{false}},
      {"graphicsShaderLevel", SystemValue{int64_t{45}}},
      {"graphicsUVStartsAtTop", SystemValue{false}},
      {"hasDynamicUniformArrayIndexingInFragmentShaders", SystemValue{true}},
      {"hasHiddenSurfaceRemovalOnGPU", SystemValue{false}},
      {"hasMipMaxLevel", SystemValue{true}},
      {"hdrDisplaySupportFlags", SystemValue{std::string("None")}},
      {"maxComputeBufferInputsCompute", SystemValue{int64_t{8}}},
      {"maxComputeBufferInputsDomain", SystemValue{int64_t{0}}},
      {"maxComputeBufferInputsGeometry", SystemValue{int64_t{0}}},
      {"maxComputeBufferInputsHull", SystemValue{int64_t{0}}},
      {"maxComputeBufferInputsVertex", SystemValue{int64_t{0}}},
      {"maxComputeWorkGroupSize", SystemValue{int64_t{1024}}},
      {"maxComputeWorkGroupSizeXYZ", SystemValue{std::string("1024, 1024, 64")}},
      {"maxCubemapSize", SystemValue{int64_t{8192}}},
      {"maxTextureSize", SystemValue{int64_t{8192}}},
      {"npotSupport", SystemValue{std::string("Full")}},
      {"processorCount", SystemValue{int64_t{8}}},
      {"processorFrequency", SystemValue{int64_t{2400}}},
      {"renderingThreadingMode", SystemValue{std::string("Direct")}},
      {"systemMemorySize", SystemValue{int64_t{4096}}},
      {"supportedRandomWriteTargetCount", SystemValue{int64_t{8}}},
      {"supportedRenderTargetCount", SystemValue{int64_t{8}}},
      {"supports2DArrayTextures", SystemValue{true}},
      {"supports32bitsIndexBuffer", SystemValue{true}},
      {"supports3DRenderTextures", SystemValue{true}},
      {"supports3DTextures", SystemValue{true}},
      {"supportsAsyncCompute", SystemValue{false}},
      {"supportsAsyncGPUReadback", SystemValue{false}},
      {"supportsCompressed3DTextures", SystemValue{false}},
      {"supportsComputeShaders", SystemValue{false}},
      {"supportsConservativeRaster", SystemValue{false}},
      {"supportsCubemapArrayTextures", SystemValue{false}},
      {"supportsGeometryShaders", SystemValue{false}},
      {"supportsGpuRecorder", SystemValue{false}},
      {"supportsGraphicsFence", SystemValue{false}},
      {"supportsHardwareQuadTopology", SystemValue{false}},
      {"supportsInstancing", SystemValue{true}},
      {"supportsMipStreaming", SystemValue{true}},
      {"supportsMotionVectors", SystemValue{true}},
      {"supportsMultisampleAutoResolve", SystemValue{false}},
      {"supportsMultisampled2DArrayTextures", SystemValue{false}},
      {"supportsMultisampledTextures", SystemValue{int64_t{1}}},
      {"supportsMultiview", SystemValue{false}},
      {"supportsRawShadowDepthSampling", SystemValue{true}},
      {"supportsRayTracing", SystemValue{false}},
      {"supportsSeparatedRenderTargetsBlend", SystemValue{true}},
      {"supportsSetConstantBuffer", SystemValue{true}},
      {"supportsShadows", SystemValue{true}},
      {"supportsSparseTextures", SystemValue{false}},
      {"supportsTessellationShaders", SystemValue{false}},
      {"supportsTextureWrapMirrorOnce", SystemValue{int64_t{1}}},
      {"usesLoadStoreActions", SystemValue{false}},
      {"usesReversedZBuffer", SystemValue{true}},
  };
}

std::string ToString(ScreenOrientation orientation) {
  for (const auto& [value, name] : kOrientationNames)
    if (value == orientation) return name;
  // A value outside the table, such as one cast from the integer 9, prints as its number.
  return std::to_string(static_cast<int32_t>(orientation));
}

DeviceProfile DeviceProfile::FromJsonText(std::string_view text) {
  // The final false turns parse exceptions off: malformed text gives a discarded value, rejected
  // below together with valid JSON that is not an object.
  nlohmann::json doc = nlohmann::json::parse(text, nullptr, false);
  if (doc.is_discarded() || !doc.is_object()) throw std::runtime_error("not a JSON object");
  DeviceProfile p;
  Read(doc, "systemMemoryMB", p.systemMemoryMB);
  Read(doc, "screenWidth", p.screenWidth);
  Read(doc, "screenHeight", p.screenHeight);
  Read(doc, "dpi", p.dpi);
  Read(doc, "deviceModel", p.deviceModel);
  Read(doc, "deviceName", p.deviceName);
  Read(doc, "deviceUniqueIdentifier", p.deviceUniqueIdentifier);
  Read(doc, "operatingSystem", p.operatingSystem);
  Read(doc, "processorCount", p.processorCount);
  Read(doc, "processorType", p.processorType);
  Read(doc, "graphicsDeviceName", p.graphicsDeviceName);
  Read(doc, "graphicsMemoryMB", p.graphicsMemoryMB);
  // Checked after overrides are merged with the defaults, so a profile giving one side is judged
  // with the default for the other. Zero must be refused because Screen::safeArea divides by both.
  if (p.screenWidth <= 0 || p.screenHeight <= 0) throw std::runtime_error("the screen size must be positive");
  if (p.systemMemoryMB < 0) throw std::runtime_error("field 'systemMemoryMB' must not be negative");
  if (doc.contains("orientation")) {
    std::string name;
    Read(doc, "orientation", name);
    bool known = false;
    for (const auto& [value, valueName] : kOrientationNames)
      if (name == valueName) {
        p.orientation = value;
        known = true;
      }
    if (!known) throw std::runtime_error("unknown orientation '" + name + "'");
  }
  // Must follow the screen size and precede the safeArea block below, which overrides single
  // members of this whole-screen rectangle. On a 1080 x 2400 screen, {"y": 80, "height": 2320}
  // yields {0, 80, 1080, 2320}.
  p.safeArea = {0, 0, static_cast<float>(p.screenWidth), static_cast<float>(p.screenHeight)};
  if (doc.contains("systemInfo")) {
    const auto& info = doc.at("systemInfo");
    if (!info.is_object()) throw std::runtime_error("field 'systemInfo' must be an object");
    // Entries replace defaults of the same name or add new ones. The integer test has to come
    // before is_number, which is true for integers too: 2 is stored as a count, 2.0 as a double.
    // Null, lists and nested objects throw.
    for (const auto& [name, value] : info.items()) {
      if (value.is_boolean())
        p.systemInfo[name] = value.get<bool>();
      else if (value.is_number_integer())
        p.systemInfo[name] = value.get<int64_t>();
      else if (value.is_number())
        p.systemInfo[name] = value.get<double>();
      else if (value.is_string())
        p.systemInfo[name] = value.get<std::string>();
      else
        throw std::runtime_error("systemInfo '" + name + "' must be a flag, a number or a name");
    }
  }
  if (doc.contains("safeArea")) {
    const auto& area = doc.at("safeArea");
    if (!area.is_object()) throw std::runtime_error("field 'safeArea' must be an object");
    Read(area, "x", p.safeArea.x);
    Read(area, "y", p.safeArea.y);
    Read(area, "width", p.safeArea.width);
    Read(area, "height", p.safeArea.height);
  }
  return p;
}

DeviceProfile DeviceProfile::LoadFile(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw std::runtime_error(file.string() + ": cannot be opened");
  std::stringstream text;
  text << in.rdbuf();
  // Failures are rethrown with the path in front, giving messages like "phone.json: unknown
  // orientation 'Sideways'".
  try {
    return FromJsonText(text.str());
  } catch (const std::runtime_error& e) {
    throw std::runtime_error(file.string() + ": " + e.what());
  }
}

Device& Device::Current() { return Engine::Current().State<Device>(); }

// Orientation and safe area arrive with the profile, but fullScreen, the target frame rate, the
// sleep timeout and the SetResolution count stay as they were.
void Device::Apply(const DeviceProfile& profile) {
  current = profile;
  renderWidth = profile.screenWidth;
  renderHeight = profile.screenHeight;
}

// Drops a render size chosen earlier through SetResolution. Orientation and safe area are not
// derived from the new size; they change through SetOrientation and SetSafeArea.
void Device::SetScreenSize(int32_t width, int32_t height) {
  current.screenWidth = width;
  current.screenHeight = height;
  renderWidth = width;
  renderHeight = height;
}

int32_t Screen::width() { return Device::Current().renderWidth; }
int32_t Screen::height() { return Device::Current().renderHeight; }
// Sizes below 1 become 1, so SetResolution(0, 720) renders at 1 x 720. The profile is not touched,
// and the counter goes up even when the size stays the same.
void Screen::SetResolution(int32_t width, int32_t height, bool fullScreen) {
  Device& d = Device::Current();
  d.renderWidth = width > 0 ? width : 1;
  d.renderHeight = height > 0 ? height : 1;
  d.fullScreen = fullScreen;
  ++d.setResolutionCalls;
}
bool Screen::fullScreen() { return Device::Current().fullScreen; }
ScreenOrientation Screen::orientation() { return Device::Current().profile().orientation; }
Rect Screen::safeArea() {
  // Reported in render pixels, like width() and height().
  const Device& d = Device::Current();
  const auto& p = d.profile();
  // Each axis has its own factor, as the render size need not keep the native proportions. At 960
  // x 540 on a 1920 x 1080 screen both are 0.5, and a safe area of {100, 0, 1720, 1080} is
  // reported as {50, 0, 860, 540}.
  float sx = static_cast<float>(d.renderWidth) / static_cast<float>(p.screenWidth);
  float sy = static_cast<float>(d.renderHeight) / static_cast<float>(p.screenHeight);
  return {p.safeArea.x * sx, p.safeArea.y * sy, p.safeArea.width * sx, p.safeArea.height * sy};
}
float Screen::dpi() { return Device::Current().profile().dpi; }
Vector2 Screen::nativeSize() {
  const auto& p = Device::Current().profile();
  return {static_cast<float>(p.screenWidth), static_cast<float>(p.screenHeight)};
}

// These settings are stored on the Device and read back; Engine::RunFrame takes its step from the
// caller and does not look at them.
int32_t Application::targetFrameRate() { return Device::Current().targetFrameRate; }
void Application::SetTargetFrameRate(int32_t framesPerSecond) { Device::Current().targetFrameRate = framesPerSecond; }
bool Application::runInBackground() { return Device::Current().runInBackground; }
void Application::SetRunInBackground(bool run) { Device::Current().runInBackground = run; }
int32_t Screen::sleepTimeout() { return Device::Current().sleepTimeout; }
void Screen::SetSleepTimeout(int32_t timeout) { Device::Current().sleepTimeout = timeout; }

int32_t SystemInfo::systemMemorySize() { return Device::Current().profile().systemMemoryMB; }
// The string getters return references into the current profile. A later Device::Apply assigns
// over those strings, so copy a value that must outlive a device change.
const std::string& SystemInfo::deviceModel() { return Device::Current().profile().deviceModel; }
const std::string& SystemInfo::deviceName() { return Device::Current().profile().deviceName; }
const std::string& SystemInfo::deviceUniqueIdentifier() { return Device::Current().profile().deviceUniqueIdentifier; }
const std::string& SystemInfo::operatingSystem() { return Device::Current().profile().operatingSystem; }
int32_t SystemInfo::processorCount() { return Device::Current().profile().processorCount; }
const std::string& SystemInfo::processorType() { return Device::Current().profile().processorType; }
const std::string& SystemInfo::graphicsDeviceName() { return Device::Current().profile().graphicsDeviceName; }
int32_t SystemInfo::graphicsMemorySize() { return Device::Current().profile().graphicsMemoryMB; }

std::optional<SystemValue> SystemInfo::Property(std::string_view name) {
  const DeviceProfile& p = Device::Current().profile();
  // These three come from the typed fields before the map is searched, so they agree with the
  // getters above, and a systemInfo entry of the same name does not affect the result.
  if (name == "systemMemorySize") return SystemValue{int64_t{p.systemMemoryMB}};
  if (name == "graphicsMemorySize") return SystemValue{int64_t{p.graphicsMemoryMB}};
  if (name == "processorCount") return SystemValue{int64_t{p.processorCount}};
  auto it = p.systemInfo.find(std::string(name));
  if (it == p.systemInfo.end()) return std::nullopt;
  return it->second;
}

std::string SystemInfo::FormatProperty(std::string_view name) {
  auto value = Property(name);
  if (!value) return {};
  if (const bool* b = std::get_if<bool>(&*value)) return *b ? "True" : "False";
  if (const int64_t* i = std::get_if<int64_t>(&*value)) return std::to_string(*i);
  // fmt prints the shortest form that reads back as the same double, 0.85 as "0.85", where
  // std::to_string would give "0.850000".
  if (const double* d = std::get_if<double>(&*value)) return fmt::format("{}", *d);
  return std::get<std::string>(*value);
}

}  // namespace ht
