// The engine's prototype materialisation step: its initialisation creates
// the running map's entities (frame.Global().map) from the map's entity
// list, each with a MapEntityLink to its place in the list. Authoring
// problems found while materialising are kept for diagnostics.
#pragma once

#include <string>
#include <vector>

#include "platform/simengine/system.h"

namespace ht {

class PrototypeSystem : public SystemBase {
 public:
  PrototypeSystem() : SystemBase("EnginePrototypes") {}
  void OnInit(Frame& f) override;
  const std::vector<std::string>& LastErrors() const { return errors_; }

 private:
  // Diagnostics only; no tick reads them.
  std::vector<std::string> errors_;
};

}  // namespace ht
