// DecalProjector: projects its material onto whatever lies in front of it (the object's
// local +z), inside a box `orthographicSize` half-high, `orthographicSize * aspectRatio`
// half-wide, from `nearClipPlane` to `farClipPlane` along its forward axis (scaled with
// the object). Nothing is drawn here; Covers tells whether a world point gets the decal.
#pragma once

#include "platform/engine/component.h"
#include "platform/engine/material.h"
#include "platform/engine/math.h"

namespace ht {

class DecalProjector final : public Component {
 public:
  MaterialRef material;
  float orthographicSize = 0.5f;
  float aspectRatio = 1;
  float nearClipPlane = 0.1f;
  float farClipPlane = 10;

  // False while the projector is not active and enabled or has no material.
  bool Covers(Vector3 world) const;
};

}  // namespace ht
