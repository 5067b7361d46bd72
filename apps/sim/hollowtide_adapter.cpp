/*
 * Fills one GameAdapter with the functions that tie a match runner to this game. Going in,
 * controls become wire bytes through EncodeControls, JSON objects become command bytes through
 * CommandFromJson, and CreateMatch loads content, prepares the match, builds the simulation and
 * installs the set-up on it, in that order. Coming out, frames and events are turned into JSON by
 * DescribeMatch and the event lambdas. Bad button names, command fields and modes come back as
 * error text beside a false, empty or null result. Between calls, state lasts in DirectionCode's
 * per-thread table and in the content a created match holds.
 */
#include "apps/sim/hollowtide_adapter.h"

#include "platform/paths/data_folder.h"

#include <algorithm>
#include <array>
#include <nlohmann/json.hpp>
#include <string_view>

#include <fmt/format.h>

#include <cstdlib>

#include "simulation/game/hollowtide_game.h"
#include "simulation/model/bot_components.h"
#include "simulation/model/character_fields.h"
#include "simulation/model/commands.h"
#include "simulation/model/events.h"
#include "simulation/model/input.h"
#include "simulation/model/json/game_content.h"
#include "simulation/model/runtime_player.h"
#include "simulation/model/singletons.h"
#include "simulation/model/state_print.h"

