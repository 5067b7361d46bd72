// TarvoskUtils: the client's stateless helpers: countdown and date texts, rich-text
// colours, text filters, tween stopping, hierarchy searches, fixed-point angle
// arithmetic, list helpers, the sorting of catalogue items, preference flags and the
// device identifier. The logging operations deliberately do nothing: their output is
// discarded, so nothing (no request data, no ids) ever reaches a log through them.
//
// Durations are std::chrono::milliseconds; dates are system_clock time points read as
// calendar time without a zone (the server clock is zone-less).
#pragma once

#include <algorithm>
#include <array>
#include <optional>
#include <span>
#include <chrono>
#include <cstdint>
#include <random>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "client/foundation/crypt_manager.h"
#include "client/foundation/json_record.h"
#include "client/foundation/structs.h"
#include "platform/engine/math.h"
#include "platform/engine/tween.h"
#include "platform/simengine/fixed_point.h"
#include "simulation/model/game_info_data.h"

namespace ht {

class Transform;
class GameObject;

using OrderType = Structs::OrderType;

class TarvoskUtils {
 public:
  using Duration = std::chrono::milliseconds;
  using DateTime = std::chrono::time_point<std::chrono::system_clock, std::chrono::milliseconds>;

  // Logging: accepted and discarded.
  static void Log(std::string_view) {}
  static void Log(std::string_view, const Color&) {}
  static void Log(std::string_view, std::string_view, const Color&) {}
  static void LogError(std::string_view) {}
  static void DrawLine(const Vector3&, const Vector3&, const Color&, float) {}
  static void ShowMessage(std::string_view, std::string_view) {}
  static void ShowNoAdAvailable() {}

  // Time and date texts.
  static std::string FormatTime(Duration duration);
  static std::string ToDateString(DateTime date);      // "yyyy-MM-dd HH:mm:ss"
  // The same text written over `into`: a string that already held one takes it without allocating.
  static void WriteDateString(DateTime date, std::string& into);
  static std::string ToDateTimeString(DateTime date);  // ... + ".fff"
  static std::string ToStringDate(DateTime date);      // "yyyy - MM - dd HH: mm:ss"
  // Reads "yyyy-MM-dd HH:mm:ss"; false when the text is not in that form or not a date.
  static bool TryParseDateString(std::string_view text, DateTime& out);
  static int DateToInt(DateTime date);
  static int GetYearWeek(DateTime date);
  static bool DatesAreInTheSameWeek(DateTime a, DateTime b);
  static int CalculateGemCost(Duration duration);
  static int CalculateGemCost(double minutes);

  // Rich text and colours.
  static std::string GetHex(int index);
  static std::string RGBToHex(const Color& color);
  static Color HexToColor(std::string_view hex);
  static Color GetColorWithAlpha(Color color, float alpha);
  static std::string GetStringWithColor(std::string_view text, const Color& color);
  static std::string GetStringWithColor(std::string_view text, std::string_view hex);
  static std::string GetStringBold(std::string_view text);

  // Text.
  static std::string RemoveAllSpecialCharacters(const std::string& text);
  static std::string RemoveSpecialCharacters(const std::string& text);
  static std::string MyEscapeURL(std::string_view text);
  static std::string DecodeString(std::string_view text);  // throws std::invalid_argument
  static std::string GenerateRandomWord(int length);
  static float StringToFloat(std::string text);                // throws std::invalid_argument
  static std::string FloatToString(float value);
  static Vector2 StringToVector2(std::string_view text);       // throws std::invalid_argument
  static std::string Md5Sum(std::string_view text);
  // The digest of the text's bytes computed with `md5`, two lower-case digits per byte.
  static std::string GetMd5Hash(Md5& md5, std::string_view input);
  // The lines of the text resource at `path` (a TextAsset), split at CR LF, empty lines
  // dropped; throws std::invalid_argument when no text resource has the path.
  static std::vector<std::string> GetLinesFromFile(std::string_view path);
  static bool CheckInternet() { return true; }

