#include "client/services/asset_delivery_manager.h"

#include <cmath>

#include <fmt/format.h>

#include "client/foundation/events_manager.h"
#include "platform/device/asset_pack_store.h"
#include "platform/engine/clock.h"
#include "platform/engine/log.h"

namespace ht {

std::vector<AssetDeliveryManager::PackInfo> AssetDeliveryManager::Packs() {
  // The character, item and weapon models; the menus' other art is built in.
  return {{"item", "models/item"}, {"fxs", "models/fxs"}};
}

void AssetDeliveryManager::Awake() {
  if (instance == nullptr) instance = this;
}

void AssetDeliveryManager::OnEnable() {
  if (subscribed) return;
  EventsManager::OnUpdate.Subscribe(EventsManager::ActionEvent(this, &AssetDeliveryManager::OnUpdate));
  subscribed = true;
}

void AssetDeliveryManager::OnDisable() {
  if (!subscribed) return;
  EventsManager::OnUpdate.Unsubscribe(EventsManager::ActionEvent(this, &AssetDeliveryManager::OnUpdate));
  subscribed = false;
}

void AssetDeliveryManager::OnDestroy() {
  if (instance == this) instance = nullptr;
}

void AssetDeliveryManager::LoadAssets() {
  if (isAssetsLoaded || loading) return;
  loading = true;
  current = 0;
  failedPack.clear();
  OnUpdate();
}

void AssetDeliveryManager::OnUpdate() {
  if (!loading) return;
  auto& store = AssetPackStore::Shared();
  const auto packs = Packs();
  store.Advance(Time::DeltaTime());
  while (current < packs.size()) {
    const AssetPackStore::Pack& pack = store.Request(packs[current].name, packs[current].folder);
    if (pack.status == AssetPackStore::Status::Failed) {
      if (failedPack != packs[current].name)
        EngineLog::Error(fmt::format("asset pack '{}' could not be downloaded", packs[current].name));
      failedPack = packs[current].name;
      isDownloading = false;
      return;
    }
    currentDownloadSize = static_cast<int32_t>(std::lround(static_cast<double>(pack.totalBytes) / (1024.0 * 1024.0)));
    currentPercent = pack.totalBytes == 0 ? 1.0f
                                          : static_cast<float>(static_cast<double>(pack.downloadedBytes) /
                                                               static_cast<double>(pack.totalBytes));
    isDownloading = currentPercent > 0;
    if (pack.status != AssetPackStore::Status::Completed) return;
    ++current;
  }
  loading = false;
  isDownloading = false;
  isAssetsLoaded = true;
}

}  // namespace ht
