#include "apps/sim/sim_run.h"

#include <array>
#include <random>

#include <fmt/format.h>

namespace ht::sim {

namespace {

// Produces each tick's confirmed input from the options and the script.
class InputDriver {
 public:
  InputDriver(const SimOptions& o, const GameAdapter& g, const InputScript* s)
      : options_(o), game_(g), script_(s), rng_(o.seed ^ 0x5EEDF00Dull) {
    controls_.resize(size_t(o.players));
  }

  bool Next(int32_t tick, const Frame& verified, TickInput& in, std::string& error) {
    in = TickInput{};
    std::vector<std::vector<uint8_t>> commands(size_t(options_.players));
    if (options_.input == InputKind::Random) Randomise();
    if (script_) {
      while (next_ < script_->lines.size() && script_->lines[next_].tick <= tick) {
        const ScriptLine& l = script_->lines[next_++];
        if (l.player >= options_.players) {
          error = fmt::format("script names player {} but only {} play", l.player, options_.players);
          return false;
        }
        Controls& c = controls_[size_t(l.player)];
        if (l.move) c.move = *l.move;
        if (l.camera) c.camera = *l.camera;
        if (l.slot) c.slot = *l.slot;
        if (l.buttons) c.buttons = *l.buttons;
        if (l.connected) c.connected = *l.connected;
        if (l.command) {
          std::string why;
          auto bytes = game_.encodeCommand(*l.command, why);
          if (bytes.empty()) {
            error = fmt::format("tick {}: bad command: {}", l.tick, why);
            return false;
          }
          commands[size_t(l.player)] = std::move(bytes);
        }
      }
    }
    for (int p = 0; p < options_.players; ++p) {
      auto& pi = in.players[size_t(p)];
      const Controls& c = controls_[size_t(p)];
      pi.connected = c.connected;
      std::string why;
      auto wire = game_.encodeInput(c, why);
      if (!why.empty()) {
        error = fmt::format("tick {}: player {}: {}", tick, p, why);
        return false;
      }
      if (c.connected) {
        pi.inputSize = uint8_t(std::min(wire.size(), pi.input.size()));
        std::copy_n(wire.begin(), pi.inputSize, pi.input.begin());
      } else {
        // A client that is away sends nothing; the relay stands in for it.
        pi.flags = kInputReplacedByServer;
      }
      ClientState& client = clients_[size_t(p)];
      if (c.connected && !client.wasConnected) {
        // (Re)joining: the record goes out, the view waits for its character.
        if (game_.playerRecord) pi.playerData = game_.playerRecord(p);
        client.initSent = false;
      } else if (c.connected && !client.initSent && game_.characterOf && game_.initGameCommand &&
                 commands[size_t(p)].empty()) {
        EntityRef character = game_.characterOf(verified, p);
        if (character) {
          commands[size_t(p)] = game_.initGameCommand(character);
          client.initSent = true;
        }
      }
      client.wasConnected = c.connected;
      pi.command = std::move(commands[size_t(p)]);
    }
    return true;
  }

 private:
  // A raw fixed-point value in [-1, 1]. The mapping is ours rather than a
  // standard distribution's, whose draws differ between standard libraries,
  // so the same seed gives the same match everywhere.
  int64_t UnitRaw() { return int64_t(rng_() % 131073) - 65536; }

  void Randomise() {
    for (auto& c : controls_) {
      if (rng_() % 8 == 0) c.move = {FP::FromRaw(UnitRaw()), FP::FromRaw(UnitRaw())};
      if (rng_() % 4 == 0) c.camera = {FP::FromRaw(UnitRaw() * 180), FP::FromRaw(UnitRaw() * 30)};
      if (rng_() % 16 == 0) c.slot = uint8_t(rng_() % 5);
      if (rng_() % 6 == 0) {
        c.buttons.clear();
        for (const auto& b : game_.buttonNames)
          if (rng_() % 5 == 0) c.buttons.push_back(b);
      }
    }
  }

  const SimOptions& options_;
  const GameAdapter& game_;
  const InputScript* script_;
  std::mt19937_64 rng_;
  std::vector<Controls> controls_;
  struct ClientState {
    bool wasConnected = false;
    bool initSent = false;
  };
  std::array<ClientState, kMaxPlayers> clients_{};
  size_t next_ = 0;
};

}  // namespace

SimReport RunMatch(const SimOptions& options, const GameAdapter& game, const InputScript* script,
                   std::ostream& out, const std::function<void(const Frame&)>& onVerified) {
  SimReport report;
  std::unique_ptr<Simulation> sim;
  if (game.createSimulation) {
    sim = game.createSimulation(options, report.error);
    if (!sim) return report;
  } else {
    SimulationConfig config;
    config.tickRate = options.tickRate;
    config.playerCount = options.players;
    config.seed = options.seed;
    sim = std::make_unique<Simulation>(game.definition, config);
  }
  auto session = MakeSession(options.session, *sim, options.delay);
  session->Events().SubscribeAll([&](const EventBase& e) {
    ++report.eventsDelivered;
    if (game.observeEvent) game.observeEvent(e, report.match);
    if (!options.events) return;
    nlohmann::json line = game.describeEvent ? game.describeEvent(e) : nlohmann::json::object();
    line["tick"] = e.tick;
    line["id"] = e.Id();
    out << line.dump() << '\n';
  });

  InputDriver driver(options, game, script);
  const int32_t ahead = options.session == SessionKind::Predicted ? options.delay : 0;
  for (int32_t t = 1; t <= options.ticks; ++t) {
    TickInput in;
    if (!driver.Next(t, session->Verified(), in, report.error)) return report;
    session->AddConfirmedInput(in);
    session->Update(t + ahead);
    if (session->Failed()) break;
    if (onVerified) onVerified(session->Verified());
  }
  if (!session->Failed()) session->Flush();
  if (onVerified && ahead > 0 && !session->Failed()) onVerified(session->Verified());
  report.error = session->Error();
  report.ticks = session->Verified().Number();
  report.checksum = session->Verified().Checksum();
  report.entities = session->Verified().EntityCount();
  if (game.describeMatch) game.describeMatch(session->Verified(), report.match);
  if (options.state && game.printState) out << game.printState(session->Verified());
  return report;
}

}  // namespace ht::sim
