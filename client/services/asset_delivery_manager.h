// AssetDeliveryManager: fetches the game's seven asset packs from the device's
// asset-delivery service (AssetPackStore) one after the other at start-up, tells start-up
// its progress, and afterwards hands out assets of the loaded packs by name.
//
//   manager->LoadAssets();                       // a routine of the manager; returns at once
//   ... each frame: isAssetsLoaded, isDownloading, currentPercent (0..1), currentDownloadSize (MiB)
//   if (auto kid = manager->GetKid(1)) Instantiate(*kid);   // a miss is empty: never instantiate it
//
// Each pack gets up to six attempts. A network error, a declined download over mobile
// data and a lack of storage each show a one-button box (through `showBox`) and retry
// after its button; other errors retry after a growing pause (1, 2, 4, 8, 16 s). When the
// attempts are used up the final box names what went wrong, and start-up stays there
// until the player restarts. Only a whole pack whose SHA-256 matched the manifest is
// kept. A loaded pack sets the preference "ASSET_<pack>" to 1.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/sequence.h"

namespace ht {

class AssetDeliveryManager final : public Component {
 public:
  // One pack as it was verified: its files by path and the asset names it holds
  // ("Kid0001.prefab", "EmojiInfo0027.asset", "Item0001.png"), and for the map pack the
  // scene paths in their order.
  struct LoadedPack {
    std::map<std::string, std::string> files;
    std::set<std::string> assets;
    std::vector<std::string> scenes;
  };
  // A box the manager asks for; `onAccept` runs when its first button is pressed.
  struct Box {
    std::string text;        // a term key
    bool final = false;      // the two-button box after the last attempt
    std::string errorName;   // the service's error code's name
    std::function<void()> onAccept;  // one-button boxes: close and retry
  };
  static inline std::function<void(const Box&)> showBox;

  static inline AssetDeliveryManager* instance = nullptr;
  static const std::vector<std::string>& PackNames();
  static constexpr int kRetries = 5;

  bool isAssetsLoaded = false;
  bool isDownloading = false;
  float currentPercent = 0;
  int32_t currentDownloadSize = 0;
  std::map<std::string, LoadedPack> assetsBundles;
  std::map<std::string, float> assetsBundlesDownloading;
  std::string failedPack;  // the pack whose attempts ran out, until a new start

  void Awake() override;
  void OnDestroy() override;

  void LoadAssets();

  // The getters: a resource path of the pack's asset ("item/Kid0001"), empty when the
  // pack is not loaded or does not hold it (logged).
  [[nodiscard]] std::optional<std::string> GetItem(int32_t id) const;
  [[nodiscard]] std::optional<std::string> GetItemMap(const std::string& resourceName, int32_t id) const;
  [[nodiscard]] std::optional<std::string> GetBackpack(int32_t id) const;
  [[nodiscard]] std::optional<std::string> GetBossWeapon(int32_t id) const;
  [[nodiscard]] std::optional<std::string> GetKid(int32_t id) const;
  [[nodiscard]] std::optional<std::string> GetHorror(int32_t id) const;
  [[nodiscard]] std::optional<std::string> GetDeathHorror(int32_t id) const;
  [[nodiscard]] std::optional<std::string> GetWinPortalKid(int32_t id) const;
  [[nodiscard]] std::optional<std::string> GetEmoji(int32_t id) const;
  [[nodiscard]] std::optional<std::string> GetSkinSetup(int32_t id) const;
  [[nodiscard]] std::optional<std::string> GetItemSprite(int32_t id) const;
  [[nodiscard]] std::optional<std::string> GetNewsBanner(int32_t id) const;
  [[nodiscard]] std::optional<std::string> GetYoutuberSprite(const std::string& channelKey) const;
  [[nodiscard]] std::optional<std::string> GetLootbox(int32_t id) const;
  [[nodiscard]] std::optional<std::string> GetMenuMap(int32_t id) const;
  // The map pack's scene path whose last part is `scene` (case ignored); the name itself
  // while the pack is not loaded; the pack's first path when none is.
  std::string GetScenePath(const std::string& scene) const;

  // Builds a loaded pack from verified files (exposed for the tests).
  static LoadedPack Index(const std::string& pack, std::vector<std::pair<std::string, std::string>> files);

 private:
  Sequence Download();
  Sequence LoadAsset(std::string pack, int tries, bool* failed);
  std::optional<std::string> Find(const std::string& pack, const std::string& asset) const;
  bool running = false;
};

}  // namespace ht
