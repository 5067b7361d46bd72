/*
 * Downloads the packs in a coroutine at start-up and afterwards answers name lookups from what it
 * kept. LoadAssets starts Download, which awaits LoadAsset for one pack at a time; LoadAsset asks
 * for the size, polls the shared store frame by frame and either retries or gives up. A finished
 * pack goes through Index, which collects its asset names, and lands in assetsBundles. The getters
 * format an asset name and pass it to Find, which checks it against those names and returns a
 * path, not the file's bytes. Progress fields are rewritten while the sequence runs, so readers
 * see them change between frames.
 */
#include "client/services/asset_delivery_manager.h"

#include "client/foundation/hub_scope.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <memory>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "client/services/analytics_manager.h"
#include "platform/device/asset_pack_store.h"
#include "platform/engine/log.h"
#include "platform/engine/preferences.h"

namespace ht {

namespace {

using Store = AssetPackStore;

// The lambda takes unsigned char because std::tolower is undefined for negative values, which a
// plain char may hold for bytes above 127.
std::string Lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  return s;
}

// The list of names of a pack's index file ("assets" or "scenes").
std::vector<std::string> IndexList(const std::string& text, const char* key) {
  std::vector<std::string> out;
  // Parsing runs with exceptions off: malformed text gives a discarded value, which is no object,
  // so the list comes back empty. The contains test has to precede doc[key], since a const
  // document may not be indexed by an absent key.
  const auto doc = nlohmann::json::parse(text, nullptr, false);
  if (!doc.is_object() || !doc.contains(key) || !doc[key].is_array()) return out;
  for (const auto& v : doc[key])
    if (v.is_string()) out.push_back(v.get<std::string>());
  return out;
}

// The box text of an error that stops a pack: what the player can do about it.
std::string BoxText(Store::Error error, bool declined) {
  // Tested first because a declined download also carries NetworkError and would otherwise get the
  // text about the connection.
  if (declined) return "DownloadNeedsWifi";
  if (error == Store::Error::NetworkError) return "NoInternetConnection";
  if (error == Store::Error::InsufficientStorage) return "ErrorMessageInsuffientStorage";
  return "ErrorMessageDownload";
}

}  // namespace

const std::vector<std::string>& AssetDeliveryManager::PackNames() {
  // The order here is the download order. The same strings are the keys of assetsBundles, and the
  // getters and GetScenePath pass them literally, so a renamed pack must change in both places.
  static const std::vector<std::string> names = {"item", "offers", "news", "youtubers", "lootboxes", "menumap",
                                                 "levelmap"};
  return names;
}

void AssetDeliveryManager::Awake() {
  // A second component leaves the first one registered and its state untouched.
  if (instance != nullptr) return;
  instance = this;
  isAssetsLoaded = false;
  isDownloading = false;
  assetsBundlesDownloading.clear();
}

void AssetDeliveryManager::OnDestroy() {
  ReleaseInstance(instance, this);
}

void AssetDeliveryManager::LoadAssets() {
  // A start-up after a final error box (the player restarted) begins anew; one already
  // running is not doubled.
  if (running) return;
  // Set before the sequence starts, so a further call finds it. Each way out of Download clears it
  // again.
  running = true;
  StartSequence(Download());
}

Sequence AssetDeliveryManager::Download() {
  // With the packs already in memory nothing is fetched, but the sequence still takes one frame
  // before it ends.
  if (isAssetsLoaded) {
    co_await WaitFrame();
    isAssetsLoaded = true;
    running = false;
    co_return;
  }
  // A new start drops what an earlier failed run had loaded, so all packs are fetched again from
  // the first.
  failedPack.clear();
  assetsBundles.clear();
  for (const auto& pack : PackNames()) {
    bool failed = false;
    // The flag lives in this coroutine's frame, which stays alive while LoadAsset is awaited, so
    // the pointer remains valid. It is written only when the attempts are used up.
    co_await LoadAsset(pack, kRetries, &failed);
    if (failed) {
      // Start-up stays on the final box; its restart runs the sequence again.
      failedPack = pack;
      running = false;
      co_return;
    }
  }
  co_await WaitFrame();
  isDownloading = false;
  isAssetsLoaded = true;
  running = false;
}

