// Entity prototypes and materialisation.
//
// An entity prototype is a list of component authoring forms. Creating an
// entity from a prototype materialises each form into its component and adds
// it to the new entity. A map's entities are created in two passes: first
// one entity per map entity, then the components, so that references between
// map entities (by map entity id) resolve whatever their order.
//
// Authoring forms implement ComponentPrototype (the game's forms share their
// field conversions in simulation/model/authoring.h); authoring errors are
// collected in the context, never thrown.
#pragma once

#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/simengine/frame.h"

namespace ht {

// A reference, inside authoring data, to another entity of the same map or
// prototype: its position in the map's (or prototype's) entity list; -1 = none.
struct MapEntityId {
  int32_t value = -1;
  constexpr bool IsNone() const { return value < 0; }
  friend constexpr bool operator==(MapEntityId, MapEntityId) = default;
};

class MaterializationContext {
 public:
  MaterializationContext() = default;
  explicit MaterializationContext(std::vector<EntityRef> created) : created_(std::move(created)) {}

  // The entity created for a map entity id; none for -1 or an unknown id.
  EntityRef Resolve(MapEntityId id) const {
    if (id.value < 0 || size_t(id.value) >= created_.size()) return {};
    return created_[size_t(id.value)];
  }
  void SetCreated(std::vector<EntityRef> created) { created_ = std::move(created); }
  void ReportError(std::string message) { errors_.push_back(std::move(message)); }
  const std::vector<std::string>& Errors() const { return errors_; }

 private:
  std::vector<EntityRef> created_;
  std::vector<std::string> errors_;
};

class ComponentPrototype {
 public:
  virtual ~ComponentPrototype() = default;
  // The component's type name ("WeaponFields"); the form is "<name>_Prototype".
  virtual const char* ComponentName() const = 0;
  // Materialises the form and sets the component on `entity`, replacing one
  // that is there (Replaced) or adding it (Added).
  virtual AddResult AddToEntity(Frame& f, EntityRef entity, MaterializationContext& ctx) const = 0;
};

struct EntityPrototype {
  std::string name;
  std::vector<std::shared_ptr<const ComponentPrototype>> components;
};

// Creates one entity from a prototype (map entity ids inside resolve to none
// unless the context knows them).
EntityRef CreateFromPrototype(Frame& f, const EntityPrototype& prototype,
                              MaterializationContext* ctx = nullptr);

// Creates every entity of a map or multi-entity prototype, in list order, and
// returns them (index = map entity id).
std::vector<EntityRef> MaterializeAll(Frame& f, std::span<const EntityPrototype> entities,
                                      MaterializationContext& ctx);

}  // namespace ht
