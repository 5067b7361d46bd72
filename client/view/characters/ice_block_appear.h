// IceBlockAppear: on the ice block that stands round a kid frozen by the ice horror; when
// the block is enabled its colour fades in from transparent over `time` seconds, one step
// a frame. The fade stops on its last step below full opacity and writes nothing more.
#pragma once

#include "platform/engine/component.h"
#include "platform/engine/material.h"
#include "platform/engine/math.h"

namespace ht {

class IceBlockAppear final : public Component {
 public:
  Material* mat = nullptr;  // the block's material ("_MainCol")
  float time = 1;           // seconds
  Color col = Color::White();

  void OnEnable() override;

 private:
  static Sequence FadeIn(IceBlockAppear* block);
};

}  // namespace ht
