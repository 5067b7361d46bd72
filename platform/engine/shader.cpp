/*
 * Backs the static Shader calls with the ShaderGlobals held by the current engine, so state
 * follows whichever engine is current. Setters store the value first and then note the call with
 * its values as text; getters look names up without inserting or noting anything. Floats, colors
 * and vectors live in separate maps, so one name can hold a value of each type at once.
 */
#include "platform/engine/shader.h"

#include <fmt/core.h>

#include "platform/engine/engine.h"
#include "platform/engine/recorder.h"

namespace ht {

namespace {
// The views may point at strings built in the caller's argument list, which last only until this
// call returns.
void Note(std::string_view call, std::initializer_list<std::string_view> values) {
  Engine::Current().recorder().Record("renderer", "", call, values);
}
}  // namespace

ShaderGlobals& ShaderGlobals::Current() { return Engine::Current().State<ShaderGlobals>(); }

const Shader* Shader::Find(std::string_view name) {
  auto& shaders = ShaderGlobals::Current().shaders;
  auto it = shaders.find(name);
  // The map owns the Shader, so callers must not delete the pointer, and later calls with this
  // name return the same one.
  if (it == shaders.end()) it = shaders.emplace(std::string(name), std::make_unique<Shader>(std::string(name))).first;
  return it->second.get();
}

void Shader::SetGlobalFloat(std::string_view name, float value) {
  ShaderGlobals::Current().floats[std::string(name)] = value;
  Note("SetGlobalFloat", {std::string(name), FormatValue(value)});
}
void Shader::SetGlobalColor(std::string_view name, Color value) {
  ShaderGlobals::Current().colors[std::string(name)] = value;
  Note("SetGlobalColor", {std::string(name), fmt::format("{},{},{},{}", value.r, value.g, value.b, value.a)});
}
void Shader::SetGlobalVector(std::string_view name, Vector3 v) {
  ShaderGlobals::Current().vectors[std::string(name)] = v;
  Note("SetGlobalVector", {std::string(name), fmt::format("{},{},{}", v.x, v.y, v.z)});
}
void Shader::EnableKeyword(std::string_view keyword) {
  // Keywords are a set, not a count: after two enables, one disable turns the keyword off.
  ShaderGlobals::Current().keywords.emplace(keyword);
  Note("EnableKeyword", {std::string(keyword)});
}
void Shader::DisableKeyword(std::string_view keyword) {
  auto& k = ShaderGlobals::Current().keywords;
  if (auto it = k.find(keyword); it != k.end()) k.erase(it);
  // Noted even when the keyword was not enabled.
  Note("DisableKeyword", {std::string(keyword)});
}

float Shader::GetGlobalFloat(std::string_view name) {
  const auto& m = ShaderGlobals::Current().floats;
  auto it = m.find(name);
  // A stored 0 looks the same as a missing name here; HasGlobal tells them apart.
  return it == m.end() ? 0.0f : it->second;
}
Color Shader::GetGlobalColor(std::string_view name) {
  const auto& m = ShaderGlobals::Current().colors;
  auto it = m.find(name);
  return it == m.end() ? Color{0, 0, 0, 0} : it->second;
}
Vector3 Shader::GetGlobalVector(std::string_view name) {
  const auto& m = ShaderGlobals::Current().vectors;
  auto it = m.find(name);
  return it == m.end() ? Vector3{} : it->second;
}
bool Shader::HasGlobal(std::string_view name) {
  const auto& g = ShaderGlobals::Current();
  return g.floats.find(name) != g.floats.end() || g.colors.find(name) != g.colors.end() ||
         g.vectors.find(name) != g.vectors.end();
}
bool Shader::IsKeywordEnabled(std::string_view keyword) {
  const auto& k = ShaderGlobals::Current().keywords;
  return k.find(keyword) != k.end();
}

}  // namespace ht
