#include "apps/sim/sim_run.h"

#include "apps/sim/replay_file.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <optional>

#include <fmt/format.h>

#include "platform/simengine/byte_stream.h"
#include "platform/simengine/session.h"

namespace ht::sim {

namespace {

// The random draws of one player's tick, keyed by the seed, the tick, the
// player and the draw's number within that player's tick (splitmix64 over
// the mixed key), so any tick's random input can be drawn without drawing
// the ticks before it. The part of the key that the draws share is mixed
// once.
class PlayerTickDraws {
 public:
  PlayerTickDraws(uint64_t seed, int32_t tick, int player)
      : key_(((seed ^ 0x5EEDF00Dull) + 0x9E3779B97F4A7C15ull * (uint64_t(uint32_t(tick)) + 1)) ^
             uint64_t(player) << 40) {}
  uint64_t Next() {
    uint64_t z = (key_ ^ uint64_t(k_++) << 48) + 0x9E3779B97F4A7C15ull;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }

 private:
  uint64_t key_;
  uint32_t k_ = 0;
};

// Produces each tick's confirmed input from the options and the script.
// What every tick reads of each player (whether it is connected, its
// encoded controls, its client's state) lies in one small record per seat,
// side by side: the tick's simulation in between pushes the driver's data
// out of the caches, and the controls themselves (with their lists of
// button names) are read only on the ticks they change.
class InputDriver {
 public:
  InputDriver(const SimOptions& o, const GameAdapter& g, const InputScript* s)
      : options_(o), game_(g), script_(s), drawsAhead_(o.input == InputKind::Random && !s) {
    if (drawsAhead_) ahead_.resize(kAhead);
    controls_.resize(size_t(o.players));
    commands_.resize(size_t(o.players));
    for (int p = 0; p < o.players; ++p) seats_[size_t(p)].connected = controls_[size_t(p)].connected;
  }

  // Puts the held controls where they were after tick `tick` and the
  // clients where `verified` (that tick's state) shows them, for a run
  // that starts from a saved state. Commands of earlier ticks were sent.
  bool FastForward(int32_t tick, const Frame& verified, std::string& error) {
    for (int32_t t = 1; t <= tick; ++t) {
      if (options_.input == InputKind::Random) Randomise(t);
      if (!ApplyScript(t, nullptr, error)) return false;
    }
    for (int p = 0; p < options_.players; ++p) {
      Seat& seat = seats_[size_t(p)];
      seat.wasConnected = seat.connected;
      seat.initSent = game_.clientReady && game_.clientReady(verified, p);
    }
    return true;
  }

  // Fills `in`, an input slot kept from tick to tick (a fresh input each
  // tick would build and free sixteen players' lists), with tick `tick`'s:
  // every part of each playing player is set again, and the seats past
  // them stay empty. Ticks come one after another from the first one run.
  bool Next(int32_t tick, const Frame& verified, TickInput& in, std::string& error) {
    in.tick = 0;
    // Only the lists that may hold a command are emptied (most ticks none).
    for (uint32_t held = commandsHeld_; held != 0; held &= held - 1)
      commands_[size_t(std::countr_zero(held))].clear();
    commandsHeld_ = 0;
    const Drawn* drawn = nullptr;
    if (drawsAhead_) {
      if (tick > drawnThrough_) DrawAhead(tick);
      if (tick == failedTick_) {
        error = failure_;
        return false;
      }
      drawn = ahead_[size_t(tick % kAhead)].data();
    } else {
      if (options_.input == InputKind::Random) Randomise(tick);
      if (!ApplyScript(tick, &commands_, error)) return false;
    }
    for (int p = 0; p < options_.players; ++p) {
      auto& pi = in.players[size_t(p)];
      Seat& seat = seats_[size_t(p)];
      const bool connected = seat.connected;
      pi.connected = connected;
      pi.flags = 0;
      pi.playerData.clear();
      // Controls are encoded again only on the ticks they change: most ticks
      // a player holds what it held, and encoding is a pure function of them.
      if (!drawn && !seat.valid && !Encode(tick, p, error)) return false;
      if (connected) {
        if (drawn) {
          pi.inputSize = drawn[p].size;
          pi.input = drawn[p].bytes;
        } else {
          pi.inputSize = seat.size;
          pi.input = seat.bytes;
        }
      } else {
        // A client that is away sends nothing; the relay stands in for it.
        pi.inputSize = 0;
        pi.input.fill(0);
        pi.flags = kInputReplacedByServer;
      }
      const uint32_t bit = uint32_t{1} << p;
      if (connected && !seat.wasConnected) {
        // (Re)joining: the record goes out, the view waits for its character.
        if (game_.playerRecord) pi.playerData = game_.playerRecord(p);
        seat.initSent = false;
      } else if (connected && !seat.initSent && game_.characterOf && game_.initGameCommand &&
                 (commandsHeld_ & bit) == 0) {
        EntityRef character = game_.characterOf(verified, p);
        if (character) {
          commands_[size_t(p)] = game_.initGameCommand(character);
          commandsHeld_ |= bit;
          seat.initSent = true;
        }
      }
      seat.wasConnected = connected;
      // Swapped, so both lists keep their room (this one is emptied first
      // thing next tick); two empty lists are left as they are.
      if (!pi.command.empty() || (commandsHeld_ & bit) != 0) {
        pi.command.swap(commands_[size_t(p)]);
        commandsHeld_ |= bit;
      }
    }
    return true;
  }

