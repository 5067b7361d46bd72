// Reading component authoring forms from JSON.
//
// A reader turns one component's JSON object into its authoring form; the
// registry finds readers by component name ("Transform3D"). The engine
// registers readers for its own components (RegisterEngineReaders); the game
// registers its own. A reader reports every problem through the context,
// which names the file, entity and component, and returns null when the
// form cannot be built.
//
// Value forms accepted in JSON:
//   fixed point - a number (1.25), a decimal text ("1.25") or {"RawValue": n}
//   3D vector   - [x, y, z], {"x":..,"y":..,"z":..} or "@marker" (a point
//                 named in the map's floor plan)
//   entity id   - the name of another entity of the same map or prototype,
//                 its index, or null for none
//   static collider index - a number, or the collider's name
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "platform/simengine/physics_scene.h"
#include "platform/simengine/prototype.h"

namespace ht {

class PrototypeReadContext {
 public:
  std::string file;
  std::string element;  // e.g. entity "door1", component "Transform3D"
  std::vector<std::string>* errors = nullptr;
  const std::map<std::string, int32_t>* entityIds = nullptr;
  const std::map<std::string, FPVector3>* markers = nullptr;
  const PhysicsSceneData* physics = nullptr;

  void Error(const std::string& what) const;
  // Errors for fields of `j` that are not in `allowed`; false when j is not an object.
  bool CheckFields(const nlohmann::json& j, std::initializer_list<const char*> allowed) const;

  // Each returns `fallback` when the field is absent, and reports a value of the wrong form.
  FP ReadFP(const nlohmann::json& j, const char* field, FP fallback = {}) const;
  FPVector3 ReadVector3(const nlohmann::json& j, const char* field, FPVector3 fallback = {}) const;
  int32_t ReadInt(const nlohmann::json& j, const char* field, int32_t fallback = 0) const;
  bool ReadBool(const nlohmann::json& j, const char* field, bool fallback = false) const;
  std::string ReadString(const nlohmann::json& j, const char* field, std::string fallback = {}) const;
  MapEntityId ReadEntityId(const nlohmann::json& j, const char* field) const;
  int32_t ReadStaticColliderIndex(const nlohmann::json& j, const char* field) const;

  // The value forms alone (what = a label for messages).
  bool ParseFP(const nlohmann::json& v, const std::string& what, FP& out) const;
  bool ParseVector3(const nlohmann::json& v, const std::string& what, FPVector3& out) const;
};

using PrototypeReader = std::function<std::shared_ptr<const ComponentPrototype>(
    const nlohmann::json&, PrototypeReadContext&)>;

class PrototypeReaderRegistry {
 public:
  void Register(const std::string& componentName, PrototypeReader reader) {
    readers_[componentName] = std::move(reader);
  }
  const PrototypeReader* Find(const std::string& componentName) const {
    auto it = readers_.find(componentName);
    return it == readers_.end() ? nullptr : &it->second;
  }

 private:
  std::map<std::string, PrototypeReader> readers_;
};

// An authoring form that is the component value itself (for components whose
// form needs no conversion at materialisation).
template <class T>
class PlainComponentPrototype : public ComponentPrototype {
 public:
  PlainComponentPrototype(const char* name, const T& value) : name_(name), value_(value) {}
  const char* ComponentName() const override { return name_; }
  AddResult AddToEntity(Frame& f, EntityRef entity, MaterializationContext&) const override {
    return f.Set<T>(entity, value_);
  }
  const T& Value() const { return value_; }

 private:
  const char* name_;
  T value_;
};

// Readers of Transform3D, PhysicsCollider3D, CharacterController3D and NavMeshPathfinder.
void RegisterEngineReaders(PrototypeReaderRegistry& registry);

// Reads {"name": .., "components": {"Name": {...}, ...}} into a prototype.
bool ReadEntityPrototype(const nlohmann::json& j, const PrototypeReaderRegistry& registry,
                         PrototypeReadContext& ctx, EntityPrototype& out);

}  // namespace ht
