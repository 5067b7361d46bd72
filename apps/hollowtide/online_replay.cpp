/*
 * Feeds one online match to a replay writer through a small state machine: waiting, recording,
 * then done or failed, never back to waiting. Built opens the file, Confirmed appends inputs in
 * strict tick order, and Verified notes the newest checked tick and closes the file once the match
 * has ended. nextTick_ ties them together: it turns away repeats and gaps, and holds back verified
 * frames that run ahead of the written inputs.
 */
#include "apps/hollowtide/online_replay.h"

#include <cstdio>

#include <fmt/format.h>

#include "client/online/simulation_runner.h"
#include "platform/simengine/frame.h"
#include "simulation/model/game_extra_data.h"
#include "simulation/model/singletons.h"

namespace ht {

namespace {

const char* ModeName(GameExtraData::GameMode mode) {
  switch (mode) {
    case GameExtraData::GameMode::Solo: return "solo";
    case GameExtraData::GameMode::Duos: return "duos";
    case GameExtraData::GameMode::Private: return "private";
    case GameExtraData::GameMode::Tutorial: return "tutorial";
  }
  return "solo";
}

}  // namespace

void OnlineReplay::Built(const SimStartDescription& start, const GameExtraData& setUp) {
  if (state_ == State::Recording) {
    // The same match built again for a rejoin goes on in the same file; any other ends it.
    if (start.multiplayer && start.seed == seed_ && !start.frameData.empty()) return;
    // Either outcome leaves Recording for good, so the match now being built is not recorded in
    // its turn.
    std::string error;
    if (!End(error)) fmt::print(stderr, "hollowtide: {}\n", error);
    return;
  }
  // Non-empty frameData means the build starts from a snapshot, so its first ticks could not be
  // written.
  if (state_ != State::Waiting || !start.multiplayer || !start.frameData.empty()) return;
  // The players and the rest as the match factory reads them for this build.
  const bool tutorial = setUp.gameMode == GameExtraData::GameMode::Tutorial;
  sim::ReplayMatch match;
  match.map = start.idMap;
  match.mode = ModeName(setUp.gameMode);
  match.players = tutorial ? 1 : std::max(setUp.totalPlayers, 1);
  match.seed = start.seed;
  match.botBand = setUp.idIASetup;
  match.randomSpawns = setUp.doRandomSpawns;
  std::string error;
  // Built returns nothing, so the reason waits in failure_ until Finish reports it.
  if (!writer_.Open(path_, match, error)) {
    state_ = State::Failed;
    failure_ = error;
    return;
  }
  state_ = State::Recording;
  seed_ = start.seed;
  nextTick_ = 1;
  lastTick_ = 0;
}

void OnlineReplay::Confirmed(const TickInput& input) {
  if (state_ != State::Recording || input.tick < nextTick_) return;  // a rejoin's overlap
  // With nextTick_ at 118, an input for tick 120 means 118 to 119 are lost.
  if (input.tick > nextTick_)
    return Abandon(fmt::format("the rejoin's snapshot skipped ticks {} to {} of the match", nextTick_, input.tick - 1));
  writer_.AddTick(input);
  ++nextTick_;
}

void OnlineReplay::Verified(const Frame& frame) {
  // With nextTick_ at 50, frame 49 counts and frame 50 does not, as its input is not written yet.
  if (state_ != State::Recording || frame.Number() >= nextTick_) return;
  lastTick_ = frame.Number();
  checksum_ = frame.Checksum();
  // The match's end is where a playback stops, and the tick every member shares.
  const SingletonGameController* controller = frame.GetSingleton<SingletonGameController>();
  if (controller == nullptr || !controller->ended) return;
  std::string error;
  if (!End(error)) fmt::print(stderr, "hollowtide: {}\n", error);
}

void OnlineReplay::Abandon(const std::string& why) {
  state_ = State::Failed;
  failure_ = "the replay of the online match was not kept: " + why;
  std::string ignored;
  // The writer is closed before the removal, since closing is what may put a file at path_.
  writer_.Finish(0, 0, ignored);
  std::remove(path_.c_str());
  fmt::print(stderr, "hollowtide: {}\n", failure_);
}

bool OnlineReplay::End(std::string& error) {
  state_ = State::Done;
  if (!writer_.Finish(lastTick_, checksum_, error)) {
    state_ = State::Failed;
    failure_ = error;
    return false;
  }
  fmt::print(stderr, "hollowtide: the online match's replay is in {} (tick {}, checksum {:016x})\n", path_, lastTick_,
             checksum_);
  return true;
}

bool OnlineReplay::Finish(std::string& error) {
  switch (state_) {
    case State::Recording: return End(error);
    case State::Done: return true;
    case State::Failed: error = failure_; return false;
    case State::Waiting: error = "no online match was played, so " + path_ + " holds no replay"; return false;
  }
  return false;
}

}  // namespace ht
