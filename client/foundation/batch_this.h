// BatchThis: on its first frame, combines the meshes under its object into static
// batches. With reorderHierarchy the renderers are first grouped by material: each goes
// under an object named after its material (an existing active object of that name
// anywhere, else a new child of this object), and only the new groups are batched here.
#pragma once

#include "platform/engine/component.h"

namespace ht {

class BatchThis final : public Component {
 public:
  bool reorderHierarchy = false;
  void Start() override;
};

}  // namespace ht