 private:
  // Encodes player p's controls again into its seat (they changed since the
  // seat's bytes were made).
  bool Encode(int32_t tick, int p, std::string& error) {
    Seat& seat = seats_[size_t(p)];
    if (!game_.encodeInput(controls_[size_t(p)], encoded_, why_)) {
      error = fmt::format("tick {}: player {}: {}", tick, p, why_);
      return false;
    }
    // Kept as the seat sends it: at most a seat's bytes, the rest zero.
    seat.size = uint8_t(std::min(encoded_.size(), seat.bytes.size()));
    seat.bytes.fill(0);
    std::copy_n(encoded_.begin(), seat.size, seat.bytes.begin());
    seat.valid = true;
    return true;
  }

  // Draws the random input of the ticks from `first` on (kAhead of them, or
  // up to the run's last tick) and encodes it. Random input without a script
  // is a function of the seed and the tick alone, so it can be made ahead of
  // the ticks that send it: made in one go, the draws and the encoding run
  // with their code and data in the caches, where one tick's share made
  // between two simulated ticks found them pushed out each time. An encoding
  // that fails is reported at its own tick, as if made there.
  void DrawAhead(int32_t first) {
    const int32_t last =
        std::max(first, int32_t(std::min<int64_t>(int64_t(first) + kAhead - 1, options_.ticks)));
    for (int32_t t = first; t <= last; ++t) {
      Randomise(t);
      std::array<Drawn, kMaxPlayers>& row = ahead_[size_t(t % kAhead)];
      for (int p = 0; p < options_.players; ++p) {
        Seat& seat = seats_[size_t(p)];
        if (!seat.valid && !Encode(t, p, failure_)) {
          failedTick_ = t;
          drawnThrough_ = t;
          return;
        }
        row[size_t(p)] = {seat.bytes, seat.size};
      }
    }
    drawnThrough_ = last;
  }

  // Applies the script lines of `tick`; their commands go to `commands`
  // (dropped when null: already sent).
  bool ApplyScript(int32_t tick, std::vector<std::vector<uint8_t>>* commands, std::string& error) {
    if (!script_) return true;
    while (next_ < script_->lines.size() && script_->lines[next_].tick <= tick) {
      const ScriptLine& l = script_->lines[next_++];
      if (l.player >= options_.players) {
        error = fmt::format("script names player {} but only {} play", l.player, options_.players);
        return false;
      }
      Controls& c = controls_[size_t(l.player)];
      Seat& seat = seats_[size_t(l.player)];
      seat.valid = false;
      if (l.move) c.move = *l.move;
      if (l.camera) c.camera = *l.camera;
      if (l.slot) c.slot = *l.slot;
      if (l.buttons) c.buttons = *l.buttons;
      if (l.connected) c.connected = seat.connected = *l.connected;
      if (l.command) {
        std::string why;
        auto bytes = game_.encodeCommand(*l.command, why);
        if (bytes.empty()) {
          error = fmt::format("tick {}: bad command: {}", l.tick, why);
          return false;
        }
        if (commands) {
          (*commands)[size_t(l.player)] = std::move(bytes);
          commandsHeld_ |= uint32_t{1} << l.player;
        }
      }
    }
    return true;
  }