namespace ht::sim {

namespace {

// Button names in the input record's storage order.
constexpr std::array<std::string_view, Input::kButtonCount> kButtonNames = {
    "ButtonAim",        "ButtonCrouch", "ButtonHealFriend", "ButtonHorrorAbility",
    "ButtonHorrorSummon", "ButtonMelee", "ButtonRanged",     "ButtonWeapon"};

// The stick's direction code (an arctangent), kept per thread for the last
// stick seen in each of many slots: players hold a stick over many ticks
// while other controls change (with 64 slots, sixteen players' sticks took
// each other's slots about one encoding in three). Keyed by the whole
// stick, so a pure answer.
uint8_t DirectionCode(FPVector2 stick) {
  struct Kept {
    FPVector2 stick;
    uint8_t code = 0;  // of the zero stick, as the slots start
  };
  // A fresh slot holds the zero stick with code 0, so a zero stick is answered without encoding,
  // while a non-zero stick can't match a fresh slot by accident.
  thread_local std::array<Kept, 1024> kept{};
  // X is multiplied before Y is mixed in, so swapped sticks such as raw (1, 2) and (2, 1) give
  // different keys.
  const uint64_t key = uint64_t(stick.X.raw) * 0x9E3779B97F4A7C15ull ^ uint64_t(stick.Y.raw);
  // Shifting 64 bits right by 54 leaves 10 bits, an index from 0 to 1023. The shift and the table
  // size of 1024 must change together, or the index leaves the table or misses part of it.
  Kept& slot = kept[size_t((key * 0xBF58476D1CE4E5B9ull) >> 54)];
  // Two sticks may share a slot. The full compare then fails and the newer stick takes the slot,
  // so a collision costs one more encoding and never yields the other stick's code.
  if (slot.stick.X.raw != stick.X.raw || slot.stick.Y.raw != stick.Y.raw)
    slot = {stick, Input::EncodeDirection(stick)};
  return slot.code;
}

// The storage index of button `name`, or kButtonCount for none. Random
// input encodes often: the names' lengths and the letter after "Button" tell
// every name apart, so one whole compare confirms the only candidate.
constexpr int ButtonIndex(std::string_view name) {
  // The numbers below are positions in kButtonNames, written by hand. "ButtonRanged" has 12
  // letters and 'R' at index 6, which gives 6; "ButtonXxxxxx" falls through to 7, and the compare
  // at the end turns it away.
  int i = Input::kButtonCount;
  switch (name.size()) {
    case 9: i = 0; break;    // ButtonAim
    case 11: i = 5; break;   // ButtonMelee
    case 16: i = 2; break;   // ButtonHealFriend
    case 18: i = 4; break;   // ButtonHorrorSummon
    case 19: i = 3; break;   // ButtonHorrorAbility
    case 12:                 // ButtonCrouch, ButtonRanged, ButtonWeapon
      i = name[6] == 'C' ? 1 : name[6] == 'R' ? 6 : 7;
      break;
    default: return Input::kButtonCount;
  }
  return name == kButtonNames[size_t(i)] ? i : Input::kButtonCount;
}
// Checked at build time: reordering or renaming an entry of kButtonNames without updating
// ButtonIndex stops the build instead of pressing the wrong button.
static_assert([] {
  for (size_t i = 0; i < kButtonNames.size(); ++i)
    if (ButtonIndex(kButtonNames[i]) != int(i)) return false;
  return true;
}());

// Builds the record from scratch on each call, so nothing carries over from the previous tick: `c`
// must list every button still held.
bool EncodeControls(const Controls& c, std::vector<uint8_t>& out, std::string& error) {
  WireInput wire;
  // As Input::SetFullRotation writes them: no camera at all is the zero pair.
  if (c.camera.X.raw != 0 || c.camera.Y.raw != 0) {
    // One non-zero axis is enough to encode both. A camera of [90, 0] sends the encoded form of 0
    // for Y, while [0, 0] leaves both fields at their WireInput defaults.
    wire.AngleX = Input::EncodeCameraAngle(c.camera.X);
    wire.AngleY = Input::EncodeCameraAngle(c.camera.Y);
  }
  wire.EncodedDirection = DirectionCode(c.move);
  wire.WeaponSlot = c.slot;
  for (const std::string& name : c.buttons) {
    const int i = ButtonIndex(name);
    if (i == Input::kButtonCount) {
      error = "unknown button \"" + name + "\"";
      // Cleared so that a caller reusing its buffer isn't left with the bytes of an earlier input
      // after a failure.
      out.clear();
      return false;
    }
    wire.SetDown(i, true);
  }
  EncodeWireInput(wire, out);
  return true;
}

// Derives the whole record from the player index, so the same index gives the same record on each
// run. Index 7 gives team "player07", nickname "Player 8", levelKid 3, idKid 1 and idHorror 1001.
RuntimePlayer ScriptedPlayer(int p) {
  RuntimePlayer r;
  // The index is part of the id, so no two scripted players share a team id.
  r.teamId = fmt::format("player{:02}", p);
  r.hasTeam = false;
  r.Nickname = fmt::format("Player {}", p + 1);
  r.levelKid = 1 + p % 5;
  r.idKid = p % 6;
  r.idHorror = 1000 + p % 2;
  r.autoFire = true;
  r.autoDoor = true;
  r.autoAim = true;
  r.autoEquip = true;
  r.coinsRemainDay = 500;
  r.pointsRemainDay = 500;
  r.expRemainDay = 1000;
  r.idSkinWeapons = std::vector<int32_t>(6, 0);
  return r;
}

// A missing key counts as success and leaves `out` as the caller had it, so the command's own
// default stands. A value of the wrong shape fails before `out` is touched.
bool ReadEntity(const nlohmann::json& j, const char* key, EntityRef& out, std::string& error) {
  if (!j.contains(key)) return true;
  const auto& v = j[key];
  if (v.is_array() && v.size() == 2 && v[0].is_number_integer() && v[1].is_number_integer()) {
    out = {v[0].get<int32_t>(), v[1].get<int32_t>()};
    return true;
  }
  error = fmt::format("\"{}\" must be [index, version]", key);
  return false;
}

// Follows ReadEntity's rule for missing keys. JSON types aren't converted into one another: 1
// isn't taken for true, and 2.0 is refused for a whole-number field because it parses as a float.
template <class T>
bool ReadField(const nlohmann::json& j, const char* key, T& out, std::string& error) {
  if (!j.contains(key)) return true;
  const auto& v = j[key];
  if constexpr (std::is_same_v<T, bool>) {
    if (!v.is_boolean()) {
      error = fmt::format("\"{}\" must be true or false", key);
      return false;
    }
    out = v.get<bool>();
  } else {
    if (!v.is_number_integer() || v.get<int64_t>() < std::numeric_limits<T>::min() ||
        v.get<int64_t>() > std::numeric_limits<T>::max()) {
      error = fmt::format("\"{}\" must be a whole number in range", key);
      return false;
    }
    out = T(v.get<int64_t>());
  }
  return true;
}

// Needs `j` to be an object with a string "type", which ParseInputScript checks before storing a
// command; the lookup on a const object doesn't handle a missing key. Keys a command doesn't know
// are ignored, so a misspelled field name leaves the default in place without an error.
std::unique_ptr<CommandBase> CommandFromJson(const nlohmann::json& j, std::string& e) {
  const std::string type = j["type"].get<std::string>();
  if (type == "InitGameCommand") {
    auto c = std::make_unique<InitGameCommand>();
    return ReadEntity(j, "character", c->character, e) ? std::move(c) : nullptr;
  }
  if (type == "InteractCommand") {
    auto c = std::make_unique<InteractCommand>();
    // The && stops at the first bad field, so `e` describes that one and isn't overwritten by a
    // later one.
    bool ok = ReadEntity(j, "Interactable", c->Interactable, e) && ReadField(j, "isLoot", c->isLoot, e);
    return ok ? std::move(c) : nullptr;
  }
  if (type == "HideCommand") {
    auto c = std::make_unique<HideCommand>();
    bool ok = ReadField(j, "hide", c->hide, e) && ReadField(j, "canExit", c->canExit, e);
    return ok ? std::move(c) : nullptr;
  }
  if (type == "MeleeCommand") {
    auto c = std::make_unique<MeleeCommand>();
    return ReadField(j, "doingMeleeAttack", c->doingMeleeAttack, e) ? std::move(c) : nullptr;
  }
  if (type == "HorrorCommand") {
    auto c = std::make_unique<HorrorCommand>();
    return ReadField(j, "doingSkill", c->doingSkill, e) ? std::move(c) : nullptr;
  }
  if (type == "TransformationCommand") {
    auto c = std::make_unique<TransformationCommand>();
    return ReadField(j, "isTransforming", c->isTransforming, e) ? std::move(c) : nullptr;
  }
  if (type == "CheckKillCommand") {
    auto c = std::make_unique<CheckKillCommand>();
    bool ok = ReadField(j, "check", c->check, e) && ReadField(j, "endCheck", c->endCheck, e);
    return ok ? std::move(c) : nullptr;
  }
  if (type == "EmojiCommand") {
    auto c = std::make_unique<EmojiCommand>();
    bool ok = ReadField(j, "emojiIndex", c->emojiIndex, e) &&
              ReadField(j, "youtubeIndex", c->youtubeIndex, e) && ReadField(j, "isSpray", c->isSpray, e);
    return ok ? std::move(c) : nullptr;
  }
  if (type == "GesturingCommand") {
    auto c = std::make_unique<GesturingCommand>();
    return ReadField(j, "isGesturing", c->isGesturing, e) ? std::move(c) : nullptr;
  }
  if (type == "SwitchItemCommand") {
    auto c = std::make_unique<SwitchItemCommand>();
    bool ok = ReadField(j, "slotA", c->slotA, e) && ReadField(j, "slotB", c->slotB, e);
    return ok ? std::move(c) : nullptr;
  }
  if (type == "DropItemCommand") {
    auto c = std::make_unique<DropItemCommand>();
    return ReadField(j, "slot", c->slot, e) ? std::move(c) : nullptr;
  }
  if (type == "SpectatorCommand") {
    auto c = std::make_unique<SpectatorCommand>();
    return ReadEntity(j, "spectatingTo", c->spectatingTo, e) ? std::move(c) : nullptr;
  }
  if (type == "LeaveGameCommand") {
    auto c = std::make_unique<LeaveGameCommand>();
    return ReadField(j, "exit", c->exit, e) ? std::move(c) : nullptr;
  }
  if (type == "ControllableWallCommand") {
    auto c = std::make_unique<ControllableWallCommand>();
    bool ok = ReadEntity(j, "wall", c->wall, e) && ReadField(j, "active", c->active, e);
    return ok ? std::move(c) : nullptr;
  }
  // Reached when no name above matched; the match is exact, including case.
  e = "unknown command type \"" + type + "\"";
  return nullptr;
}

std::string DataDir(const SimOptions& o) {
  return FindDataFolder(o.dataDir).string();
}

// Accepts the lower-case names exactly and leaves `mode` unchanged when it returns false.
bool ParseMode(const std::string& text, GameExtraData::GameMode& mode) {
  if (text == "solo") mode = GameExtraData::GameMode::Solo;
  else if (text == "duos") mode = GameExtraData::GameMode::Duos;
  else if (text == "private") mode = GameExtraData::GameMode::Private;
  else if (text == "tutorial") mode = GameExtraData::GameMode::Tutorial;
  else return false;
  return true;
}

// The content and the prepared match outlive the simulation built on them.
struct MatchHolder {
  GameContent content;
  PreparedMatch prepared;
};

class HeldSimulation : public Simulation {
 public:
  HeldSimulation(GameDefinition game, SimulationConfig config, std::shared_ptr<MatchHolder> holder)
      : Simulation(std::move(game), config), holder_(std::move(holder)) {}

