// The asset database: immutable data that simulations read (maps, entity
// prototypes, controller configurations, the game's own assets), addressed
// by 64-bit ids. An asset's id is derived from its path unless given, so
// authored data can name other assets by path and every client computes the
// same ids.
//
// The database is filled outside the tick (loading) and only read during a
// match; a simulation reaches it through SimulationContext::Service.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <typeinfo>
#include <unordered_map>

#include "platform/simengine/asset_ref.h"
#include "platform/simengine/fixed_point.h"
#include "platform/simengine/prototype.h"

namespace ht {

class AssetBase {
 public:
  virtual ~AssetBase() = default;
  uint64_t id = 0;
  std::string path;
};

// An entity prototype as an asset (what prototype references name).
class EntityPrototypeAsset : public AssetBase {
 public:
  EntityPrototype prototype;
};
using EntityPrototypeRef = AssetRefT<EntityPrototypeAsset>;

// Settings a kinematic character controller is initialised from.
class CharacterController3DConfig : public AssetBase {
 public:
  FPVector3 gravity{fp::Zero, FP::FromInt(-10), fp::Zero};
  FP maxSpeed = FP::FromInt(4);
  FP acceleration = FP::FromInt(20);
  FP braking = FP::FromInt(20);
  FP maxSlope = FP::FromInt(45);  // degrees
  FP maxSlopeSpeed = FP::FromInt(5);
  FP radius = FP::FromRaw(FP::kOneRaw * 3 / 10);  // 0.3
  FP height = FP::FromInt(2);
  FP groundSnap = FP::FromRaw(FP::kOneRaw * 3 / 10);
  int32_t layerMask = -1;
};
using CharacterController3DConfigRef = AssetRefT<CharacterController3DConfig>;

class AssetDatabase {
 public:
  // 64-bit FNV-1a of the path; never 0.
  static uint64_t IdFromPath(std::string_view path);

  // Adds an asset; its id comes from its path when 0. False (and nothing
  // added) when the id is 0 or already taken.
  bool Add(std::shared_ptr<AssetBase> asset);
  const AssetBase* Find(uint64_t id) const;
  const AssetBase* FindByPath(std::string_view path) const { return Find(IdFromPath(path)); }
  template <class T>
  const T* Get(AssetRefT<T> ref) const {
    return Get<T>(AssetRef{ref.id});
  }
  template <class T>
  const T* Get(AssetRef ref) const {
    // The last typed answer is kept: the rules ask for the running map on
    // every move and cast, and the cast is the dearest part of the look-up.
    // Assets are never removed or replaced, so an id names one object for
    // the database's whole life.
    if (ref.id != 0 && ref.id == typedId_ && typedType_ == &typeid(T))
      return static_cast<const T*>(typed_);
    const T* found = dynamic_cast<const T*>(Find(ref.id));
    if (found) {
      typedId_ = ref.id;
      typedType_ = &typeid(T);
      typed_ = found;
    }
    return found;
  }
  size_t Count() const { return assets_.size(); }

 private:
  std::unordered_map<uint64_t, std::shared_ptr<AssetBase>> assets_;
  mutable uint64_t lastId_ = 0;
  mutable const AssetBase* last_ = nullptr;
  mutable uint64_t typedId_ = 0;
  mutable const std::type_info* typedType_ = nullptr;
  mutable const void* typed_ = nullptr;
};

}  // namespace ht
