// AssetDeliveryManager: downloads the game's asset packs one after the other at
// start-up, through the device's pack download service, and tells its progress: the
// current pack's progress (0 to 1) and size in whole megabytes, whether it is
// downloading (progress above 0) and whether every pack is loaded. Advanced on the hub's
// per-frame tick by the frame time.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/engine/component.h"

namespace ht {

class AssetDeliveryManager final : public Component {
 public:
  struct PackInfo {
    std::string name;    // the pack's name ("item")
    std::string folder;  // its content folder under the data folder
  };
  static inline AssetDeliveryManager* instance = nullptr;
  // The packs in their download order.
  static std::vector<PackInfo> Packs();

  bool isAssetsLoaded = false;
  bool isDownloading = false;
  float currentPercent = 0;
  int32_t currentDownloadSize = 0;
  std::string failedPack;  // a pack that could not be downloaded; start-up stays waiting

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

  void LoadAssets();

 private:
  void OnUpdate();
  bool loading = false, subscribed = false;
  size_t current = 0;
};

}  // namespace ht
