// UpdateManager: turns the engine's frame passes into the hub's tick events (per frame,
// per fixed step and late in the frame). Exactly one ticks: a copy created while one
// exists (a reloaded start-up scene brings one) destroys its own object at once.
#pragma once

#include "platform/engine/component.h"

namespace ht {

class UpdateManager final : public Component {
 public:
  static inline UpdateManager* instance = nullptr;

  // First among per-frame work, so hub listeners see a frame before other components.
  int ExecutionOrder() const override { return -10000; }

  void Awake() override;
  void OnDestroy() override;
  void Update() override;
  void FixedUpdate() override;
  void LateUpdate() override;
};

}  // namespace ht