  // Random changes to the held controls in `tick`. A raw fixed-point value
  // in [-1, 1] comes from our own mapping rather than a standard
  // distribution's, whose draws differ between standard libraries, so the
  // same seed gives the same match everywhere.
  void Randomise(int32_t tick) {
    for (int p = 0; p < options_.players; ++p) {
      PlayerTickDraws draws(options_.seed, tick, p);
      auto next = [&] { return draws.Next(); };
      auto unitRaw = [&] { return int64_t(next() % 131073) - 65536; };
      // Looked up only for a change: most ticks change nothing of most players.
      auto controls = [&]() -> Controls& {
        seats_[size_t(p)].valid = false;
        return controls_[size_t(p)];
      };
      if (next() % 8 == 0) {
        const FP x = FP::FromRaw(unitRaw());
        controls().move = {x, FP::FromRaw(unitRaw())};
      }
      if (next() % 4 == 0) {
        const FP x = FP::FromRaw(unitRaw() * 180);
        controls().camera = {x, FP::FromRaw(unitRaw() * 30)};
      }
      if (next() % 16 == 0) controls().slot = uint8_t(next() % 5);
      if (next() % 6 == 0) {
        Controls& c = controls();
        // Names written over the held ones keep their strings' storage.
        size_t held = 0;
        for (const auto& b : game_.buttonNames) {
          if (next() % 5 != 0) continue;
          if (held < c.buttons.size()) c.buttons[held] = b;
          else c.buttons.push_back(b);
          ++held;
        }
        c.buttons.resize(held);
      }
    }
  }

  const SimOptions& options_;
  const GameAdapter& game_;
  const InputScript* script_;
  std::vector<Controls> controls_;
  // What a tick reads of a seat.
  struct Seat {
    std::array<uint8_t, PlayerTickInput::kMaxInputBytes> bytes{};  // the encoded controls, zero past size
    uint8_t size = 0;
    bool valid = false;  // bytes are the controls' (not since they changed)
    bool connected = true;  // the controls' own flag
    bool wasConnected = false;
    bool initSent = false;
  };
  std::array<Seat, kMaxPlayers> seats_{};
  // The encoded controls of the ticks drawn ahead (random input only), by
  // tick modulo kAhead and seat.
  static constexpr int32_t kAhead = 32;
  struct Drawn {
    std::array<uint8_t, PlayerTickInput::kMaxInputBytes> bytes;
    uint8_t size;
  };
  const bool drawsAhead_;
  std::vector<std::array<Drawn, kMaxPlayers>> ahead_;
  int32_t drawnThrough_ = 0;  // the last tick drawn (ticks start at 1)
  int32_t failedTick_ = -1;  // the tick whose encoding failed, with failure_
  std::string failure_;
  std::vector<uint8_t> encoded_;  // the encoder's output, kept for its room
  std::string why_;  // the encoder's reason for a failure
  std::vector<std::vector<uint8_t>> commands_;  // this tick's commands, one list kept across ticks
  uint32_t commandsHeld_ = 0;  // seats whose list in commands_ may not be empty
  size_t next_ = 0;
};

// A state file: this header, then the frame's snapshot.
constexpr char kStateMagic[8] = {'H', 'T', 'S', 'T', 'A', 'T', 'E', '\n'};
constexpr uint32_t kStateVersion = 1;

}  // namespace

std::vector<uint8_t> StateFileBytes(const Frame& frame) {
  ByteWriter w;
  w.WriteBytes(kStateMagic, sizeof kStateMagic);
  w.Write(kStateVersion);
  frame.Serialize(w);
  return std::move(w.Bytes());
}

bool WriteStateFile(const std::string& path, const Frame& frame, std::string& error) {
  const std::vector<uint8_t> bytes = StateFileBytes(frame);
  // Written beside the target and renamed over it, so a failed write never
  // leaves a torn state file under the name.
  const std::string temp = path + ".part";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    out.close();
    if (!out) {
      error = "cannot write the state file " + temp;
      std::remove(temp.c_str());
      return false;
    }
  }
  if (std::rename(temp.c_str(), path.c_str()) != 0) {
    error = "cannot write the state file " + path;
    std::remove(temp.c_str());
    return false;
  }
  return true;
}

bool ReadState(std::span<const uint8_t> bytes, Frame& frame, std::string& error) {
  ByteReader r(bytes);
  char magic[sizeof kStateMagic];
  if (!r.ReadBytes(magic, sizeof magic) || !std::equal(magic, magic + sizeof magic, kStateMagic)) {
    error = "not a hollowtide-sim state file";
    return false;
  }
  const auto version = r.Read<uint32_t>();
  if (!r.Ok() || version != kStateVersion) {
    error = fmt::format("state file version {} (this program reads {})", version, kStateVersion);
    return false;
  }
  Frame restored(frame.Context());
  if (!restored.Deserialize(r)) {
    error = "the state does not restore: " + r.Error();
    return false;
  }
  if (!r.AtEnd()) {
    error = fmt::format("{} bytes after the state", r.Remaining());
    return false;
  }
  // A state whose pools or storage are full restores, but its match would go on with
  // every add refused: no run makes one, so it is refused here.
  std::string full;
  if (!restored.HasRoomForNewComponents(full)) {
    error = "the state leaves its match no room to go on: " + full;
    return false;
  }
  frame = std::move(restored);
  return true;
}