 private:
  std::shared_ptr<MatchHolder> holder_;
};

// Returns null with `error` set when the mode is unknown, the content doesn't load or the match
// can't be prepared. The definition is copied into the simulation, so one definition can start
// many matches.
std::unique_ptr<Simulation> CreateMatch(const GameDefinition& game, const SimOptions& o,
                                        std::string& error) {
  GameExtraData::GameMode mode{};
  if (!ParseMode(o.mode, mode)) {
    error = "unknown mode " + o.mode;
    return nullptr;
  }
  // Allocated on the heap and shared, so the content and prepared match keep their addresses when
  // this function returns and `holder` goes out of scope.
  auto holder = std::make_shared<MatchHolder>();
  holder->content = LoadGameContent(DataDir(o));
  // Content can fail without listing an error, hence the fallback text below. When there are
  // several errors, the first alone is reported.
  if (!holder->content.Ok()) {
    error = "game content in " + DataDir(o) + " does not load: " +
            (holder->content.errors.empty() ? std::string("no match set-up")
                                            : holder->content.errors.front());
    return nullptr;
  }
  MatchStartOptions start;
  start.seed = o.seed;
  start.tickRate = o.tickRate;
  start.idIASetup = o.botBand;
  start.randomSpawns = o.randomSpawns;
  holder->prepared = PrepareMatch(holder->content, o.map, mode, o.players, start);
  if (!holder->prepared.Ok()) {
    error = holder->prepared.error;
    return nullptr;
  }
  SimulationConfig config = holder->prepared.config;
  auto sim = std::make_unique<HeldSimulation>(game, config, holder);
  // Install needs a simulation to act on, so it comes after construction, which takes its
  // configuration from the same prepared match.
  holder->prepared.Install(*sim);
  return sim;
}

const char* EndTypeName(EndGameType type) {
  switch (type) {
    case EndGameType::None: return "None";
    case EndGameType::KillMe: return "KillMe";
    case EndGameType::KillLast: return "KillLast";
    case EndGameType::EnterPortal: return "EnterPortal";
    case EndGameType::FinishTime: return "FinishTime";
  }
  // An enum can hold a number outside its named values; such a value ends up here.
  return "Unknown";
}

// Scans the characters and returns the first one owned by player `p`. With no match it returns a
// default EntityRef, which clientReady tests as false before using it.
EntityRef CharacterOf(const Frame& f, int p) {
  EntityRef found;
  for (EntityRef e : f.Filter<CharacterFields>()) {
    if (f.Get<CharacterFields>(e)->Player == PlayerRef::FromIndex(p)) {
      found = e;
      break;
    }
  }
  return found;
}

// Before the end it writes just the four progress fields; winner and ranks are added once the
// controller says the match has ended. A frame without a controller reads as neither started nor
// ended.
void DescribeMatch(const Frame& f, nlohmann::json& j) {
  const SingletonGameController* gc = f.GetSingleton<SingletonGameController>();
  j["started"] = gc && gc->started;
  j["ended"] = gc && gc->ended;
  j["characters"] = f.ComponentCount<CharacterFields>();
  int32_t defeated = 0;
  for (EntityRef e : f.Filter<CharacterFields>()) defeated += f.Get<CharacterFields>(e)->isKilled ? 1 : 0;
  j["defeated"] = defeated;
  if (!gc || !gc->ended) return;
  j["winner"] = gc->winner.teamId.ToString();
  // Made an array up front so that a match without characters reports [] and not null.
  nlohmann::json ranks = nlohmann::json::array();
  for (EntityRef e : f.Filter<CharacterFields>()) {
    const CharacterFields* c = f.Get<CharacterFields>(e);
    // Not every character need have this component, so the pointer is tested before handleByIA is
    // read.
    const IABehaviour* bot = f.Get<IABehaviour>(e);
    nlohmann::json r;
    // Two numbers in braces become a JSON array, the same [index, version] form that ReadEntity
    // accepts.
    r["character"] = {e.index, e.version};
    r["player"] = c->Player.IsValid() ? nlohmann::json(c->Player.Index()) : nlohmann::json(nullptr);
    r["bot"] = bot && bot->handleByIA;
    r["nickName"] = c->nickName.ToString();
    r["teamId"] = c->teamId.ToString();
    r["rank"] = c->stat_Rank;
    r["kills"] = c->stat_Kills;
    r["killsHorror"] = c->stat_KillsHorror;
    r["rewards"] = {{"rankExp", c->totalRankExp},
                    {"matchExp", c->totalMatchExp},
                    {"soulPoints", c->totalSoulPoints},
                    {"coins", c->totalCoins}};
    ranks.push_back(r);
  }
  // Best rank first; unranked characters (rank 0) last, in entity order.
  std::stable_sort(ranks.begin(), ranks.end(), [](const nlohmann::json& a, const nlohmann::json& b) {
    const int ra = a["rank"].get<int>(), rb = b["rank"].get<int>();
    // Ranks 0, 2, 0, 1 come out as 1, 2, 0, 0. Two unranked characters compare as equal, which the
    // sort requires and which lets its stability keep their order.
    return (ra > 0 && (rb <= 0 || ra < rb));
  });
  j["ranks"] = ranks;
}

}  // namespace

GameAdapter MakeHollowtideAdapter() {
  GameAdapter g;
  g.definition = MakeHollowtideGame();
  g.encodeInput = EncodeControls;
  g.playerRecord = [](int p) { return RuntimePlayer::ToByteArray(ScriptedPlayer(p)); };
  // On failure the result is empty and `error` tells why.
  g.encodeCommand = [](const nlohmann::json& j, std::string& error) -> std::vector<uint8_t> {
    auto command = CommandFromJson(j, error);
    if (!command) return {};
    return CommandSetup::Factory().Encode(*command);
  };
  g.describeEvent = [](const EventBase& e) {
    nlohmann::json j;
    j["name"] = GetEventType(e.Id()).name;
    j["synced"] = e.IsSynced();
    j["hash"] = e.Hash();
    return j;
  };
  for (std::string_view name : kButtonNames) g.buttonNames.emplace_back(name);
  // Captures a copy of the definition, not `g`, which is a local variable here and would leave a
  // dangling reference after the return.
  g.createSimulation = [definition = g.definition](const SimOptions& o, std::string& error) {
    return CreateMatch(definition, o, error);
  };
  g.characterOf = CharacterOf;
  // Ready means that the player's character exists and is marked connected; until it exists the
  // answer is false.
  g.clientReady = [](const Frame& f, int p) {
    const EntityRef character = CharacterOf(f, p);
    const CharacterFields* c = character ? f.Get<CharacterFields>(character) : nullptr;
    return c && c->connected;
  };
  g.initGameCommand = [](EntityRef character) {
    InitGameCommand c;
    c.character = character;
    return CommandSetup::Factory().Encode(c);
  };
  g.observeEvent = [](const EventBase& e, nlohmann::json& match) {
    // How the match went, for sweeps over many matches: entries into the
    // portal, summons of the horror and completed transformations.
    auto count = [&match](const char* what) {
      // The key is created at the first occurrence, so a missing count means that it didn't
      // happen.
      match[what] = match.contains(what) ? match[what].get<int>() + 1 : 1;
    };
    const int id = e.Id();
    if (id == EventCharacterEnterPortal::kId) count("portalEntries");
    if (id == EventCharacterInitTurnIntoBoss::kId) count("summons");
    // The id is compared first because the cast is valid only for that event type. Events with
    // `active` false aren't counted.
    if (id == EventCharacterTurnIntoBoss::kId && static_cast<const EventCharacterTurnIntoBoss&>(e).active)
      count("transformations");
    if (id == EventEndGame::kId) {
      const auto& end = static_cast<const EventEndGame&>(e);
      // Every defeat raises one; the last one is the match's own end.
      match["endType"] = static_cast<int>(end.endGameType);
      match["endTypeName"] = EndTypeName(end.endGameType);
    }
  };
  g.describeMatch = DescribeMatch;
  g.matchEnded = [](const Frame& f) {
    const SingletonGameController* gc = f.GetSingleton<SingletonGameController>();
    return gc && gc->ended;
  };
  g.printState = PrintState;
  return g;
}

}  // namespace ht::sim
