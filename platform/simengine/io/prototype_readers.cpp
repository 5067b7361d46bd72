/*
 * Turns JSON descriptions of components into component prototypes. The context's Parse methods
 * convert one JSON value and report failure, and the Read methods wrap such conversions so that a
 * bad field leaves a message and a usable fallback instead of stopping the read. The engine's
 * readers build their components from these methods, and ReadEntityPrototype picks a reader by
 * component name for each entry of an entity. Messages gather in one list shared through the
 * context, and the growth of that list decides whether an entity was read well.
 * RegisterEngineReaders has to run on a registry before the engine's component names can be found
 * in it.
 */
#include "platform/simengine/io/prototype_readers.h"

#include <cmath>
#include <nlohmann/json.hpp>

#include "platform/simengine/asset_database.h"
#include "platform/simengine/engine_components.h"

namespace ht {

using nlohmann::json;

// Without a list the message is dropped, so a caller that needs to learn of failures must supply
// one.
void PrototypeReadContext::Error(const std::string& what) const {
  std::string msg = file;
  if (!element.empty()) msg += ": " + element;
  msg += ": " + what;
  if (errors) errors->push_back(std::move(msg));
}

// False means only that the value is not an object. Unknown fields are reported but still give
// true, so the reader goes on and one pass can collect several mistakes; the added messages are
// what make ReadEntityPrototype fail.
bool PrototypeReadContext::CheckFields(const json& j, std::initializer_list<const char*> allowed) const {
  if (!j.is_object()) {
    Error("expected an object");
    return false;
  }
  for (auto it = j.begin(); it != j.end(); ++it) {
    bool known = false;
    for (const char* a : allowed) known |= it.key() == a;
    if (!known) Error("unknown field \"" + it.key() + "\"");
  }
  return true;
}

bool PrototypeReadContext::ParseFP(const json& v, const std::string& what, FP& out) const {
  if (v.is_number_integer()) {
    // The JSON library parses non-negative whole numbers as unsigned, and one above the int64
    // range would wrap in the conversion below: 18446744073709551615 would turn into -1 and look
    // valid. Hence the unsigned comparison comes first.
    const bool tooLarge = v.is_number_unsigned() && v.get<uint64_t>() > uint64_t(FP::kMaxWhole);
    if (tooLarge || !FP::TryFromInt(v.get<int64_t>(), out)) {
      Error(what + ": number out of range");
      return false;
    }
    return true;
  }
  if (v.is_number_float()) {
    double d = v.get<double>();
    // Must come before the rounding, as llround has no defined result for NaN, infinity or a value
    // its return type cannot hold.
    if (!std::isfinite(d) || std::fabs(d) > 1e12) {
      Error(what + ": number out of range");
      return false;
    }
    // Rounds to the nearest raw step, so a fraction that has no exact raw form is stored slightly
    // off.
    out = FP::FromRaw(std::llround(d * double(FP::kOneRaw)));
    return true;
  }
  if (v.is_string()) {
    if (FP::Parse(v.get<std::string>(), out)) return true;
    Error(what + ": \"" + v.get<std::string>() + "\" is not a decimal number");
    return false;
  }
  // The raw form is taken unscaled: a RawValue equal to FP::kOneRaw gives 1, the same as writing
  // 1.
  if (v.is_object() && v.size() == 1 && v.contains("RawValue") && v["RawValue"].is_number_integer()) {
    out = FP::FromRaw(v["RawValue"].get<int64_t>());
    return true;
  }
  Error(what + ": expected a number");
  return false;
}

// On failure `out` may already hold some components, because the three are parsed in order and the
// first bad one ends the chain. ReadVector3 therefore parses into a local and hands back either
// the whole vector or the fallback.
bool PrototypeReadContext::ParseVector3(const json& v, const std::string& what, FPVector3& out) const {
  if (v.is_string()) {
    std::string s = v.get<std::string>();
    // "@door" looks up "door". Without a marker table such a text gets the general message below.
    if (!s.empty() && s[0] == '@' && markers) {
      auto it = markers->find(s.substr(1));
      if (it != markers->end()) {
        out = it->second;
        return true;
      }
      Error(what + ": no marker named \"" + s.substr(1) + "\"");
      return false;
    }
    Error(what + ": expected [x, y, z] or \"@marker\"");
    return false;
  }
  if (v.is_array() && v.size() == 3)
    return ParseFP(v[0], what + "[0]", out.X) && ParseFP(v[1], what + "[1]", out.Y) &&
           ParseFP(v[2], what + "[2]", out.Z);
  if (v.is_object() && v.contains("x") && v.contains("y") && v.contains("z"))
    return ParseFP(v["x"], what + ".x", out.X) && ParseFP(v["y"], what + ".y", out.Y) &&
           ParseFP(v["z"], what + ".z", out.Z);
  Error(what + ": expected [x, y, z]");
  return false;
}

FP PrototypeReadContext::ReadFP(const json& j, const char* field, FP fallback) const {
  // A missing field is no error. The test is also needed because operator[] on a const JSON object
  // requires the key to exist.
  if (!j.contains(field)) return fallback;
  FP v;
  return ParseFP(j[field], std::string("field \"") + field + "\"", v) ? v : fallback;
}

FPVector3 PrototypeReadContext::ReadVector3(const json& j, const char* field, FPVector3 fallback) const {
  if (!j.contains(field)) return fallback;
  FPVector3 v;
  return ParseVector3(j[field], std::string("field \"") + field + "\"", v) ? v : fallback;
}

int32_t PrototypeReadContext::ReadInt(const json& j, const char* field, int32_t fallback) const {
  if (!j.contains(field)) return fallback;
  const json& v = j[field];
  // 3.0 is refused here, since the JSON library keeps it as a float.
  if (v.is_number_integer()) {
    int64_t x = v.get<int64_t>();
    if (x >= INT32_MIN && x <= INT32_MAX) return int32_t(x);
  }
  Error(std::string("field \"") + field + "\": expected a 32-bit whole number");
  return fallback;
}

bool PrototypeReadContext::ReadBool(const json& j, const char* field, bool fallback) const {
  if (!j.contains(field)) return fallback;
  if (j[field].is_boolean()) return j[field].get<bool>();
  Error(std::string("field \"") + field + "\": expected true or false");
  return fallback;
}

std::string PrototypeReadContext::ReadString(const json& j, const char* field, std::string fallback) const {
  if (!j.contains(field)) return fallback;
  if (j[field].is_string()) return j[field].get<std::string>();
  Error(std::string("field \"") + field + "\": expected a text");
  return fallback;
}

// A missing field, null and an empty name all mean no entity and give the default id silently.
// Names resolve only against `entityIds`, so that table must be filled before any entity that
// refers to another is read.
MapEntityId PrototypeReadContext::ReadEntityId(const json& j, const char* field) const {
  if (!j.contains(field) || j[field].is_null()) return {};
  const json& v = j[field];
  if (v.is_string()) {
    std::string name = v.get<std::string>();
    if (name.empty()) return {};
    if (entityIds) {
      auto it = entityIds->find(name);
      if (it != entityIds->end()) return {it->second};
    }
    Error(std::string("field \"") + field + "\": no entity named \"" + name + "\"");
    return {};
  }
  if (v.is_number_integer() && entityIds) {
    int64_t i = v.get<int64_t>();
    // With three named entities, 0 to 2 are accepted.
    if (i >= 0 && i < int64_t(entityIds->size())) return {int32_t(i)};
  }
  Error(std::string("field \"") + field + "\": expected an entity name");
  return {};
}

// Returns -1 for no collider. A missing field or a negative index asks for that without a message,
// while an unknown name or too large an index also reports an error. The colliders must be in
// `physics` before this is called.
int32_t PrototypeReadContext::ReadStaticColliderIndex(const json& j, const char* field) const {
  if (!j.contains(field)) return -1;
  const json& v = j[field];
  if (v.is_number_integer()) {
    int64_t i = v.get<int64_t>();
    if (i < 0) return -1;
    if (physics && i < int64_t(physics->colliders.size())) return int32_t(i);
    Error(std::string("field \"") + field + "\": no static collider " + std::to_string(i));
    return -1;
  }
  if (v.is_string() && physics) {
    int32_t i = physics->FindCollider(v.get<std::string>());
    if (i >= 0) return i;
    Error(std::string("field \"") + field + "\": no static collider named \"" +
          v.get<std::string>() + "\"");
    return -1;
  }
  Error(std::string("field \"") + field + "\": expected a static collider name or index");
  return -1;
}

namespace {

template <class T>
std::shared_ptr<const ComponentPrototype> Plain(const char* name, const T& value) {
  return std::make_shared<PlainComponentPrototype<T>>(name, value);
}

// Writes `out` only on success. With no fields given, the shape is a box with extents of one half.
bool ReadShape(const json& j, PrototypeReadContext& ctx, Shape3D& out) {
  std::string kind = ctx.ReadString(j, "shape", "box");
  FPVector3 center = ctx.ReadVector3(j, "center");
  if (kind == "box") {
    FPVector3 e = ctx.ReadVector3(j, "extents", {fp::Half, fp::Half, fp::Half});
    // An extents value that could not be parsed was already reported and replaced by the positive
    // fallback, so it does not raise a second message here.
    if (e.X <= fp::Zero || e.Y <= fp::Zero || e.Z <= fp::Zero) {
      ctx.Error("box extents must be above 0");
      return false;
    }
    out = Shape3D::Box(e, center);
  } else if (kind == "sphere" || kind == "capsule") {
    FP r = ctx.ReadFP(j, "radius", fp::Half);
    if (r <= fp::Zero) {
      ctx.Error("radius must be above 0");
      return false;
    }
    out = kind == "sphere" ? Shape3D::Sphere(r, center)
                           : Shape3D::Capsule(r, ctx.ReadFP(j, "height", FP(2)), center);
  } else {
    ctx.Error("unknown shape \"" + kind + "\" (box, sphere or capsule)");
    return false;
  }
  return true;
}

}  // namespace

// Each reader returns null when no component can be built, always after reporting why. A returned
// component may still contain fallbacks for fields that were reported as bad.
void RegisterEngineReaders(PrototypeReaderRegistry& registry) {
  registry.Register("Transform3D", [](const json& j, PrototypeReadContext& ctx)
                                       -> std::shared_ptr<const ComponentPrototype> {
    if (!ctx.CheckFields(j, {"position", "rotation"})) return nullptr;
    Transform3D t;
    t.position = ctx.ReadVector3(j, "position");
    t.rotation = FPQuaternion::Euler(ctx.ReadVector3(j, "rotation"));
    return Plain("Transform3D", t);
  });
  registry.Register("PhysicsCollider3D", [](const json& j, PrototypeReadContext& ctx)
                                             -> std::shared_ptr<const ComponentPrototype> {
    if (!ctx.CheckFields(j, {"shape", "center", "extents", "radius", "height", "layer", "trigger",
                             "enabled"}))
      return nullptr;
    PhysicsCollider3D c;
    if (!ReadShape(j, ctx, c.shape)) return nullptr;
    c.layer = ctx.ReadInt(j, "layer", 0);
    if (c.layer < 0 || c.layer > 31) {
      ctx.Error("layer must be 0 to 31");
      return nullptr;
    }
    c.isTrigger = ctx.ReadBool(j, "trigger", false);
    c.enabled = ctx.ReadBool(j, "enabled", true);
    return Plain("PhysicsCollider3D", c);
  });
  registry.Register("CharacterController3D", [](const json& j, PrototypeReadContext& ctx)
                                                 -> std::shared_ptr<const ComponentPrototype> {
    if (!ctx.CheckFields(j, {"gravity", "maxSpeed", "acceleration", "braking", "maxSlope",
                             "maxSlopeSpeed", "radius", "height", "groundSnap", "layerMask"}))
      return nullptr;
    // Supplies the fallbacks, so the JSON needs to give only the values that differ from the
    // default configuration.
    CharacterController3DConfig d;
    CharacterController3D c;
    c.gravity = ctx.ReadVector3(j, "gravity", d.gravity);
    c.maxSpeed = ctx.ReadFP(j, "maxSpeed", d.maxSpeed);
    c.acceleration = ctx.ReadFP(j, "acceleration", d.acceleration);
    c.braking = ctx.ReadFP(j, "braking", d.braking);
    c.maxSlope = ctx.ReadFP(j, "maxSlope", d.maxSlope);
    c.maxSlopeSpeed = ctx.ReadFP(j, "maxSlopeSpeed", d.maxSlopeSpeed);
    c.radius = ctx.ReadFP(j, "radius", d.radius);
    c.height = ctx.ReadFP(j, "height", d.height);
    c.groundSnap = ctx.ReadFP(j, "groundSnap", d.groundSnap);
    // -1 has all 32 bits set.
    c.layerMask = ctx.ReadInt(j, "layerMask", -1);
    // Not an authored field: CheckFields reports it if it appears in the JSON.
    c.groundNormal = FPVector3::Up();
    // Equality passes: radius 0.5 with height 0.5 is accepted, height 0.4 is not.
    if (c.radius <= fp::Zero || c.height < c.radius) {
      ctx.Error("radius must be above 0 and height at least the radius");
      return nullptr;
    }
    return Plain("CharacterController3D", c);
  });
  registry.Register("NavMeshPathfinder", [](const json& j, PrototypeReadContext& ctx)
                                             -> std::shared_ptr<const ComponentPrototype> {
    if (!ctx.CheckFields(j, {"waypointRadius", "layerMask"})) return nullptr;
    NavMeshPathfinder p;
    p.waypointRadius = ctx.ReadFP(j, "waypointRadius", p.waypointRadius);
    p.layerMask = ctx.ReadInt(j, "layerMask", -1);
    if (p.waypointRadius <= fp::Zero) {
      ctx.Error("waypointRadius must be above 0");
      return nullptr;
    }
    return Plain("NavMeshPathfinder", p);
  });
}

// `out.components` is appended to, never cleared, so `out` should start empty. After a false
// result it may hold the components that could be read.
bool ReadEntityPrototype(const json& j, const PrototypeReaderRegistry& registry,
                         PrototypeReadContext& ctx, EntityPrototype& out) {
  // The list may already hold messages from elsewhere, so success is judged by growth: two
  // messages before and two after is a success.
  size_t errorsBefore = ctx.errors ? ctx.errors->size() : 0;
  std::string saved = ctx.element;
  if (!ctx.CheckFields(j, {"name", "components"})) return false;
  out.name = ctx.ReadString(j, "name");
  // A caller that has set an element keeps its own label; otherwise the entity's name is used, as
  // in: entity "Door": component "Transform3D".
  std::string entityLabel = saved.empty() ? "entity \"" + out.name + "\"" : saved;
  if (j.contains("components")) {
    const json& cs = j["components"];
    if (!cs.is_object()) {
      ctx.element = entityLabel;
      ctx.Error("\"components\" must be an object of component name to fields");
    } else {
      // nlohmann::json keeps object keys sorted, so components are added in key order, not in the
      // order written in the file.
      for (auto it = cs.begin(); it != cs.end(); ++it) {
        ctx.element = entityLabel + ": component \"" + it.key() + "\"";
        const PrototypeReader* reader = registry.Find(it.key());
        if (!reader) {
          ctx.Error("no such component");
          // Carries on so that the remaining components are checked in the same pass.
          continue;
        }
        auto form = (*reader)(it.value(), ctx);
        if (form) out.components.push_back(std::move(form));
      }
    }
  }
  // The context outlives this call, so the caller's label is put back for its later messages.
  ctx.element = saved;
  return !ctx.errors || ctx.errors->size() == errorsBefore;
}

}  // namespace ht