  // Numbers and angles.
  static int MathMod(int a, int b);  // b > 0
  static float Remap(float value, float from1, float to1, float from2, float to2);
  static float RoundFloatDecimals(float r, float decimals);
  static Vector2 RoundVector2(Vector2 v, float decimals);
  static Vector3 RoundVector3(Vector3 v, float decimals);
  static Vector2 RoundVector(Vector2 v);
  static FP SimplifyAngle(FP angle);
  static FP SimplifyEuler(FP angle);
  static Vector3 SimplifyEuler(Vector3 euler);
  static FP Lerp180(FP a, FP b, FP t);
  static float FloatDistance(float a, float b) { return a > b ? a - b : b - a; }
  static float InverseLerp(Vector3 a, Vector3 b, Vector3 value);
  static float Eerp(float a, float b, float t);
  static bool IsLeft(Vector2 a, Vector2 b) { return a.y * b.x - a.x * b.y < 0; }
  static float DistanceLerp(Vector3 a, Vector3 b, float step);
  static Vector3 GetProjectionPointRay(Vector3 point, Vector3 origin, Vector3 end);
  static Vector3 GetProjectionPointSegment(Vector3 point, Vector3 origin, Vector3 end);
  // Euler angles in degrees, each reduced by 360 when above 180, then clamped to plus or
  // minus the clamp vector's component.
  static Quaternion ClampRotation(Vector3 eulerDegrees, Vector3 clamp);
  // centre + (right * radius) turned by t degrees about the forward axis.
  static Vector3 FindPointInRadius(Vector3 centre, float t, float radius);
  // Launch velocity from source to target at an elevation angle (radians) under gravity
  // (the y acceleration, negative); speed 0 when the target cannot be reached.
  static Vector3 CalculateVelocityToPosition(Vector3 source, Vector3 target, float angle,
                                             float gravity = kGravity);
  static Vector3 CalculatePositionAtTime(Vector3 velocity, float t, float gravity = kGravity);
  static Vector3 CalculateVelocityAtTime(Vector3 velocity, float angle, float t, float gravity = kGravity);
  // Half the summed lengths of the cross products of each triangle's edges; throws
  // std::invalid_argument for an index outside the vertices.
  static float CalculateSurfaceArea(const std::vector<Vector3>& vertices, const std::vector<int32_t>& triangles);
  // The pixels of a w by h image turned by a quarter turn (h by w): the pixel at column x,
  // row y goes to (w - 1 - x) * h + y when reverse is set, else to x * h + (h - 1 - y).
  static std::vector<uint32_t> rotateTextureGrid(const std::vector<uint32_t>& pixels, int w, int h,
                                                  bool reverse);
  static constexpr float kGravity = -9.81f;
  // Yaw angles in degrees, 0..360.
  static int GetRotateDirection(float yawA, float yawB);
  static bool Lotery(float percentage);

  // Objects.
  static Transform* FindChildByRecursion(Transform* parent, std::string_view name);
  static void SetLayerRecursively(GameObject* object, int layer);
  static std::vector<GameObject*> FindAllChild(Transform* parent, std::string_view name);

  // Tweens (a missing handle is ignored).
  static void StopTween(const TweenHandle& tween);
  static void StopTweener(const TweenHandle& tweener) { StopTween(tweener); }
  static void StopTweener(std::string_view identifier);
  static void StopSequence(const TweenHandle& sequence);
  static void CleanTweenList(std::vector<TweenHandle>& tweens);

  // Preference flags as the integers 1 and 0.
  static void SetBool(std::string_view key, bool value);
  static bool GetBool(std::string_view key);
  static bool GetBool(std::string_view key, bool defaultValue);

  // The device identifier: kept per installation in the preferences store.
  static std::string GetDeviceID();

  // Lists.
  static std::vector<int> ProgressiveList(int size);
  template <class T>
  static void Shuffle(std::vector<T>& list) {
    std::mt19937 generator(
        static_cast<uint32_t>(std::chrono::steady_clock::now().time_since_epoch().count()));
    for (size_t i = list.size(); i-- > 1;) {
      std::uniform_int_distribution<size_t> pick(0, i);
      std::swap(list[i], list[pick(generator)]);
    }
  }
  template <class T>
  static void ReduceList(std::vector<T>& list, size_t maxItems) {
    if (list.size() > maxItems) list.resize(maxItems);
  }
  template <class T, size_t N>
  static std::vector<T> ToList(const std::array<T, N>& array) {
    return std::vector<T>(array.begin(), array.end());
  }
  template <class T>
  static std::vector<T> ToList(std::span<const T> array) {
    return std::vector<T>(array.begin(), array.end());
  }
  // A record (one with JSON fields; the caller includes json_helpers.h) as bytes and back; nothing gives
  // nothing. FromByteArray throws a nlohmann::json::exception for bytes that are not a
  // record of that type.
  template <class T>
  static std::vector<uint8_t> ToByteArray(const T* record) {
    if (record == nullptr) return {};
    const std::string text = JsonText(*record);
    return std::vector<uint8_t>(text.begin(), text.end());
  }
  template <class T>
  static std::optional<T> FromByteArray(std::span<const uint8_t> bytes) {
    if (bytes.empty()) return std::nullopt;
    return JsonRead<T>(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  }

  // Catalogue items in an order: Date returns the list as given; Rarity, Type and
  // Alphabetic sort stably (equal keys keep their input order); other orders give nothing.
  static std::vector<GameInfoData::Item> SortByOrder(const std::vector<GameInfoData::Item>& items,
                                                     OrderType order);
  // The localised name of catalogue item `idItem` ("Item_" + four digits).
  static std::string ItemName(int idItem);
  static int CompareText(std::string_view a, std::string_view b);
};

}  // namespace ht
