// Authoring forms (X_Prototype) of the state's components and records, and
// how they become state values.
//
// An authoring form lists its fields once, in declared order, in a member
// template `Fields(v)` that calls `v("name", formField, &X::stateField)` per
// field (HT_FORM(name) when both are named alike). From that one list come
// materialisation (below) and the JSON readers of map files
// (simulation/model/json/prototype_readers.h).
//
// Materialisation converts field by field, in that order:
//   - equal types are copied;
//   - a map entity id becomes the entity created for it (none if unknown);
//   - Euler degrees become a quaternion (x pitch, y yaw, z roll, the engine's
//     conversion with its degree-to-radian factor);
//   - an array becomes a new list or dictionary with exactly its length as
//     capacity, filled in array order; an empty array leaves the handle 0;
//   - a record's form is materialised by these same rules;
//   - a text goes into a fixed-size text; a fixed array takes exactly its
//     length. Misfits (text too long, wrong length, repeated key) are
//     reported through the context and the value is kept as far as it fits.
// Adding to an entity replaces a component of the same type already there.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/simengine/prototype.h"

#define HT_FORM(Type, name) v(#name, name, &Type::name)

namespace ht {

// One entry of an authored dictionary.
template <class K, class V>
struct DictEntry {
  K key{};
  V value{};
};

namespace authoring {

template <class T>
concept RecordForm = requires(const T& t, Frame& f, MaterializationContext& c) { t.Materialize(f, c); };

// Texts: the fixed-size text types say how they take authored text.
template <class Q>
concept FixedText = requires(Q& q, const std::string& s) {
  { AssignAuthoredText(q, s) } -> std::convertible_to<bool>;
};

template <class T>
void Convert(Frame&, MaterializationContext&, const T& from, T& to) {
  to = from;
}
inline void Convert(Frame&, MaterializationContext& ctx, MapEntityId id, EntityRef& to) {
  to = ctx.Resolve(id);
}
inline void Convert(Frame&, MaterializationContext&, const FPVector3& eulerDegrees, FPQuaternion& to) {
  to = FPQuaternion::Euler(eulerDegrees);
}
template <class E>
  requires std::is_enum_v<E>
void Convert(Frame&, MaterializationContext&, std::underlying_type_t<E> from, E& to) {
  to = static_cast<E>(from);
}
template <RecordForm P, class R>
void Convert(Frame& f, MaterializationContext& ctx, const P& from, R& to) {
  to = from.Materialize(f, ctx);
}
template <FixedText Q>
void Convert(Frame&, MaterializationContext& ctx, const std::string& from, Q& to) {
  if (!AssignAuthoredText(to, from)) ctx.ReportError("text too long for its field: \"" + from + "\"");
}
template <size_t N>
void Convert(Frame&, MaterializationContext& ctx, const std::vector<int32_t>& from,
             std::array<int32_t, N>& to) {
  to.fill(0);
  if (from.size() != N)
    ctx.ReportError("fixed array of " + std::to_string(N) + " values authored with " +
                    std::to_string(from.size()));
  for (size_t i = 0; i < N && i < from.size(); ++i) to[i] = from[i];
}
template <class P, class E>
void Convert(Frame& f, MaterializationContext& ctx, const std::vector<P>& from, ListHandle<E>& to) {
  to = {};
  if (from.empty()) return;
  to = f.AllocateList<E>(uint32_t(from.size()));
  for (const P& p : from) {
    E element{};
    Convert(f, ctx, p, element);
    f.ResolveList(to).Add(element);
  }
}
template <class KP, class VP, class K, class V>
void Convert(Frame& f, MaterializationContext& ctx, const std::vector<DictEntry<KP, VP>>& from,
             DictHandle<K, V>& to) {
  to = {};
  if (from.empty()) return;
  to = f.AllocateDictionary<K, V>(uint32_t(from.size()));
  for (const auto& entry : from) {
    K key{};
    Convert(f, ctx, entry.key, key);
    V value{};
    Convert(f, ctx, entry.value, value);
    if (!f.ResolveDictionary(to).Add(key, value)) ctx.ReportError("repeated dictionary key");
  }
}

template <class S>
struct Materializer {
  Frame& f;
  MaterializationContext& ctx;
  S& state;
  template <class P, class M>
  void operator()(const char*, const P& form, M S::*member) {
    Convert(f, ctx, form, state.*member);
  }
};

}  // namespace authoring

// Base of a record's authoring form: Self lists its Fields, R is the record.
template <class Self, class R>
struct RecordPrototypeOf {
  using Record = R;
  R Materialize(Frame& f, MaterializationContext& ctx) const {
    R r{};
    authoring::Materializer<R> m{f, ctx, r};
    const_cast<Self&>(static_cast<const Self&>(*this)).Fields(m);
    return r;
  }
};

// Base of a component's authoring form: Self lists its Fields and names the
// component in kComponentName.
template <class Self, class C>
class ComponentPrototypeOf : public ComponentPrototype {
 public:
  using Component = C;
  C Materialize(Frame& f, MaterializationContext& ctx) const {
    C c{};
    authoring::Materializer<C> m{f, ctx, c};
    const_cast<Self&>(static_cast<const Self&>(*this)).Fields(m);
    return c;
  }
  const char* ComponentName() const override { return Self::kComponentName; }
  AddResult AddToEntity(Frame& f, EntityRef entity, MaterializationContext& ctx) const override {
    if (!f.Exists(entity)) return AddResult::EntityNotFound;
    C c = Materialize(f, ctx);
    return f.Set<C>(entity, c);
  }
};

// Forms of tag components carry nothing.
template <class Self, class C>
struct TagPrototypeOf : ComponentPrototypeOf<Self, C> {
  template <class V>
  void Fields(V&) {}
};

}  // namespace ht
