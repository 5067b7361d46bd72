#include "client/online/view_callbacks.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "platform/engine/engine.h"

namespace ht {
namespace {

struct Registered {
  std::vector<ViewCallbacks*> list;
  std::vector<ViewCallbacks*> scratch;  // the outermost call's snapshot, kept to avoid a copy per frame
  int depth = 0;
  // Counts every removal from `list`: while it stands still since a snapshot was taken,
  // every component of the snapshot is still registered (most frames remove none, and
  // looking each one up in the list costs the square of its length).
  uint64_t removals = 0;
  // While a call runs: what left the list since the outermost call's snapshot and has not
  // come back. Whatever was registered at some time during the call is registered now
  // exactly when it is not here, so a call that removed a few asks this short list
  // instead of the whole one.
  std::vector<ViewCallbacks*> gone;
};

Registered& Table() { return Engine::Current().State<Registered>(); }

}  // namespace

void ViewCallbacks::OnEnable() {
  Registered& t = Table();
  if (std::find(t.list.begin(), t.list.end(), this) != t.list.end()) return;
  t.list.push_back(this);
  if (t.depth > 0) std::erase(t.gone, this);
}

void ViewCallbacks::OnDisable() {
  Registered& t = Table();
  if (std::erase(t.list, this) == 0) return;
  ++t.removals;
  if (t.depth > 0) t.gone.push_back(this);
}

int ViewCallbacks::RegisteredCount() { return int(Table().list.size()); }

void ViewCallbacks::CallChecksumError(SimulationRunner& game, const mp::RelayDesync& report) {
  // A snapshot: a callback may disable others.
  const std::vector<ViewCallbacks*> snapshot = Table().list;
  for (ViewCallbacks* c : snapshot) {
    const auto& now = Table().list;
    if (std::find(now.begin(), now.end(), c) != now.end()) c->OnChecksumError(game, report);
  }
}

namespace {

// One round over a snapshot, the callback chosen at compile time: a round of UpdateView
// runs every rendered frame over every view (some 200 calls a frame in a match), where a
// choice of callback per call would cost as much as most of the calls themselves.
template <ViewCallbacks::Kind K>
void CallEach(const Registered& t, ViewCallbacks* const* snapshot, size_t count, uint64_t removalsBefore,
              SimulationRunner& game) {
  for (size_t i = 0; i < count; ++i) {
    ViewCallbacks* c = snapshot[i];
    // A call may disable (or destroy) components later in the snapshot.
    if (t.removals != removalsBefore && std::find(t.gone.begin(), t.gone.end(), c) != t.gone.end()) continue;
    if constexpr (K == ViewCallbacks::Kind::UpdateView) c->OnUpdateView(game);
    else if constexpr (K == ViewCallbacks::Kind::GameStart) c->OnGameStart(game);
    else if constexpr (K == ViewCallbacks::Kind::GameResync) c->OnGameResync(game);
    else c->OnGameDestroyed(game);
  }
}

}  // namespace

void ViewCallbacks::CallAll(Kind kind, SimulationRunner& game) {
  Registered& t = Table();
  std::vector<ViewCallbacks*> nested;
  std::vector<ViewCallbacks*>& snapshot = t.depth == 0 ? t.scratch : nested;
  // As much room as the list has: it grows by doubling, and a snapshot sized to each new
  // length would be made again at every view added.
  if (snapshot.capacity() < t.list.size()) snapshot.reserve(t.list.capacity());
  snapshot.assign(t.list.begin(), t.list.end());
  if (t.depth == 0) t.gone.clear();
  const uint64_t removalsBefore = t.removals;
  ++t.depth;
  struct Leave {
    int& depth;
    ~Leave() { --depth; }
  } leave{t.depth};
  // The snapshot stands still while the round runs: a nested round takes one of its own,
  // and registering or leaving changes only the list and `gone`.
  ViewCallbacks* const* const each = snapshot.data();
  const size_t count = snapshot.size();
  switch (kind) {
    case Kind::UpdateView: CallEach<Kind::UpdateView>(t, each, count, removalsBefore, game); break;
    case Kind::GameStart: CallEach<Kind::GameStart>(t, each, count, removalsBefore, game); break;
    case Kind::GameResync: CallEach<Kind::GameResync>(t, each, count, removalsBefore, game); break;
    case Kind::GameDestroyed: CallEach<Kind::GameDestroyed>(t, each, count, removalsBefore, game); break;
  }
}

}  // namespace ht
