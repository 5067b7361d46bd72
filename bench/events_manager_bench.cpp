// The per-frame tick is raised every frame to about 55 listeners; raising must stay a
// walk over the list without allocating.
#include <benchmark/benchmark.h>

#include <vector>

#include "client/foundation/events_manager.h"

namespace {

// Times the shared update event with 55 listeners on its list: one benchmark raises it to them,
// the other adds and removes a 56th while they stay subscribed.
struct Listener {
  int ticks = 0;
  void DoUpdate() { ++ticks; }
};

void RaiseUpdateTo55Listeners(benchmark::State& state) {
  std::vector<Listener> listeners(55);
  for (auto& l : listeners) ht::EventsManager::OnUpdate.Subscribe({&l, &Listener::DoUpdate});
  for (auto _ : state) ht::EventsManager::CastUpdate();
  // OnUpdate outlives this function while the listeners are locals, so each must be taken off
  // before the vector goes, or a later cast would call into freed memory.
  for (auto& l : listeners) ht::EventsManager::OnUpdate.Unsubscribe({&l, &Listener::DoUpdate});
  benchmark::DoNotOptimize(listeners.front().ticks);
}
BENCHMARK(RaiseUpdateTo55Listeners);

void SubscribeAndUnsubscribe(benchmark::State& state) {
  std::vector<Listener> listeners(55);
  for (auto& l : listeners) ht::EventsManager::OnUpdate.Subscribe({&l, &Listener::DoUpdate});
  Listener extra;
  for (auto _ : state) {
    ht::EventsManager::OnUpdate.Subscribe({&extra, &Listener::DoUpdate});
    ht::EventsManager::OnUpdate.Unsubscribe({&extra, &Listener::DoUpdate});
  }
  for (auto& l : listeners) ht::EventsManager::OnUpdate.Unsubscribe({&l, &Listener::DoUpdate});
}
BENCHMARK(SubscribeAndUnsubscribe);

}  // namespace
