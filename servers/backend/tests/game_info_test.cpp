// "game_info" as a client sends it: through the client's transport, with the list of
// stale catalogue parts enciphered as plain text.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "platform/crypto/crypt_manager.h"
#include "client/online/tests/online_fixture.h"
#include "client/online/webrequest_manager.h"
#include "servers/backend/backend_server.h"
#include "servers/backend/catalogue_parts.h"
#include "simulation/model/json/game_info_json.h"

namespace ht {
namespace {

using Json = nlohmann::ordered_json;
using Response = WebrequestManager::Response;
using CodeErrors = WebrequestManager::CodeErrors;

const char* kDataRoot = HT_SOURCE_DIR "/data";

class GameInfoTest : public test::OnlineTest {
 protected:
  BackendServer& Backend() {
    BackendSettings settings;
    settings.dataRoot = kDataRoot;
    return StartBackend(settings);
  }

  // Runs the fixture until the server has answered: the callback copies the reply into locals and
  // sets the flag RunUntil waits for. The callback's bool is ignored, because the tests judge a
  // reply by its code and data.
  Response Ask(BackendServer& backend, const std::string& parts) {
    bool replied = false;
    Response reply;
    transport->StartSequence(transport->SendRequest(
        backend.BackendUrl(), "game_info", CryptManager::EncryptString(parts), true, true,
        [&](bool, const Response& r) {
          replied = true;
          reply = r;
        }));
    // EXPECT and not ASSERT: gtest's fatal assertions return void, and this function has to return
    // a Response.
    EXPECT_TRUE(RunUntil([&] { return replied; })) << parts;
    return reply;
  }

  // Relies on Json being ordered_json, which keeps the order of the text; plain nlohmann::json
  // sorts its keys by name and would hide a reply in the wrong order.
  static std::vector<std::string> Keys(const std::string& data) {
    std::vector<std::string> keys;
    const Json json = Json::parse(data);
    for (const auto& [key, value] : json.items()) keys.push_back(key);
    return keys;
  }

  // Reads the catalogue file directly, so the server's answers are compared with something that
  // did not pass through the server.
  static GameInfoData BuiltIn() {
    GameInfoData info;
    std::string error;
    EXPECT_TRUE(LoadGameInfoFile(std::string(kDataRoot) + "/" + kGameInfoFile, info, error)) << error;
    return info;
  }
};

// There is no ';' after the last part here, while the shorter lists below end with one; both forms
// have to be accepted.
const char* kAllParts = "gameplay;economy;characters;weapons;maps;items;seasons";

TEST_F(GameInfoTest, TheReplyCarriesTheAskedPartsInCatalogueOrder) {
  auto& backend = Backend();
  struct Case {
    std::string parts;
    std::vector<std::string> keys;
  };
  // One part can give several keys, and they need not stand together: of the keys of "items",
  // itemTypesEmotes opens the full list while listItems and listHealItems follow listMaps. A part
  // named twice still gives its keys once.
  const std::vector<Case> cases{
      {"economy;", {"economy", "listLootboxes"}},
      {"maps;gameplay;", {"gameplay", "listMaps"}},  // catalogue order, not the asked order
      {"items;items;", {"itemTypesEmotes", "listItems", "listHealItems"}},
      {"characters;weapons;seasons;", {"listCharacters", "listHorrors", "listWeapons", "listSeasons"}},
      {"", {}},
      {kAllParts,
       {"itemTypesEmotes", "gameplay", "listCharacters", "listHorrors", "listWeapons", "listMaps", "listItems",
        "listHealItems", "listSeasons", "economy", "listLootboxes"}},
  };
  for (const auto& c : cases) {
    Response reply = Ask(backend, c.parts);
    EXPECT_EQ(reply.code, CodeErrors::NoError) << c.parts;
    EXPECT_EQ(Keys(reply.data), c.keys) << c.parts;
  }
}

TEST_F(GameInfoTest, AllPartsRebuildTheBuiltInCatalogueAndOnePartChangesOnlyItself) {
  auto& backend = Backend();
  const GameInfoData builtIn = BuiltIn();
  std::string error;

  GameInfoData fresh;
  ASSERT_TRUE(ApplyGameInfoJson(Ask(backend, kAllParts).data, "game_info", fresh, error)) << error;
  EXPECT_EQ(fresh, builtIn);

  // Over a catalogue that differs everywhere, the economy answer brings back the economy
  // and the loot boxes only.
  GameInfoData stale = builtIn;
  // Two changes lie inside the asked part and two outside it. The first two must be undone by the
  // answer, and the two +1 offsets must still be there afterwards.
  stale.economy.endPointsWin += 1;
  stale.listLootboxes.clear();
  stale.gameplay.playerTTL += 1;
  stale.listMaps.front().maxPlayers += 1;
  ASSERT_TRUE(ApplyGameInfoJson(Ask(backend, "economy;").data, "game_info", stale, error)) << error;
  EXPECT_EQ(stale.economy, builtIn.economy);
  EXPECT_EQ(stale.listLootboxes, builtIn.listLootboxes);
  EXPECT_EQ(stale.gameplay.playerTTL, builtIn.gameplay.playerTTL + 1);
  EXPECT_EQ(stale.listMaps.front().maxPlayers, builtIn.listMaps.front().maxPlayers + 1);
}

TEST_F(GameInfoTest, AnUnknownPartIsAnErrorReplyAndTheServerGoesOn) {
  auto& backend = Backend();
  struct Case {
    std::string parts;
    std::string shown;  // how the reply names the part
  };
  // Names match exactly: upper case and a leading space both make a part unknown, and a valid part
  // before it does not save the request. Bytes that are not UTF-8 and a name of 200 characters are
  // not echoed.
  const std::vector<Case> cases{
      {"economy;weapon;", "\"weapon\""},
      {"Economy", "\"Economy\""},
      {"economy; maps", "\" maps\""},
      {std::string("\xff\xfe;"), "(not shown)"},
      {std::string(200, 'x'), "(not shown)"},
  };
  for (const auto& c : cases) {
    Response reply = Ask(backend, c.parts);
    EXPECT_EQ(reply.code, CodeErrors::Error) << c.parts;
    Json data = Json::parse(reply.data);
    // Has to stop the test here: on a non-const Json, operator[] would add a null "error" and
    // get<std::string>() would then throw.
    ASSERT_TRUE(data.contains("error")) << reply.data;
    EXPECT_NE(data["error"].get<std::string>().find("unknown catalogue part " + c.shown), std::string::npos)
        << reply.data;
    EXPECT_EQ(data.size(), 1u);  // nothing of the catalogue comes with the error
  }
  EXPECT_EQ(Ask(backend, "maps;").code, CodeErrors::NoError);
}

TEST(BackendCatalogue, StartFailsWhenTheCatalogueCannotBeRead) {
  // The process id keeps test runs at the same time out of each other's directory.
  const auto empty = std::filesystem::temp_directory_path() / ("ht-backend-nodata-" + std::to_string(::getpid()));
  std::filesystem::create_directories(empty);
  BackendSettings settings;
  settings.database = ":memory:";
  settings.dataRoot = empty;
  BackendServer backend(settings);
  EXPECT_FALSE(backend.Start());
  EXPECT_NE(backend.lastError().find("cannot read the catalogue"), std::string::npos) << backend.lastError();
  std::filesystem::remove_all(empty);
}

}  // namespace
}  // namespace ht
