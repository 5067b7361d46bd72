// An obstacle's box as authored on the map, passed unchanged to the client
// with the jump event.
#pragma once

#include "platform/simengine/fixed_point.h"
#include "simulation/model/authoring.h"
#include "simulation/model/state_record.h"

namespace ht {

struct ObstacleDimensions {
  FPVector3 extents;
  FPVector3 offset;  // from the entity

  template <class V>
  void Stream(V& v) {
    HT_FIELD(extents);
    HT_FIELD(offset);
  }
  HT_STATE_RECORD(ObstacleDimensions, 1019);
  friend bool operator==(const ObstacleDimensions&, const ObstacleDimensions&) = default;
};
static_assert(PlainStateData<ObstacleDimensions>);

struct ObstacleDimensions_Prototype
    : RecordPrototypeOf<ObstacleDimensions_Prototype, ObstacleDimensions> {
  FPVector3 extents;
  FPVector3 offset;

  template <class V>
  void Fields(V& v) {
    HT_FORM(ObstacleDimensions, extents);
    HT_FORM(ObstacleDimensions, offset);
  }
};

}  // namespace ht
