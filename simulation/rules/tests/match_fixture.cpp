#include "simulation/rules/tests/match_fixture.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "platform/simengine/engine_components.h"
#include "platform/simengine/io/map_loader.h"
#include "platform/simengine/io/prototype_readers.h"
#include "simulation/model/bot_components.h"
#include "simulation/model/character_fields.h"
#include "simulation/model/commands.h"
#include "simulation/model/hollowtide_game.h"
#include "simulation/model/json/game_info_json.h"
#include "simulation/model/json/prototype_readers.h"
#include "simulation/model/loot_zone_spawn.h"
#include "simulation/model/singletons.h"

namespace ht::testing {

namespace {

const std::string kDataRoot = std::string(HT_SOURCE_DIR) + "/data";
const std::string kMapDir = kDataRoot + "/maps/test";

std::string ReadText(const std::string& path) {
  std::ifstream in(path);
  if (!in) throw std::runtime_error("cannot read " + path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

double Number(FP v) { return double(v.raw) / double(FP::kOneRaw); }

template <class T>
void AddPlain(EntityPrototype& proto, const char* name, const T& value) {
  proto.components.push_back(std::make_shared<PlainComponentPrototype<T>>(name, value));
}

template <class T>
AssetRefT<T> AddAsset(AssetDatabase& assets, std::shared_ptr<T> asset, const std::string& path) {
  asset->path = path;
  if (!assets.Add(asset)) throw std::runtime_error("asset path taken: " + path);
  return AssetRefT<T>{asset->id};
}

}  // namespace

MatchFixture::MatchFixture(MatchOptions options) : options_(std::move(options)) {
  GameDefinition game = MakeHollowtideGame();

  auto normal = std::make_shared<GameInfoDataAsset>();
  auto tutorial = std::make_shared<GameInfoDataAsset>();
  std::string error;
  if (!LoadBuiltInCatalogues(kDataRoot, normal->Settings, tutorial->Settings, error))
    throw std::runtime_error(error);
  if (options_.editCatalogue) {
    options_.editCatalogue(normal->Settings);
    options_.editCatalogue(tutorial->Settings);
  }
  const auto normalRef = AddAsset(assets_, normal, kGameInfoAssetPath);
  const auto tutorialRef = AddAsset(assets_, tutorial, kGameInfoTutorialAssetPath);

  auto character = std::make_shared<EntityPrototypeAsset>();
  character->prototype.name = "character";
  AddPlain(character->prototype, "Transform3D", Transform3D{});
  AddPlain(character->prototype, "PhysicsCollider3D", PhysicsCollider3D{});
  AddPlain(character->prototype, "CharacterFields", CharacterFields{});
  AddPlain(character->prototype, "PortalHunter", PortalHunter{});
  AddPlain(character->prototype, "Parkour", Parkour{});
  AddPlain(character->prototype, "IABehaviour", IABehaviour{});
  auto agent = std::make_shared<EntityPrototypeAsset>();
  agent->prototype.name = "agent";
  AddPlain(agent->prototype, "Transform3D", Transform3D{});
  AddPlain(agent->prototype, "IAAgent", IAAgent{});

  auto setupAsset = std::make_shared<GameExtraDataAsset>();
  GameExtraData& setup = setupAsset->Settings;
  setup.idMap = options_.idMap;
  setup.gameMode = options_.mode;
  setup.totalPlayers = options_.totalPlayers;
  setup.playersInTeam = options_.playersInTeam;
  setup.idIASetup = options_.idIASetup;
  setup.doRandomSpawns = options_.doRandomSpawns;
  setup.enableIA = options_.enableIA;
  setup.gameInfoData = {normalRef.id};
  setup.gameInfoTutorialData = {tutorialRef.id};
  setup.prototypeCharacter = AddAsset(assets_, character, "prototypes/character");
  setup.prototypeAgent = AddAsset(assets_, agent, "prototypes/agent");
  setup.CharacterControllerConfig =
      AddAsset(assets_, std::make_shared<CharacterController3DConfig>(), "config/kid");
  setup.BossControllerConfig =
      AddAsset(assets_, std::make_shared<CharacterController3DConfig>(), "config/horror");
  setup.AgentControllerConfig =
      AddAsset(assets_, std::make_shared<CharacterController3DConfig>(), "config/agent");

  // The test map with its own entities, the spawn points and the test's extras.
  nlohmann::json mapJson = nlohmann::json::parse(ReadText(kMapDir + "/test.map.json"));
  nlohmann::json entities =
      nlohmann::json::parse(ReadText(kMapDir + "/test.entities.json"))["entities"];
  for (size_t i = 0; i < options_.spawns.size(); ++i) {
    const MatchOptions::Spawn& s = options_.spawns[i];
    entities.push_back(
        {{"name", "spawn" + std::to_string(i)},
         {"components",
          {{"Transform3D",
            {{"position", {Number(s.position.X), Number(s.position.Y), Number(s.position.Z)}},
             {"rotation", {0, Number(s.yaw), 0}}}},
           {"SpawnComponent", nlohmann::json::object()}}}});
  }
  for (const auto& e : nlohmann::json::parse(options_.extraEntitiesJson)) entities.push_back(e);
  mapJson.erase("entitiesFile");
  mapJson["entities"] = entities;
  PrototypeReaderRegistry readers;
  RegisterEngineReaders(readers);
  RegisterPrototypeReaders(readers);
  MapLoadResult loaded = LoadMapJson(mapJson.dump(), "test.map.json", kMapDir, readers);
  if (!loaded.Ok()) {
    std::string all;
    for (const auto& e : loaded.errors) all += e + "\n";
    throw std::runtime_error("test map: " + all);
  }
  const uint64_t setupId = AddAsset(assets_, setupAsset, "setup/match").id;
  loaded.map->userAsset = AssetRef{setupId};
  const MapAssetRef mapRef = AddAsset(assets_, loaded.map, "maps/test");
  // Only the map list still needs the map's id; the asset holds the record by value.
  setupAsset->Settings.listMapAssets = {mapRef};

  SimulationConfig config;
  config.tickRate = options_.tickRate;
  config.playerCount = 8;
  config.seed = options_.seed;
  config.map = AssetRef{mapRef.id};
  sim_ = std::make_unique<Simulation>(std::move(game), config);
  services_.assets = &assets_;
  services_.Install(sim_->MutableContext());
  frame_ = sim_->CreateInitialFrame();
}

MatchFixture::~MatchFixture() { MasterData::Clear(); }

RuntimePlayer MatchFixture::Record(int p) {
  RuntimePlayer r;
  r.teamId = "team" + std::to_string(p);
  r.hasTeam = false;
  r.Nickname = "Player" + std::to_string(p);
  r.levelKid = 1;
  r.idKid = p % 4;
  r.idHorror = 1000;
  r.idSkinKid = p % 4;
  r.idSkinHorror = 4;
  r.autoFire = true;
  r.autoDoor = true;
  r.coinsRemainDay = 100;
  r.pointsRemainDay = 100;
  r.expRemainDay = 100;
  r.idSkinWeapons = std::vector<int32_t>{5, 6, 7, 8, 9, 385};
  return r;
}

void MatchFixture::SendRecord(int p, const RuntimePlayer& record) {
  SendRecordBytes(p, RuntimePlayer::ToByteArray(record));
}

void MatchFixture::SendRecordBytes(int p, std::vector<uint8_t> bytes) {
  next_.players[size_t(p)].playerData = std::move(bytes);
}

void MatchFixture::SendCommand(int p, CommandBase& command) {
  next_.players[size_t(p)].command = CommandSetup::Factory().Encode(command);
}

void MatchFixture::SetInput(int p, const WireInput& input) { inputs_[size_t(p)] = input; }

void MatchFixture::SetConnected(int p, bool connected) { connected_[size_t(p)] = connected; }

void MatchFixture::Tick(int count) {
  for (int i = 0; i < count; ++i) {
    TickInput in = std::move(next_);
    next_ = TickInput{};
    in.tick = frame_.Number() + 1;
    for (int p = 0; p < kMaxPlayers; ++p) {
      auto& pi = in.players[size_t(p)];
      pi.connected = connected_[size_t(p)];
      const std::vector<uint8_t> wire = EncodeWireInput(inputs_[size_t(p)]);
      pi.inputSize = uint8_t(std::min(wire.size(), pi.input.size()));
      std::copy_n(wire.begin(), pi.inputSize, pi.input.begin());
    }
    history_.push_back(in);
    EventCollector collector;
    sim_->Advance(frame_, in, true, collector);
    for (auto& e : collector.Take()) events_.push_back(std::move(e));
  }
}

void MatchFixture::RunInTick(const std::function<void(Frame&)>& fn) {
  EventCollector collector;
  collector.Begin(frame_.Number(), true);
  frame_.BeginTick(nullptr, &collector);
  fn(frame_);
  frame_.EndTick();
  for (auto& e : collector.Take()) events_.push_back(std::move(e));
}

void MatchFixture::TickSeconds(FP seconds) {
  const int64_t ticks = (seconds.raw * options_.tickRate + FP::kOneRaw - 1) / FP::kOneRaw;
  Tick(int(ticks));
}

void MatchFixture::Join(int p, std::optional<RuntimePlayer> record) {
  SetConnected(p, true);
  SendRecord(p, record ? *record : Record(p));
  Tick();
  InitGameCommand init;
  init.character = CharacterOf(p);
  SendCommand(p, init);
  Tick(2);
}

uint64_t MatchFixture::ReplayChecksum(SessionKind kind, int inputDelay) {
  auto session = MakeSession(kind, *sim_, inputDelay);
  for (size_t t = 0; t < history_.size(); ++t) {
    session->AddConfirmedInput(history_[t]);
    session->Update(int32_t(t + 1));
    if (session->Failed()) return 0;
  }
  session->Flush();
  return session->Failed() ? 0 : session->Verified().Checksum();
}

EntityRef MatchFixture::CharacterOf(int p) {
  for (EntityRef e : frame_.Filter<CharacterFields>())
    if (frame_.Get<CharacterFields>(e)->Player == PlayerRef::FromIndex(p)) return e;
  return {};
}

std::vector<EntityRef> MatchFixture::Characters() { return frame_.Filter<CharacterFields>(); }

}  // namespace ht::testing