bool ReadStateFile(const std::string& path, Frame& frame, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "cannot read the state file " + path;
    return false;
  }
  const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (!ReadState(bytes, frame, error)) {
    error = path + ": " + error;
    return false;
  }
  return true;
}

struct MatchRunner::State {
  SimOptions options;  // a copy: a replay's match options replace the given ones
  const GameAdapter& game;
  std::ostream& out;
  std::function<void(const Frame&)> onVerified;
  SimReport report;
  std::unique_ptr<Simulation> sim;
  std::unique_ptr<Session> session;
  std::optional<InputDriver> driver;
  std::optional<ReplayFile> playback;
  ReplayWriter recorder;
  int32_t ahead = 0;
  int32_t next = 1;  // the tick the next Step runs
  bool recording = false;  // the recorder is open (asked once, not at each tick)
  bool saved = false;
  bool failed = false;
  bool ended = false;

  State(const SimOptions& o, const GameAdapter& g, std::ostream& os,
        std::function<void(const Frame&)> cb)
      : options(o), game(g), out(os), onVerified(std::move(cb)) {}

  bool Ended() {
    ended = ended || (game.matchEnded && game.matchEnded(session->Verified()));
    return ended;
  }

  // The confirmed input of tick t, from the replay or the input driver.
  bool NextInput(int32_t t, TickInput& in) {
    if (!playback) return driver->Next(t, session->Verified(), in, report.error);
    in = TickInput{};
    const auto& players = playback->ticks[size_t(t - 1)];
    std::copy(players.begin(), players.end(), in.players.begin());
    return true;
  }

  bool Fail(std::string why) {
    report.error = std::move(why);
    failed = true;
    return false;
  }

  // Writes the state file when the verified frame has reached the tick.
  bool MaybeSave() {
    if (saved || options.saveStateAt < 0 || session->Verified().Number() != options.saveStateAt)
      return true;
    saved = true;
    std::string error;
    if (!WriteStateFile(options.saveStateFile, session->Verified(), error)) return Fail(error);
    return true;
  }
};

MatchRunner::MatchRunner(const SimOptions& options, const GameAdapter& game,
                         const InputScript* script, std::ostream& out,
                         std::function<void(const Frame&)> onVerified)
    : s_(std::make_unique<State>(options, game, out, std::move(onVerified))) {
  State& s = *s_;
  if (!options.fromReplay.empty()) {
    ReplayFile file;
    if (!ReadReplayFile(options.fromReplay, file, s.report.error)) {
      s.failed = true;
      return;
    }
    s.options.map = file.match.map;
    s.options.mode = file.match.mode;
    s.options.players = file.match.players;
    s.options.seed = file.match.seed;
    s.options.tickRate = file.match.tickRate;
    s.options.botBand = file.match.botBand;
    s.options.randomSpawns = file.match.randomSpawns;
    s.options.ticks = file.lastTick;
    s.playback = std::move(file);
  }
  if (game.createSimulation) {
    s.sim = game.createSimulation(s.options, s.report.error);
    if (!s.sim) {
      s.failed = true;
      return;
    }
  } else {
    SimulationConfig config;
    config.tickRate = s.options.tickRate;
    config.playerCount = s.options.players;
    config.seed = s.options.seed;
    s.sim = std::make_unique<Simulation>(game.definition, config);
  }
  s.session = MakeSession(s.options.session, *s.sim, s.options.delay);
  s.session->Events().SubscribeAll([&s](const EventBase& e) {
    ++s.report.eventsDelivered;
    if (s.game.observeEvent) s.game.observeEvent(e, s.report.match);
    if (!s.options.events) return;
    nlohmann::json line = s.game.describeEvent ? s.game.describeEvent(e) : nlohmann::json::object();
    line["tick"] = e.tick;
    line["id"] = e.Id();
    s.out << line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << '\n';
  });
  s.driver.emplace(s.options, game, script);
  s.ahead = s.options.session == SessionKind::Predicted ? s.options.delay : 0;

  if (!s.options.fromState.empty()) {
    Frame restored(&s.sim->Context());
    std::string error;
    if (!ReadStateFile(s.options.fromState, restored, error)) {
      s.Fail(error);
      return;
    }
    if (restored.Global().map != s.sim->Config().map) {
      s.Fail(s.options.fromState + ": the state is of a match on another map");
      return;
    }
    const int32_t tick = restored.Number();
    if (tick > s.options.ticks) {
      s.Fail(fmt::format("{}: the state is of tick {}, past --ticks {}", s.options.fromState, tick,
                         s.options.ticks));
      return;
    }
    if (!s.driver->FastForward(tick, restored, error)) {
      s.Fail(error);
      return;
    }
    s.session->Restore(restored);
    s.next = tick + 1;
  }
  if (!s.options.replayFile.empty()) {
    const ReplayMatch match{s.options.map,        s.options.mode,    s.options.players,     s.options.seed,
                            s.options.tickRate, s.options.botBand, s.options.randomSpawns};
    if (!s.recorder.Open(s.options.replayFile, match, s.report.error)) {
      s.failed = true;
      return;
    }
    s.recording = s.recorder.IsOpen();
  }
  s.Ended();
  if (s.options.saveStateAt >= 0 && s.options.saveStateAt < s.session->Verified().Number()) {
    s.Fail(fmt::format("--save-state-at {}: the run starts after that tick", s.options.saveStateAt));
    return;
  }
  s.MaybeSave();
}