Sequence AssetDeliveryManager::LoadAsset(std::string pack, int tries, bool* failed) {
  Store& store = Store::Shared();
  for (int attempt = 0;; ++attempt) {
    // 1. The size: its failure is an error of this attempt like any other.
    Store::Error error = Store::Error::None;
    bool declined = false;
    isDownloading = false;
    store.RequestSize(pack);
    // The query is looked up again on each pass because the store is updated in between. The loop
    // also ends if the query is gone.
    while (store.FindSize(pack) != nullptr && !store.FindSize(pack)->done) {
      co_await WaitFrame();
      store.Update();
    }
    // A query that no longer exists counts as a network error with size 0, so it takes the
    // ordinary error path below.
    const Store::SizeQuery size = store.FindSize(pack) != nullptr ? *store.FindSize(pack)
                                                                   : Store::SizeQuery{true, Store::Error::NetworkError, 0};
    error = size.error;
    if (error == Store::Error::None) {
      // Whole MiB, halves rounded away from zero: 2,621,440 bytes are 2.5 MiB and show as 3, while
      // a pack under half a MiB shows as 0.
      currentDownloadSize = static_cast<int32_t>(std::lround(static_cast<double>(size.bytes) / (1024.0 * 1024.0)));
      currentPercent = 0;
      assetsBundlesDownloading[pack] = 0;
      // 2. The retrieval, read every frame.
      store.Retrieve(pack);
      for (;;) {
        store.Update();
        // Fetched anew on each pass, so no pack pointer is carried across a wait or an Update.
        const Store::Pack* p = store.Find(pack);
        // While the total is still 0 the progress is 0, which avoids a division by zero. The
        // division is done in double, as a float cannot hold large byte counts exactly.
        const float progress =
            p->totalBytes == 0 ? 0.0f
                               : static_cast<float>(static_cast<double>(p->downloadedBytes) / static_cast<double>(p->totalBytes));
        currentPercent = std::clamp(progress, 0.0f, 1.0f);
        assetsBundlesDownloading[pack] = currentPercent;
        // Stays false until the first bytes arrive, so a retrieval that is only waiting is not
        // reported as a download.
        isDownloading = currentPercent > 0;
        if (p->status == Store::Status::Completed || p->status == Store::Status::Failed) {
          error = p->error;
          break;
        }
        if (p->status == Store::Status::WaitingForWifi) {
          // The platform's mobile-data dialog. Declining ends this attempt (waiting for a
          // Wi-Fi that may never come would hold start-up for ever); allowing goes on.
          auto answer = std::make_shared<std::optional<bool>>();
          // The answer is shared between this coroutine and the callback, so the callback has
          // somewhere valid to write whenever it runs. An empty optional means the player has not
          // chosen yet.
          store.ShowCellularConfirmation([answer](bool allowed) { *answer = allowed; });
          while (!answer->has_value()) {
            co_await WaitFrame();
            store.Update();
          }
          // A refusal counts only if the pack is still waiting. If the status moved on while the
          // dialog was open, the retrieval simply continues.
          if (!**answer && store.Find(pack)->status == Store::Status::WaitingForWifi) {
            declined = true;
            // Any error other than None keeps step 3 from running. The name and text shown come
            // from `declined` instead.
            error = Store::Error::NetworkError;
            break;
          }
          // After consent the status may lag behind; going round the outer loop too early would
          // open the dialog a second time.
          while (store.Find(pack)->status == Store::Status::WaitingForWifi) {
            co_await WaitFrame();
            store.Update();
          }
        }
        co_await WaitFrame();
      }
    }
    // 3. A whole, verified pack.
    if (error == Store::Error::None) {
      const Store::Pack* p = store.Find(pack);
      std::vector<std::pair<std::string, std::string>> files;
      // The files are copied out of the store's pack, and the copy is then moved into Index.
      for (const auto& f : p->files) files.emplace_back(f.path, f.bytes);
      PlayerPrefs::SetFloat("ASSET_" + pack, 1.0f);
      assetsBundles[pack] = Index(pack, std::move(files));
      // Removed on success only. After a failed attempt the entry keeps its last progress until a
      // retry sets it to 0.
      assetsBundlesDownloading.erase(pack);
      isDownloading = false;
      co_return;
    }
    // 4. An error.
    const std::string errorName = declined ? "WIFI_REQUIRED" : Store::ErrorName(error);
    const Store::Pack* p = store.Find(pack);
    EngineLog::Warning(fmt::format("asset pack '{}': {} ({}), attempt {} of {}", pack, errorName,
                                   p != nullptr ? p->errorText : "size query", attempt + 1, tries + 1));
    AnalyticsManager::instance().ErrorAssetsBundles(pack, errorName);
    isDownloading = false;
    const bool playerCanAct = declined || error == Store::Error::NetworkError ||
                              error == Store::Error::InsufficientStorage;
    const std::string text = BoxText(error, declined);
    // With tries = 5, attempts 0 to 4 come round again and attempt 5 falls through to the final
    // box.
    if (attempt < tries) {
      if (playerCanAct) {
        auto pressed = std::make_shared<bool>(false);
        // Without a box handler nobody could press the button, so the wait is skipped and the
        // retry follows at once.
        if (showBox) showBox({text, false, errorName, [pressed] { *pressed = true; }});
        else *pressed = true;
        while (!*pressed) co_await WaitFrame();
      } else {
        // The service's own trouble: give it time, longer after each failure.
        co_await WaitSeconds(static_cast<float>(1 << attempt));
      }
      continue;
    }
    if (showBox) showBox({text, true, errorName, nullptr});
    *failed = true;
    co_return;
  }
}

