// AIQueryInjectionSystem: the bots' line-of-sight queries, handed to the physics step ahead.
// Every tick of a started match, each armed bot that walks gets one line cast toward its
// nearest enemy within 5 units; its index goes to IABehaviour.enemyQueryIndex (-1 otherwise),
// and the target rules read the hits later in the same tick. They read them only when the
// bot thinks, about once in 30 ticks: on the other ticks the bot's query takes its index
// but looks at nothing (no hits), which costs the physics step next to nothing.
#pragma once

#include <vector>

#include "platform/simengine/system.h"

namespace ht {

class AIQueryInjectionSystem : public SystemBase {
 public:
  AIQueryInjectionSystem();
  ~AIQueryInjectionSystem() override;
  void Update(Frame& f) override;

  // A character a bot may take for its nearest enemy: alive, not hiding.
  struct Candidate;

 private:
  // This tick's candidates, in the characters' order (working storage, kept
  // for its room alone).
  std::vector<Candidate> candidates_;
};

}  // namespace ht
