// A warm bot match makes no heap allocation: what its ticks work in (the
// match's memos, the event pools, the signals' handler lists, the frame's
// mirrors and storage) keeps its room from tick to tick, and no rule makes
// a temporary on the heap. Warm here means after the tick the match starts
// on (which sets up every character): the set-up and the ticks before it make
// the room the match's lists need, so no later tick may allocate, on the
// first play or when the same match is played again on the same simulation
// and collector. (bench/bot_match_bench reports the same for its match.)
//
// This file replaces the global operator new of the test program with one
// that counts; nothing else in the program reads the count.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "apps/sim/hollowtide_adapter.h"
#include "platform/simengine/event.h"
#include "platform/simengine/session.h"
#include "simulation/model/events.h"
#include "simulation/model/singletons.h"

namespace {
std::atomic<long> allocations{0};
}  // namespace

void* operator new(std::size_t size) {
  allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size != 0 ? size : 1)) return p;
  throw std::bad_alloc();
}
// The non-throwing form too (a stable sort's buffer takes it and gives it back
// through the plain delete): left to the runtime, under a sanitizer it would
// come from the sanitizer's heap and go back to malloc's.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  allocations.fetch_add(1, std::memory_order_relaxed);
  return std::malloc(size != 0 ? size : 1);
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }

using namespace ht;

