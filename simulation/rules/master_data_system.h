// MasterDataSystem: makes the match's set-up record and catalogue reachable
// through MasterData before any later system initialises.
//
// The running map names the set-up asset; the catalogue is its tutorial or
// its normal one by the mode. A simulation whose map or assets do not name a
// usable set-up keeps what MasterData already holds (tools and tests set it
// up directly), and the reason is kept for diagnostics.
#pragma once

#include <string>

#include "platform/simengine/system.h"

namespace ht {

class MasterDataSystem : public SystemBase {
 public:
  MasterDataSystem() : SystemBase("MasterDataSystem") {}
  void OnInit(Frame& f) override;
  void Update(Frame& f) override;
  // Why the last initialisation kept MasterData as it was; empty when it loaded.
  const std::string& LastError() const { return error_; }

 private:
  // Diagnostics only; no tick reads it.
  std::string error_;
};

}  // namespace ht
