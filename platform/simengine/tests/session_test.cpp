#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "toy_game.h"

using namespace ht;

namespace {

struct RunResult {
  uint64_t checksum = 0;
  int32_t tick = 0;
  std::map<std::pair<int, int32_t>, int> eventsByIdAndTick;
  std::string error;
};

RunResult RunSession(SessionKind kind, int ticks, int delay = 8, int players = 3) {
  Simulation sim(toy::MakeToyGame(), SimulationConfig{60, players, 1234, {}, nullptr});
  auto session = MakeSession(kind, sim, delay);
  RunResult r;
  session->Events().SubscribeAll(
      [&](const EventBase& e) { r.eventsByIdAndTick[{e.Id(), e.tick}]++; });
  for (int t = 1; t <= ticks; ++t) {
    session->AddConfirmedInput(toy::ScriptedInput(t, players));
    session->Update(t);
  }
  session->Flush();
  r.checksum = session->Verified().Checksum();
  r.tick = session->Verified().Number();
  r.error = session->Error();
  return r;
}

TEST(Sessions, EveryKindReachesTheSameState) {
  RunResult local = RunSession(SessionKind::Local, 300);
  RunResult again = RunSession(SessionKind::Local, 300);
  RunResult predicted = RunSession(SessionKind::Predicted, 300, 8);
  RunResult predictedNoDelay = RunSession(SessionKind::Predicted, 300, 0);
  RunResult synctest = RunSession(SessionKind::SyncTest, 300);
  EXPECT_EQ(local.tick, 300);
  EXPECT_EQ(local.checksum, again.checksum);
  EXPECT_EQ(local.checksum, predicted.checksum);
  EXPECT_EQ(local.checksum, predictedNoDelay.checksum);
  EXPECT_EQ(local.checksum, synctest.checksum);
  EXPECT_EQ(synctest.error, "");
  EXPECT_EQ(predicted.tick, 300);
}

// A caller that fills each tick's input where the session keeps it sets
// only the seats it uses: the slot holds an input given before, yet every
// kind reaches the state the copied inputs give; a slot filled but not
// taken in is no input, and the next input given replaces what it held.
TEST(Sessions, InputsFilledInPlaceAreTheInputsGiven) {
  constexpr int kPlayers = 3, kTicks = 120;
  for (SessionKind kind : {SessionKind::Local, SessionKind::Predicted, SessionKind::SyncTest}) {
    Simulation sim(toy::MakeToyGame(), SimulationConfig{60, kPlayers, 1234, {}, nullptr});
    auto session = MakeSession(kind, sim, 8);
    for (int t = 1; t <= kTicks; ++t) {
      const TickInput given = toy::ScriptedInput(t, kPlayers);
      TickInput& slot = session->ConfirmedInputSlot();
      for (int p = 0; p < kPlayers; ++p) slot.players[size_t(p)] = given.players[size_t(p)];
      session->AddFilledInput();
      session->Update(t);
    }
    // Filled, then abandoned (a caller that failed half-way).
    TickInput& abandoned = session->ConfirmedInputSlot();
    abandoned.players[0].command = {0x63, 0x00};
    abandoned.players[1].connected = !abandoned.players[1].connected;
    session->Flush();
    EXPECT_EQ(session->Verified().Number(), kTicks);
    session->AddConfirmedInput(toy::ScriptedInput(kTicks + 1, kPlayers));
    session->Flush();
    EXPECT_EQ(sim.DroppedCommands(), 0);
    const RunResult copied = RunSession(kind, kTicks + 1, 8, kPlayers);
    EXPECT_EQ(session->Verified().Number(), kTicks + 1);
    EXPECT_EQ(session->Verified().Checksum(), copied.checksum) << "session kind " << int(kind);
  }
}

// The queue keeps first-in first-out order however its pushes and pops
// interleave: through its growth with the head in the middle, wrapping
// round, and emptied (which starts it again from its first slot).
TEST(ReusedQueues, KeepTheOrderOfAQueueThroughGrowthWrapsAndEmptying) {
  ReusedQueue<int> q;
  std::vector<int> model;  // front first
  int next = 0;
  // Runs of pushes and pops: +n pushes n, -n pops n.
  for (const int step : {+1, -1, +3, -2, +4, -5, +2, -1, +9, -3, +6, -12, +5, -4, +7, -9}) {
    for (int n = 0; n < std::abs(step); ++n) {
      if (step > 0) {
        if (n % 2 == 0) q.push_back() = next;
        else {
          q.next_slot() = next;
          q.push_filled();
        }
        model.push_back(next++);
      } else {
        ASSERT_FALSE(q.empty());
        EXPECT_EQ(q.front(), model.front());
        q.pop_front();
        model.erase(model.begin());
      }
      ASSERT_EQ(q.size(), model.size());
      if (!model.empty()) EXPECT_EQ(q.front(), model.front());
    }
  }
  EXPECT_TRUE(q.empty());
}

TEST(Sessions, EventsAreDeliveredOnceAcrossResimulation) {
  RunResult local = RunSession(SessionKind::Local, 200);
  RunResult synctest = RunSession(SessionKind::SyncTest, 200);
  ASSERT_FALSE(local.eventsByIdAndTick.empty());
  for (const auto& [key, count] : synctest.eventsByIdAndTick) EXPECT_EQ(count, 1);
  EXPECT_EQ(local.eventsByIdAndTick, synctest.eventsByIdAndTick);
  // The predicted session re-simulates ticks many times; each event of a
  // verified tick still arrives once (non-synced ones possibly early).
  RunResult predicted = RunSession(SessionKind::Predicted, 200, 8);
  for (const auto& [key, count] : local.eventsByIdAndTick) {
    EXPECT_GE(predicted.eventsByIdAndTick[key], 1) << "event " << key.first << " tick " << key.second;
  }
  for (const auto& [key, count] : predicted.eventsByIdAndTick) {
    if (key.first == toy::EventScored::kId) {
      EXPECT_EQ(count, 1);  // synced: verified only
    }
  }
}

TEST(Sessions, PredictionRunsAheadAndRollsBack) {
  Simulation sim(toy::MakeToyGame(), SimulationConfig{60, 2, 9, {}, nullptr});
  PredictedSession s(sim, 5);
  for (int t = 1; t <= 50; ++t) {
    s.AddConfirmedInput(toy::ScriptedInput(t, 2));
    s.Update(t);
    EXPECT_EQ(s.Predicted().Number(), t);
    EXPECT_EQ(s.Verified().Number(), std::max(0, t - 5));
  }
  EXPECT_GT(s.Rollbacks(), 40);
}

// Input that stays the same except in the ticks listed, where player 0 turns.
TickInput SteadyInput(const std::vector<int32_t>& changes, int32_t tick) {
  TickInput in;
  for (int p = 0; p < 2; ++p) {
    auto& pi = in.players[size_t(p)];
    pi.connected = true;
    pi.inputSize = 4;
    pi.input[0] = uint8_t(p == 0 && std::count(changes.begin(), changes.end(), tick) ? 90 : 7);
  }
  return in;
}

TEST(Sessions, PredictionRollsBackOnlyFromAWrongGuess) {
  struct Case {
    std::vector<int32_t> changes;
    // The guess of the first ticks (no input yet) is wrong once; a turn is
    // guessed wrong twice, when it starts and when it ends.
    int rollbacks;
  };
  for (const Case& c : {Case{{}, 1}, Case{{20}, 3}, Case{{20, 21, 22}, 3}, Case{{20, 40}, 5}}) {
    Simulation sim(toy::MakeToyGame(), SimulationConfig{60, 2, 9, {}, nullptr});
    PredictedSession s(sim, 6);
    LocalSession local(sim);
    for (int t = 1; t <= 60; ++t) {
      s.AddConfirmedInput(SteadyInput(c.changes, t));
      s.Update(t);
      local.AddConfirmedInput(SteadyInput(c.changes, t));
      local.Update(t);
      // The kept prediction is what simulating the guesses (the last
      // confirmed input, none before the first) from the verified frame gives now.
      Frame fresh = s.Verified();
      EventCollector events;
      const int32_t v = s.Verified().Number();
      while (fresh.Number() < t) {
        TickInput guess = v > 0 ? SteadyInput(c.changes, v) : TickInput{};
        sim.Advance(fresh, guess, false, events);
      }
      ASSERT_EQ(s.Predicted().Checksum(), fresh.Checksum()) << "tick " << t;
    }
    s.Flush();
    EXPECT_EQ(s.Rollbacks(), c.rollbacks) << "changes " << c.changes.size();
    EXPECT_EQ(s.Verified().Checksum(), local.Verified().Checksum());
  }
}

// Two walkers (their records arrive in tick 2) on input that holds still
// but for player 0 turning in the ticks `turns` and player 1 away in the
// ticks [awayFrom, awayTo).
TickInput HeldInput(int32_t tick, const std::vector<int32_t>& turns, int32_t awayFrom,
                    int32_t awayTo) {
  TickInput in;
  for (int p = 0; p < 2; ++p) {
    auto& pi = in.players[size_t(p)];
    pi.connected = !(p == 1 && tick >= awayFrom && tick < awayTo);
    pi.inputSize = 4;
    pi.input[0] = uint8_t(p == 0 && std::count(turns.begin(), turns.end(), tick) ? 90 : 7);
    pi.input[1] = 1;
    if (tick == 2) pi.playerData = {uint8_t(10 + p), 1};
  }
  return in;
}

TEST(Sessions, RightGuessesBecomeVerifiedFramesAsTheLocalSessionMakesThem) {
  struct Case {
    const char* name;
    std::vector<int32_t> turns;
    int32_t awayFrom, awayTo;
    int minTaken;  // verified ticks taken from the prediction, of 150
  };
  for (const Case& c : {Case{"still", {}, 0, 0, 130}, Case{"turns", {40, 41, 90}, 0, 0, 100},
                        Case{"away", {}, 50, 70, 100}}) {
    SCOPED_TRACE(c.name);
    Simulation sim(toy::MakeToyGame(), SimulationConfig{60, 2, 5, {}, nullptr});
    PredictedSession predicted(sim, 6);
    LocalSession local(sim);
    std::map<std::pair<int, int32_t>, int> predictedEvents, localEvents;
    predicted.Events().SubscribeAll([&](const EventBase& e) { predictedEvents[{e.Id(), e.tick}]++; });
    local.Events().SubscribeAll([&](const EventBase& e) { localEvents[{e.Id(), e.tick}]++; });
    std::map<int32_t, uint64_t> localChecksums{{0, local.Verified().Checksum()}};
    for (int t = 1; t <= 150; ++t) {
      predicted.AddConfirmedInput(HeldInput(t, c.turns, c.awayFrom, c.awayTo));
      predicted.Update(t);
      local.AddConfirmedInput(HeldInput(t, c.turns, c.awayFrom, c.awayTo));
      local.Update(t);
      localChecksums[local.Verified().Number()] = local.Verified().Checksum();
      ASSERT_TRUE(predicted.Verified().Number() == 0 || predicted.Verified().IsVerified());
      ASSERT_EQ(predicted.Verified().Checksum(), localChecksums[predicted.Verified().Number()])
          << "verified tick " << predicted.Verified().Number();
    }
    predicted.Flush();
    EXPECT_EQ(predicted.Verified().Checksum(), local.Verified().Checksum());
    EXPECT_GE(predicted.TakenPredictions(), c.minTaken);
    // Synced events of taken ticks arrive once, as from the local session;
    // the others at least once.
    int synced = 0;
    for (const auto& [key, count] : localEvents) {
      if (key.first == toy::EventScored::kId) {
        ++synced;
        EXPECT_EQ(predictedEvents[key], 1) << "tick " << key.second;
      } else {
        EXPECT_GE(predictedEvents[key], 1) << "event " << key.first << " tick " << key.second;
      }
    }
    EXPECT_GT(synced, 3);
    for (const auto& [key, count] : predictedEvents)
      if (key.first == toy::EventScored::kId) EXPECT_EQ(localEvents.count(key), 1u);
  }
}

// At a delay of one tick the verified frame catches the prediction up each
// tick by taking its kept ticks: the next prediction goes on from the frame
// it has (the verified state), and each kept copy moves only the stripes a
// tick wrote; every frame is still the one simulating gives.
TEST(Sessions, APredictionCaughtUpByItsOwnKeptTicksGoesOnWithoutACopy) {
  Simulation sim(toy::MakeToyGame(), SimulationConfig{60, 2, 5, {}, nullptr});
  PredictedSession predicted(sim, 1);
  LocalSession local(sim);
  std::map<int32_t, uint64_t> localChecksums{{0, local.Verified().Checksum()}};
  uint64_t striped = 0;
  for (int t = 1; t <= 120; ++t) {
    if (t == 21) striped = FrameStorage::StripedCopies();
    predicted.AddConfirmedInput(HeldInput(t, {60}, 0, 0));
    predicted.Update(t);
    local.AddConfirmedInput(HeldInput(t, {60}, 0, 0));
    local.Update(t);
    localChecksums[t] = local.Verified().Checksum();
    ASSERT_EQ(predicted.Verified().Checksum(), localChecksums[predicted.Verified().Number()]) << "tick " << t;
    // The prediction is what simulating the guesses (the last confirmed
    // input, without its records) from the verified frame gives.
    Frame fresh = predicted.Verified();
    EventCollector events;
    TickInput guess = fresh.Number() > 0 ? HeldInput(fresh.Number(), {60}, 0, 0) : TickInput{};
    for (auto& player : guess.players) player.playerData.clear();
    while (fresh.Number() < predicted.Predicted().Number()) sim.Advance(fresh, guess, false, events);
    ASSERT_EQ(predicted.Predicted().Checksum(), fresh.Checksum()) << "tick " << t;
  }
  predicted.Flush();
  EXPECT_EQ(predicted.Verified().Checksum(), local.Verified().Checksum());
  EXPECT_GE(predicted.TakenPredictions(), 110);
  // One kept copy a tick, but around the turn (a guess wrong when it starts
  // and when it ends), none of them in full.
  EXPECT_GE(FrameStorage::StripedCopies() - striped, 94u);
}

// After a rejoin the guesses start from no input, which a player who is
// gone sends too: the guess matches, but the verified tick sees the player
// leave, so it is simulated rather than taken from the prediction.
TEST(Sessions, AGuessedTickThatChangesAConnectionIsSimulated) {
  Simulation sim(toy::MakeToyGame(), SimulationConfig{60, 2, 5, {}, nullptr});
  LocalSession before(sim);
  for (int t = 1; t <= 20; ++t) {
    before.AddConfirmedInput(HeldInput(t, {}, 0, 0));
    before.Update(t);
  }
  PredictedSession predicted(sim, 3);
  LocalSession local(sim);
  predicted.Restore(before.Verified());
  local.Restore(before.Verified());
  for (int t = 21; t <= 40; ++t) {
    predicted.AddConfirmedInput(TickInput{});
    predicted.Update(t);
    local.AddConfirmedInput(TickInput{});
    local.Update(t);
  }
  predicted.Flush();
  EXPECT_FALSE(local.Verified().Global().connectionStates.IsSet(1));
  EXPECT_EQ(predicted.Verified().Checksum(), local.Verified().Checksum());
  EXPECT_GT(predicted.TakenPredictions(), 0);
}

// Confirmed inputs that arrive late and in bursts while the local clock runs
// on: the prediction runs further ahead than the delay, and the queues of
// inputs and guesses fill up while wrapped around, grow and drain again.
// Every verified tick is still the local session's, synced events still
// arrive once, and guesses that hold are still taken.
TEST(Sessions, InputArrivingInBurstsKeepsEveryVerifiedTickAndEvent) {
  constexpr int kTicks = 200;
  struct Case {
    const char* name;
    bool changing;                  // input that changes every tick (each guess wrong), else held
    std::vector<int32_t> catchUps;  // local ticks at which every input up to them arrives
    int minTaken;                   // verified ticks taken from the prediction
  };
  std::vector<int32_t> everyTick;
  for (int32_t t = 1; t <= kTicks; ++t) everyTick.push_back(t);
  // Each stall outlasts the room the ones before left, with the queues' front
  // somewhere past their first slot.
  const std::vector<int32_t> growing{3, 5, 9, 16, 29, 52, 95, 170, kTicks};
  for (const Case& c : {Case{"held, every tick", false, everyTick, 150}, Case{"held, growing stalls", false, growing, 100},
                        Case{"changing, every tick", true, everyTick, 0},
                        Case{"changing, growing stalls", true, growing, 0}}) {
    SCOPED_TRACE(c.name);
    const std::vector<int32_t> turns{40, 41, 90, 130};
    auto inputOf = [&](int32_t t) { return c.changing ? toy::ScriptedInput(t, 2) : HeldInput(t, turns, 60, 75); };
    Simulation sim(toy::MakeToyGame(), SimulationConfig{60, 2, 5, {}, nullptr});
    LocalSession local(sim);
    std::map<std::pair<int, int32_t>, int> predictedEvents, localEvents;
    local.Events().SubscribeAll([&](const EventBase& e) { localEvents[{e.Id(), e.tick}]++; });
    std::map<int32_t, uint64_t> localChecksums{{0, local.Verified().Checksum()}};
    for (int32_t t = 1; t <= kTicks; ++t) {
      local.AddConfirmedInput(inputOf(t));
      local.Update(t);
      localChecksums[t] = local.Verified().Checksum();
    }
    PredictedSession predicted(sim, 3);
    predicted.Events().SubscribeAll([&](const EventBase& e) { predictedEvents[{e.Id(), e.tick}]++; });
    int32_t given = 0;
    for (int32_t t = 1; t <= kTicks; ++t) {
      if (std::count(c.catchUps.begin(), c.catchUps.end(), t))
        while (given < t) predicted.AddConfirmedInput(inputOf(++given));
      predicted.Update(t);
      ASSERT_EQ(predicted.Predicted().Number(), t);
      ASSERT_EQ(predicted.Verified().Checksum(), localChecksums[predicted.Verified().Number()])
          << "verified tick " << predicted.Verified().Number() << " at local tick " << t;
    }
    predicted.Flush();
    EXPECT_EQ(predicted.Verified().Number(), kTicks);
    EXPECT_EQ(predicted.Verified().Checksum(), local.Verified().Checksum());
    EXPECT_GE(predicted.TakenPredictions(), c.minTaken);
    int synced = 0;
    for (const auto& [key, count] : localEvents) {
      if (key.first != toy::EventScored::kId) continue;
      ++synced;
      EXPECT_EQ(predictedEvents[key], 1) << "tick " << key.second;
    }
    EXPECT_GT(synced, 3);
  }
}

TEST(Sessions, RestoredSnapshotContinuesToTheSameChecksum) {
  Simulation sim(toy::MakeToyGame(), SimulationConfig{60, 3, 77, {}, nullptr});
  LocalSession straight(sim);
  LocalSession resumed(sim);
  for (int t = 1; t <= 120; ++t) {
    straight.AddConfirmedInput(toy::ScriptedInput(t, 3));
    straight.Update(t);
    if (t == 60) {
      auto bytes = straight.Verified().Serialize();
      Frame restored(&sim.Context());
      ByteReader r(bytes);
      ASSERT_TRUE(restored.Deserialize(r)) << r.Error();
      resumed.Restore(restored);
    }
    if (t > 60) {
      resumed.AddConfirmedInput(toy::ScriptedInput(t, 3));
      resumed.Update(t);
    }
  }
  EXPECT_EQ(resumed.Verified().Number(), 120);
  EXPECT_EQ(resumed.Verified().Checksum(), straight.Verified().Checksum());
}

TEST(Sessions, SyncTestReportsTheTickOfANondeterministicSystem) {
  static int calls = 0;
  struct Flaky : SystemBase {
    Flaky() : SystemBase("Flaky") {}
    void Update(Frame& f) override {
      if (f.Number() == 5) f.GetOrAddSingleton<toy::Score>().total += ++calls;
    }
  };
  GameDefinition g = toy::MakeToyGame();
  auto inner = g.createSystems;
  g.createSystems = [inner] {
    auto s = inner();
    s.push_back(std::make_unique<Flaky>());
    return s;
  };
  Simulation sim(g, SimulationConfig{60, 1, 1, {}, nullptr});
  SyncTestSession s(sim);
  for (int t = 1; t <= 10; ++t) {
    s.AddConfirmedInput(toy::ScriptedInput(t, 1));
    s.Update(t);
  }
  ASSERT_TRUE(s.Failed());
  EXPECT_NE(s.Error().find("tick 5"), std::string::npos) << s.Error();
  EXPECT_EQ(s.Verified().Number(), 5);
}

TEST(Sessions, MalformedCommandsAreDroppedNotFatal) {
  Simulation sim(toy::MakeToyGame(), SimulationConfig{60, 1, 1, {}, nullptr});
  LocalSession s(sim);
  TickInput in = toy::ScriptedInput(1, 1);
  in.players[0].command = {0x03};  // type number cut short
  s.AddConfirmedInput(in);
  TickInput unknown = toy::ScriptedInput(2, 1);
  unknown.players[0].command = {0x63, 0x00};
  s.AddConfirmedInput(unknown);
  s.Update(2);
  EXPECT_EQ(s.Verified().Number(), 2);
  EXPECT_EQ(sim.DroppedCommands(), 2);
}

}  // namespace