AssetDeliveryManager::LoadedPack AssetDeliveryManager::Index(const std::string& pack,
                                                             std::vector<std::pair<std::string, std::string>> files) {
  LoadedPack loaded;
  for (auto& [path, bytes] : files) {
    // In the item pack this case wins over the index case, so a file there ending in "/index.json"
    // is read as a description too.
    const bool description = pack == "item" && path.ends_with(".json");
    const bool index = path.ends_with("/index.json");
    if (description) {
      // Model descriptions: their models are object templates, their assets data assets.
      const auto doc = nlohmann::json::parse(bytes, nullptr, false);
      if (doc.is_object()) {
        // A model named "Kid0001" is entered as "Kid0001.prefab", the form the getters ask for.
        // Entries without a string name are skipped.
        if (doc.contains("models") && doc["models"].is_array())
          for (const auto& m : doc["models"])
            if (m.is_object() && m.contains("name") && m["name"].is_string())
              loaded.assets.insert(m["name"].get<std::string>() + ".prefab");
        if (doc.contains("assets") && doc["assets"].is_object())
          for (const auto& [name, value] : doc["assets"].items()) loaded.assets.insert(name + ".asset");
      }
    } else if (index) {
      for (auto& name : IndexList(bytes, "assets")) loaded.assets.insert(std::move(name));
      for (auto& scene : IndexList(bytes, "scenes")) loaded.scenes.push_back(std::move(scene));
    }
    // Comes last because it moves the path and bytes that the branches above still read. If a path
    // occurs twice, the first file is kept.
    loaded.files.emplace(std::move(path), std::move(bytes));
  }
  return loaded;
}

std::optional<std::string> AssetDeliveryManager::Find(const std::string& pack, const std::string& asset) const {
  auto it = assetsBundles.find(pack);
  if (it != assetsBundles.end() && it->second.assets.count(asset) != 0) {
    // Only the last extension is cut, so "a.b.png" in "news" becomes "news/a.b". A name without a
    // dot would stay whole.
    const auto dot = asset.rfind('.');
    return pack + "/" + asset.substr(0, dot);
  }
  EngineLog::Warning(fmt::format("asset pack '{}' holds no '{}'", pack, asset));
  return std::nullopt;
}

