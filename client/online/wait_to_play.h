// WaitToPlay: holds a particle effect back for waitTime seconds after its object starts,
// then plays it with its child effects, so effects placed together do not all start in
// the same frame.
#pragma once

#include "platform/engine/component.h"
#include "platform/engine/object.h"
#include "platform/engine/sequence.h"

namespace ht {

class ParticleSystem;

class WaitToPlay : public Component {
 public:
  Ref<ParticleSystem> VFXToPlay;
  float waitTime = 0;
  void Start() override;

 private:
  Sequence PlayLater();
};

}  // namespace ht
