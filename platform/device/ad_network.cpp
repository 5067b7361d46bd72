#include "platform/device/ad_network.h"

namespace ht {

AdNetwork& AdNetwork::Shared() {
  static AdNetwork network;
  return network;
}

bool AdNetwork::Show(const std::string& placement, bool rewarded) {
  if (!started) return false;
  if (rewarded && !fillRewarded) return false;
  shown.push_back({placement, rewarded});
  return rewarded;
}

}  // namespace ht