std::optional<std::string> AssetDeliveryManager::GetItem(int32_t id) const {
  // Plain number here, four-digit padding in most of its neighbours: id 7 gives "Item7.prefab",
  // whereas GetItemSprite gives "Item0007.png". The width must match the pack's names exactly, or
  // Find misses.
  return Find("item", fmt::format("Item{}.prefab", id));
}
std::optional<std::string> AssetDeliveryManager::GetItemMap(const std::string& resourceName, int32_t id) const {
  return Find("item", fmt::format("{}{:04d}.prefab", resourceName, id));
}
std::optional<std::string> AssetDeliveryManager::GetBackpack(int32_t id) const {
  return Find("item", fmt::format("Backpack{:04d}.prefab", id));
}
std::optional<std::string> AssetDeliveryManager::GetBossWeapon(int32_t id) const {
  return Find("item", fmt::format("BossWeapon{:04d}.prefab", id));
}
std::optional<std::string> AssetDeliveryManager::GetKid(int32_t id) const {
  return Find("item", fmt::format("Kid{:04d}.prefab", id));
}
std::optional<std::string> AssetDeliveryManager::GetHorror(int32_t id) const {
  return Find("item", fmt::format("Horror{:04d}.prefab", id));
}
std::optional<std::string> AssetDeliveryManager::GetDeathHorror(int32_t id) const {
  return Find("item", fmt::format("DeathHorror{}.prefab", id));
}
std::optional<std::string> AssetDeliveryManager::GetWinPortalKid(int32_t id) const {
  return Find("item", fmt::format("WinPortalKid{}.prefab", id));
}
std::optional<std::string> AssetDeliveryManager::GetEmoji(int32_t id) const {
  return Find("item", fmt::format("EmojiInfo{:04d}.asset", id));
}
std::optional<std::string> AssetDeliveryManager::GetSkinSetup(int32_t id) const {
  return Find("item", fmt::format("SkinSetupInfo{:04d}.asset", id));
}
std::optional<std::string> AssetDeliveryManager::GetItemSprite(int32_t id) const {
  return Find("offers", fmt::format("Item{:04d}.png", id));
}
std::optional<std::string> AssetDeliveryManager::GetNewsBanner(int32_t id) const {
  // The number leads and has at least two digits: id 3 gives "03News.png".
  return Find("news", fmt::format("{:02d}News.png", id));
}
std::optional<std::string> AssetDeliveryManager::GetYoutuberSprite(const std::string& channelKey) const {
  return Find("youtubers", channelKey + ".png");
}
std::optional<std::string> AssetDeliveryManager::GetLootbox(int32_t id) const {
  return Find("lootboxes", fmt::format("Lootbox{:03d}.prefab", id));
}
std::optional<std::string> AssetDeliveryManager::GetMenuMap(int32_t id) const {
  return Find("menumap", fmt::format("MenuMap{}.prefab", id));
}

std::string AssetDeliveryManager::GetScenePath(const std::string& scene) const {
  auto it = assetsBundles.find("levelmap");
  // Unlike the getters, this waits for isAssetsLoaded, so a loaded map pack is not used until the
  // whole sequence has finished.
  if (it == assetsBundles.end() || !isAssetsLoaded || it->second.scenes.empty()) return scene;
  // The scene's own name, not any path that contains it: "LevelMap1" is not "LevelMap10".
  const std::string wanted = Lower(scene);
  for (const auto& path : it->second.scenes) {
    const auto slash = path.rfind('/');
    // The last part is compared whole, so an extension in the path would count as part of the
    // name.
    if (Lower(slash == std::string::npos ? path : path.substr(slash + 1)) == wanted) return path;
  }
  return it->second.scenes.front();
}

}  // namespace ht