namespace {

bool Ended(const Frame& f) {
  const auto* gc = f.GetSingleton<SingletonGameController>();
  return gc && gc->ended;
}

TEST(WarmMatchAllocations, ABotMatchAllocatesNothingAfterItsStartTickPlayedFirstOrAgain) {
  // 16 seats on map 3: one idle player, fifteen bots (as the benchmark).
  sim::GameAdapter game = sim::MakeHollowtideAdapter();
  sim::SimOptions options;
  options.players = 1;
  options.map = 3;
  options.mode = "solo";
  options.seed = 5;
  options.dataDir = HT_SOURCE_DIR "/data";
  std::string error;
  std::unique_ptr<Simulation> simulation = game.createSimulation(options, error);
  ASSERT_TRUE(simulation) << error;
  Frame frame = simulation->CreateInitialFrame();
  EventCollector events;
  TickInput input;
  auto& player = input.players[0];
  player.connected = true;
  std::vector<uint8_t> idle;
  ASSERT_TRUE(game.encodeInput(sim::Controls{}, idle, error)) << error;
  player.inputSize = uint8_t(idle.size());
  std::copy(idle.begin(), idle.end(), player.input.begin());
  player.playerData = game.playerRecord(0);
  simulation->Advance(frame, input, true, events);
  player.playerData.clear();
  const EntityRef character = game.characterOf(frame, 0);
  ASSERT_TRUE(character.IsValid());
  player.command = game.initGameCommand(character);
  simulation->Advance(frame, input, true, events);
  player.command.clear();
  const Frame start = frame;

  constexpr int32_t kMostTicks = 100'000;
  auto started = [&] {
    const auto* gc = frame.GetSingleton<SingletonGameController>();
    return gc && gc->started;
  };
  std::vector<std::pair<int32_t, long>> allocatingTicks;  // reserved: the record allocates nothing
  allocatingTicks.reserve(size_t(kMostTicks));
  // Plays from `start` to the end, noting every tick after the start tick that allocated.
  auto play = [&] {
    frame = start;
    allocatingTicks.clear();
    while (!started() && frame.Number() < kMostTicks) simulation->Advance(frame, input, true, events);
    EXPECT_TRUE(started());
    while (!Ended(frame) && frame.Number() < kMostTicks) {
      const long before = allocations.load(std::memory_order_relaxed);
      simulation->Advance(frame, input, true, events);
      const long made = allocations.load(std::memory_order_relaxed) - before;
      if (made != 0) allocatingTicks.push_back({frame.Number(), made});
    }
  };
  auto firstTicks = [&] {
    std::string ticks;
    for (size_t i = 0; i < std::min<size_t>(allocatingTicks.size(), 10); ++i)
      ticks += " " + std::to_string(allocatingTicks[i].first) + " (" + std::to_string(allocatingTicks[i].second) + ")";
    return ticks;
  };
  // The first play: the lists take their room at the set-up and the first tick, before
  // the start.
  play();
  ASSERT_TRUE(Ended(frame));
  const int32_t endTick = frame.Number();
  const uint64_t endChecksum = frame.Checksum();
  EXPECT_TRUE(allocatingTicks.empty()) << "first play: " << allocatingTicks.size()
                                       << " ticks allocated, the first at" << firstTicks();
  // The same match again, to the same end.
  play();
  EXPECT_EQ(frame.Number(), endTick);
  EXPECT_EQ(frame.Checksum(), endChecksum);
  EXPECT_TRUE(allocatingTicks.empty()) << "again: " << allocatingTicks.size() << " ticks allocated, the first at"
                                       << firstTicks();
}

// A type with several listeners is delivered from a snapshot per nesting level: the
// first levels' room is made as they subscribe, so a first delivery in the middle of a
// match, nested three deep, takes none.
TEST(WarmMatchAllocations, AFirstNestedDeliveryToSeveralListenersTakesNoRoom) {
  EventDispatcher dispatcher;
  std::vector<std::unique_ptr<EventBase>> noAmmo, dead;
  noAmmo.push_back(std::make_unique<EventCharacterNoAmmo>(EntityRef{1, 1}, 0));
  dead.push_back(std::make_unique<EventCharacterDead>(QBoolean(false), EntityRef{1, 1}));
  int calls = 0, nesting = 0;
  for (int k = 0; k < 2; ++k)
    dispatcher.Subscribe<EventCharacterNoAmmo>([&](const EventCharacterNoAmmo&) {
      ++calls;
      if (nesting < 3) {
        ++nesting;
        dispatcher.DeliverOnce(noAmmo, nullptr);
      }
    });
  dispatcher.DeliverOnce(dead, nullptr);  // an earlier tick's event, delivered to nobody
  const long before = allocations.load(std::memory_order_relaxed);
  dispatcher.DeliverOnce(noAmmo, nullptr);
  EXPECT_EQ(allocations.load(std::memory_order_relaxed) - before, 0);
  EXPECT_EQ(calls, 2 + 2 + 2 + 2);  // four levels, each delivered to both
}

TEST(WarmMatchAllocations, AnEventTypeFirstRaisedAfterTheFirstTickTakesASpareMadeThere) {
  constexpr int kSpares = EventCollector::kStockedSpares;
  EventCollector events;
  events.Begin(1, true);
  // Room in the tick's list for a full stock (the list keeps it from tick to tick).
  for (int k = 0; k < kSpares; ++k) events.Raise<EventCharacterNoAmmo>(EntityRef{k, 1}, k);
  events.Begin(2, true);
  const long before = allocations.load(std::memory_order_relaxed);
  for (int k = 0; k < kSpares; ++k) ASSERT_NE(events.Raise<EventCharacterDead>(QBoolean(k % 2 == 0), EntityRef{k, 1}), nullptr);
  EXPECT_EQ(allocations.load(std::memory_order_relaxed) - before, 0) << "a death's first events made on the heap";
  // Each spare is one of its own type, written with the raise's fields.
  ASSERT_EQ(events.Events().size(), size_t(kSpares));
  for (int k = 0; k < kSpares; ++k) {
    const EventBase& e = *events.Events()[size_t(k)];
    ASSERT_EQ(e.Id(), EventCharacterDead::kId);
    const auto& dead = static_cast<const EventCharacterDead&>(e);
    EXPECT_EQ(dead.character, (EntityRef{k, 1}));
    EXPECT_EQ(bool(dead.forceDead), k % 2 == 0);
    EXPECT_EQ(dead.tick, 2);
  }
}

}  // namespace
