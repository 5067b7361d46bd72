// Signals of the physics step: trigger contacts.
//
// A contact is between an entity's non-trigger collider and a trigger (an
// entity's trigger collider or a static trigger collider) whose layers
// interact. Two triggers make no contact. Each physics step compares this
// step's contacts with the last step's and raises, walking all of them in
// one order (the touching entity's index, then entity triggers before static
// ones, then the trigger's entity index or static index):
//   enter - a contact that is new in this step,
//   stay  - a contact that was there in the last step too,
//   exit  - a contact that ended (also when an entity or collider is gone;
//           the entities named may then no longer exist).
#pragma once

#include "platform/simengine/entity.h"

namespace ht {

class Frame;

struct TriggerInfo3D {
  EntityRef entity;          // the touching entity
  EntityRef other;           // the trigger's entity; none for a static trigger
  int32_t staticIndex = -1;  // the static trigger; -1 for an entity trigger
  bool IsStatic() const { return staticIndex >= 0; }
};

struct ISignalOnTriggerEnter3D {
  virtual ~ISignalOnTriggerEnter3D() = default;
  virtual void OnTriggerEnter3D(Frame& f, TriggerInfo3D info) = 0;
};
struct ISignalOnTriggerStay3D {
  virtual ~ISignalOnTriggerStay3D() = default;
  virtual void OnTriggerStay3D(Frame& f, TriggerInfo3D info) = 0;
};
struct ISignalOnTriggerExit3D {
  virtual ~ISignalOnTriggerExit3D() = default;
  virtual void OnTriggerExit3D(Frame& f, TriggerInfo3D info) = 0;
};

}  // namespace ht
