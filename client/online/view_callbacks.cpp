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
  for (size_t i = 0; i < snapshot.size(); ++i) {
    ViewCallbacks* c = snapshot[i];
    // A call may disable (or destroy) components later in the snapshot.
    if (t.removals != removalsBefore && std::find(t.gone.begin(), t.gone.end(), c) != t.gone.end()) continue;
    switch (kind) {
      case Kind::UpdateView: c->OnUpdateView(game); break;
      case Kind::GameStart: c->OnGameStart(game); break;
      case Kind::GameResync: c->OnGameResync(game); break;
      case Kind::GameDestroyed: c->OnGameDestroyed(game); break;
    }
  }
}

}  // namespace ht