MatchRunner::~MatchRunner() = default;

bool MatchRunner::Failed() const { return s_->failed; }

bool MatchRunner::Step() {
  State& s = *s_;
  if (s.failed || s.ended || s.next > s.options.ticks) return false;
  const int32_t t = s.next++;
  // Filled where the session keeps it: the slot holds an input of some
  // earlier tick, and the driver sets every part of each playing seat (the
  // seats past them stay empty, as every input given here leaves them).
  TickInput& in = s.session->ConfirmedInputSlot();
  if (!s.NextInput(t, in)) {
    s.failed = true;
    return false;
  }
  if (s.recording) s.recorder.AddTick(in);
  s.session->AddFilledInput();
  s.session->Update(t + s.ahead);
  if (s.session->Failed()) {
    s.failed = true;
    return false;
  }
  if (s.onVerified) s.onVerified(s.session->Verified());
  if (s.options.saveStateAt >= 0 && !s.MaybeSave()) return false;
  return !s.Ended() && s.next <= s.options.ticks;
}

SimReport MatchRunner::Finish() {
  State& s = *s_;
  if (!s.session) return s.report;
  if (!s.session->Failed()) {
    s.session->Flush();
    if (s.onVerified && s.ahead > 0) s.onVerified(s.session->Verified());
    if (!s.failed) s.MaybeSave();
  }
  if (s.report.error.empty()) s.report.error = s.session->Error();
  if (s.report.error.empty() && s.options.saveStateAt >= 0 && !s.saved)
    s.report.error = fmt::format("--save-state-at {}: the run never reached that tick",
                                 s.options.saveStateAt);
  const Frame& v = s.session->Verified();
  s.report.ticks = v.Number();
  s.report.checksum = v.Checksum();
  s.report.matchEnded = s.Ended();
  if (s.recorder.IsOpen()) {
    std::string error;
    if (!s.recorder.Finish(v.Number(), s.report.checksum, error) && s.report.error.empty())
      s.report.error = error;
  }
  if (s.playback && s.report.error.empty()) {
    if (v.Number() != s.playback->lastTick) {
      s.report.error = fmt::format("replay: the run stopped at tick {}, the recorded one at tick {}",
                                   v.Number(), s.playback->lastTick);
    } else if (s.report.checksum != s.playback->checksum) {
      s.report.error = fmt::format(
          "replay: tick {} ends on checksum {:016x}, the recorded run on {:016x}", v.Number(),
          s.report.checksum, s.playback->checksum);
    }
  }
  s.report.entities = v.EntityCount();
  if (s.game.describeMatch) s.game.describeMatch(v, s.report.match);
  if (s.options.state && s.game.printState) s.out << s.game.printState(v);
  return s.report;
}

SimReport RunMatch(const SimOptions& options, const GameAdapter& game, const InputScript* script,
                   std::ostream& out, const std::function<void(const Frame&)>& onVerified) {
  MatchRunner run(options, game, script, out, onVerified);
  while (run.Step()) {
  }
  return run.Finish();
}

}  // namespace ht::sim
