// GameInfoManager: the client's copies of the game-data catalogue (the normal one, the
// tutorial one) and the match set-up record, and the start-up step that brings the
// catalogue up to the data versions the version feed announces.
//
// The copies start as the built-in catalogues of the data folder. LoadGameInfo applies
// the catalogue JSON cached by an earlier run, then asks the backend ("game_info") for
// the parts whose stored version differs from the feed's, applies the answer over both
// copies and caches it. Preference keys: "DATA_JSON" (the cipher text of the cached
// catalogue JSON), "VERSION_DATA" and "VERSION_DATA_<PART>" (the versions applied).
//
// Sound-keeping rules of the cache:
//   - the cache is merged part by part: an answer holding only the economy part keeps
//     the other parts downloaded earlier, so every part marked current has its data;
//   - a part is marked current only when the answer carried every key of that part;
//   - a cache that does not decipher, parse or apply is dropped with one warning, every
//     stored version is cleared and the whole catalogue is downloaded again;
//   - an answer with a non-zero code or one that does not apply is a failed attempt.
#pragma once

#include <array>
#include <memory>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "client/foundation/json_record.h"
#include "client/online/webrequest_manager.h"
#include "platform/engine/component.h"
#include "simulation/model/game_extra_data.h"
#include "simulation/model/game_info_data.h"

namespace ht {

class GameInfoManager final : public Component {
 public:
  static constexpr std::string_view kCacheKey = "DATA_JSON";
  static constexpr std::string_view kVersionKey = "VERSION_DATA";
  static constexpr std::string_view kAllParts = "gameplay;economy;characters;weapons;maps;items;seasons";

  // The singleton; created on a persistent object on first access.
  static GameInfoManager& instance();
  static bool exists() { return current != nullptr; }

  // The three copies, held for the whole run.
  static GameInfoData& data();
  static GameInfoData& dataTutorial();
  static GameExtraData& dataExtra();
  // Reloads the built-in catalogues (a fresh start of the copies; tests and start-up).
  static bool LoadBuiltIn(std::string& error);

  std::shared_ptr<const OrderedJson> infoDataTemp;  // the catalogue JSON last applied; null before one
  bool isGameInfoLoaded = false;
  int32_t numTrys = 0;

  void Awake() override;
  void OnDestroy() override;

  void LoadGameInfo();
  bool CheckVersions() const;
  std::string GetDataType() const;
  // Applies a catalogue JSON onto both copies; false (nothing changed) when it does not
  // parse or would break the catalogue.
  bool LoadJsonInfo(std::string_view json, std::string& error);

  static const GameInfoData::Item& GetItem(int32_t id);
  static std::vector<const GameInfoData::Item*> GetItemList(GameInfoData::ItemType itemType);
  static std::vector<const GameInfoData::Item*> GetItemsWeaponList(GameInfoData::ItemType itemType, int32_t idType);
  static const GameInfoData::Map& CurrentMap();

  // The catalogue's parts in request order: name, version key and top-level keys.
  struct Part {
    std::string_view name;
    std::string_view versionKey;
    std::vector<std::string_view> keys;
  };
  static const std::array<Part, 7>& Parts();

 private:
  static inline GameInfoManager* current = nullptr;
  void OnGameInfoAnswer(const WebrequestManager::Response& response);
  void FailedAttempt(std::string_view why);
};

}  // namespace ht
