/*
 * Loads the game's content, builds a match on a test map and drives it tick by tick. The
 * constructor applies the options in a fixed order and ends with the first frame. Records and
 * commands wait in next_ for one tick, while inputs and connection flags are held in arrays; Tick
 * merges both into one input, stores it in the history and advances the frame. Events from Tick
 * and RunInTick join one list. ReplayChecksum feeds the history to a new session, so changes
 * written straight to the frame are absent from a replay.
 */
#include "simulation/rules/tests/match_fixture.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "platform/simengine/io/map_loader.h"
#include "platform/simengine/io/prototype_readers.h"
#include "simulation/game/hollowtide_game.h"
#include "simulation/model/character_fields.h"
#include "simulation/model/commands.h"
#include "simulation/model/json/game_content.h"
#include "simulation/model/json/game_info_json.h"
#include "simulation/model/json/prototype_readers.h"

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

// The map's JSON holds plain numbers, so the fixed-point raw value is divided by the raw value of
// one: half of kOneRaw becomes 0.5.
double Number(FP v) { return double(v.raw) / double(FP::kOneRaw); }

std::string Joined(const std::vector<std::string>& lines) {
  std::string all;
  for (const auto& l : lines) all += l + "\n";
  return all;
}

// The test map with its own entities, the spawn points and the test's extras.
std::shared_ptr<MapAsset> LoadTestMap(const MatchOptions& options) {
  nlohmann::json mapJson = nlohmann::json::parse(ReadText(kMapDir + "/test.map.json"));
  nlohmann::json entities =
      nlohmann::json::parse(ReadText(kMapDir + "/test.entities.json"))["entities"];
  for (size_t i = 0; i < options.spawns.size(); ++i) {
    const MatchOptions::Spawn& s = options.spawns[i];
    entities.push_back(
        {{"name", "spawn" + std::to_string(i)},
         {"components",
          {{"Transform3D",
            {{"position", {Number(s.position.X), Number(s.position.Y), Number(s.position.Z)}},
             {"rotation", {0, Number(s.yaw), 0}}}},
           {"SpawnComponent", nlohmann::json::object()}}}});
  }
  // The text must parse as a JSON array of entities. The default "[]" adds nothing, and malformed
  // text throws from the parser.
  for (const auto& e : nlohmann::json::parse(options.extraEntitiesJson)) entities.push_back(e);
  // The merged list replaces the reference to the separate entities file, so the map text names a
  // single source of entities.
  mapJson.erase("entitiesFile");
  mapJson["entities"] = entities;
  MapLoadResult loaded = LoadMapJson(mapJson.dump(), "test.map.json", kMapDir, GameReaders());
  if (!loaded.Ok()) throw std::runtime_error("test map: " + Joined(loaded.errors));
  loaded.map->path = "maps/test";
  return loaded.map;
}

// The content owns its catalogues as const; they are made mutable, and a
// test edits them only before its simulation exists.
void EditCatalogue(GameContent& content, const char* path,
                   const std::function<void(GameInfoData&)>& edit) {
  // The cast gives null both for a path that finds nothing and for an asset of another type, so
  // both end in the same error.
  const auto* asset = dynamic_cast<const GameInfoDataAsset*>(content.assets.FindByPath(path));
  if (!asset) throw std::runtime_error(std::string("no catalogue at ") + path);
  edit(const_cast<GameInfoDataAsset*>(asset)->Settings);
}

// The test's script as the last system of the list.
class ScriptSystem : public SystemBase {
 public:
  explicit ScriptSystem(std::function<void(Frame&)> script)
      : SystemBase("ScriptSystem"), script_(std::move(script)) {}
  void Update(Frame& f) override { script_(f); }

 private:
  std::function<void(Frame&)> script_;
};

}  // namespace

