// Shaders and the global shader state. A Shader is a named program that materials use;
// Shader::Find gives the one of a name (created on first use, so any name exists). The
// global values and keywords that every shader reads are kept here and read back by
// tests; each change is also recorded on the "renderer" channel of the recorder.
#pragma once

#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>

#include "platform/engine/math.h"

namespace ht {

class Shader {
 public:
  explicit Shader(std::string shaderName) : name(std::move(shaderName)) {}
  const std::string name;

  static const Shader* Find(std::string_view name);

  static void SetGlobalFloat(std::string_view name, float value);
  static void SetGlobalColor(std::string_view name, Color value);
  static void SetGlobalVector(std::string_view name, Vector3 value);
  static void EnableKeyword(std::string_view keyword);
  static void DisableKeyword(std::string_view keyword);

  static float GetGlobalFloat(std::string_view name);   // 0 when never set
  static Color GetGlobalColor(std::string_view name);   // transparent black when never set
  static Vector3 GetGlobalVector(std::string_view name);
  static bool HasGlobal(std::string_view name);
  static bool IsKeywordEnabled(std::string_view keyword);
};

// The engine's global shader state.
class ShaderGlobals {
 public:
  static ShaderGlobals& Current();
  std::map<std::string, float, std::less<>> floats;
  std::map<std::string, Color, std::less<>> colors;
  std::map<std::string, Vector3, std::less<>> vectors;
  std::set<std::string, std::less<>> keywords;
  std::map<std::string, std::unique_ptr<Shader>, std::less<>> shaders;
};

}  // namespace ht