// The steps depend on each other: catalogues are edited and the map added before the simulation is
// made, and the services are installed before the first frame. The parameter is moved into
// options_ at once, so the body reads the member.
MatchFixture::MatchFixture(MatchOptions options)
    : options_(std::move(options)), content_(LoadGameContent(kDataRoot)) {
  if (!content_.Ok()) throw std::runtime_error("game content: " + Joined(content_.errors));
  if (options_.editCatalogue) {
    EditCatalogue(content_, kGameInfoAssetPath, options_.editCatalogue);
    // The edit runs twice, once on the regular and once on the tutorial catalogue, so it must not
    // count on being called a single time.
    EditCatalogue(content_, kGameInfoTutorialAssetPath, options_.editCatalogue);
  }
  std::string error;
  if (!AddMap(content_, options_.idMap, LoadTestMap(options_), error))
    throw std::runtime_error("test map: " + error);

  // The options as they stand, not as a client would derive them from the
  // mode: tests pick bots, teams and seats freely.
  GameExtraData& setup = content_.setup->Settings;
  setup.idMap = options_.idMap;
  setup.gameMode = options_.mode;
  setup.totalPlayers = options_.totalPlayers;
  setup.playersInTeam = options_.playersInTeam;
  setup.idIASetup = options_.idIASetup;
  setup.doRandomSpawns = options_.doRandomSpawns;
  setup.enableIA = options_.enableIA;

  SimulationConfig config;
  config.tickRate = options_.tickRate;
  // A fixed number of slots, whatever totalPlayers says; that option goes to the match set-up
  // alone.
  config.playerCount = 8;
  config.seed = options_.seed;
  config.map = AssetRef{setup.listMapAssets[size_t(options_.idMap)].id};
  GameDefinition game = MakeHollowtideGame();
  if (options_.script) {
    // The captured copy of the old factory makes the game's systems, and each call then appends a
    // new ScriptSystem with its own copy of the script.
    game.createSystems = [make = game.createSystems, script = options_.script] {
      auto systems = make();
      systems.push_back(std::make_unique<ScriptSystem>(script));
      return systems;
    };
  }
  sim_ = std::make_unique<Simulation>(std::move(game), config);
  // This pointer leads into content_, which is declared before the services, the simulation and
  // the frame and so is destroyed after them.
  services_.assets = &content_.assets;
  services_.Install(sim_->MutableContext());
  frame_ = sim_->CreateInitialFrame();
}

// MasterData is static state that outlives the fixture. Clearing it keeps this match's data from
// the next test, but also means that two fixtures must not be alive together.
MatchFixture::~MatchFixture() { MasterData::Clear(); }

// Kid and skin repeat after four players (player 5 gets 1), while the team id stays different for
// each index.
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
  // There is one command slot per player and tick, so a second command sent before the next Tick
  // replaces the first.
  next_.players[size_t(p)].command = CommandSetup::Factory().Encode(command);
}

void MatchFixture::SetInput(int p, const WireInput& input) { inputs_[size_t(p)] = input; }

void MatchFixture::SetConnected(int p, bool connected) { connected_[size_t(p)] = connected; }

void MatchFixture::Tick(int count) {
  for (int i = 0; i < count; ++i) {
    TickInput in = std::move(next_);
    // Emptying the queue delivers records and commands once: after SendCommand, Tick(2) carries
    // the command in its first tick only.
    next_ = TickInput{};
    in.tick = frame_.Number() + 1;
    for (int p = 0; p < kMaxPlayers; ++p) {
      auto& pi = in.players[size_t(p)];
      pi.connected = connected_[size_t(p)];
      const std::vector<uint8_t> wire = EncodeWireInput(inputs_[size_t(p)]);
      // Input longer than the slot's buffer is cut to its size.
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
  // Rounds up to whole ticks: one second at rate 16 gives 16, the smallest fraction more gives 17,
  // and zero gives none.
  const int64_t ticks = (seconds.raw * options_.tickRate + FP::kOneRaw - 1) / FP::kOneRaw;
  Tick(int(ticks));
}

void MatchFixture::Join(int p, std::optional<RuntimePlayer> record) {
  SetConnected(p, true);
  SendRecord(p, record ? *record : Record(p));
  Tick();
  InitGameCommand init;
  // The character is looked up after the first tick because that tick makes it from the record.
  init.character = CharacterOf(p);
  SendCommand(p, init);
  Tick(2);
}

uint64_t MatchFixture::ReplayChecksum(SessionKind kind, int inputDelay) {
  auto session = MakeSession(kind, *sim_, inputDelay);
  // Zero doubles as the failure value, so a caller compares the result with a checksum taken from
  // the live frame.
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
