#include "client/online/view_callbacks.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "client/online/bound_function.h"
#include "platform/engine/engine.h"

namespace ht {
namespace {

// The function a call of OnUpdateView on the component reaches, found once as it
// registers (its class stays as it is while it is registered; see bound_function.h). A
// round of UpdateView then reads nothing of the component before the call: over a
// frame's couple of hundred views the line of each that holds its class is mostly one the
// call itself does not read, and it would be a miss of its own.
using UpdateViewCall = void (*)(ViewCallbacks*, SimulationRunner&);

struct Callback {
  ViewCallbacks* component;
  UpdateViewCall updateView;
};

struct Registered {
  std::vector<Callback> list;
  // The outermost call walks `list` itself (`walked`) while it stands still, and a copy
  // of it, made here before the first change during the call, from then on: most rounds
  // register and leave none, and copying the list every frame wrote as much again.
  std::vector<Callback> scratch;
  const Callback* walked = nullptr;
  bool walkingList = false;
  // Before `list` changes.
  void KeepWalked() {
    if (!walkingList) return;
    scratch.assign(list.begin(), list.end());
    walked = scratch.data();
    walkingList = false;
  }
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
  bool Has(const ViewCallbacks* c) const {
    return std::any_of(list.begin(), list.end(), [c](const Callback& e) { return e.component == c; });
  }
};

Registered& Table() { return Engine::Current().State<Registered>(); }

}  // namespace

void ViewCallbacks::OnEnable() {
  Registered& t = Table();
  if (t.Has(this)) return;
  t.KeepWalked();
  t.list.push_back({this, BoundFunctionOf<UpdateViewCall>(this, &ViewCallbacks::OnUpdateView)});
  if (t.depth > 0) std::erase(t.gone, this);
}

void ViewCallbacks::OnDisable() {
  Registered& t = Table();
  if (!t.Has(this)) return;
  t.KeepWalked();
  std::erase_if(t.list, [this](const Callback& e) { return e.component == this; });
  ++t.removals;
  if (t.depth > 0) t.gone.push_back(this);
}

int ViewCallbacks::RegisteredCount() { return int(Table().list.size()); }

void ViewCallbacks::CallChecksumError(SimulationRunner& game, const mp::RelayDesync& report) {
  // A snapshot: a callback may disable others.
  const std::vector<Callback> snapshot = Table().list;
  for (const Callback& e : snapshot)
    if (Table().Has(e.component)) e.component->OnChecksumError(game, report);
}

namespace {

// One round over a snapshot, the callback chosen at compile time: a round of UpdateView
// runs every rendered frame over every view (some 200 calls a frame in a match), where a
// choice of callback per call would cost as much as most of the calls themselves.
template <ViewCallbacks::Kind K>
void CallEach(const Registered& t, const Callback* const& snapshot, size_t count, uint64_t removalsBefore,
              SimulationRunner& game) {
  for (size_t i = 0; i < count; ++i) {
    // Read afresh at each step: a call may have moved the round to its copy (the same
    // entries in the same places).
    ViewCallbacks* c = snapshot[i].component;
    // A call may disable (or destroy) components later in the snapshot.
    if (t.removals != removalsBefore && std::find(t.gone.begin(), t.gone.end(), c) != t.gone.end()) continue;
    if constexpr (K == ViewCallbacks::Kind::UpdateView) {
      if constexpr (kBoundFunctions) snapshot[i].updateView(c, game);
      else c->OnUpdateView(game);
    } else if constexpr (K == ViewCallbacks::Kind::GameStart) c->OnGameStart(game);
    else if constexpr (K == ViewCallbacks::Kind::GameResync) c->OnGameResync(game);
    else c->OnGameDestroyed(game);
  }
}

}  // namespace

void ViewCallbacks::CallAll(Kind kind, SimulationRunner& game) {
  Registered& t = Table();
  const bool outermost = t.depth == 0;
  std::vector<Callback> nested;
  // As much room as the list has: it grows by doubling, and a copy sized to each new
  // length would be made again at every view added.
  if (t.scratch.capacity() < t.list.size()) t.scratch.reserve(t.list.capacity());
  const Callback* nestedWalked = nullptr;
  if (outermost) {
    t.walked = t.list.data();
    t.walkingList = true;
    t.gone.clear();
  } else {
    nested.assign(t.list.begin(), t.list.end());  // a nested round's snapshot is its own
    nestedWalked = nested.data();
  }
  const uint64_t removalsBefore = t.removals;
  ++t.depth;
  struct Leave {
    Registered& t;
    bool outermost;
    ~Leave() {
      --t.depth;
      if (outermost) t.walkingList = false;
    }
  } leave{t, outermost};
  // What the round walks stands still while it runs: the list until it is first changed,
  // then the copy made of it then; a nested round walks one of its own.
  const Callback* const& each = outermost ? t.walked : nestedWalked;
  const size_t count = outermost ? t.list.size() : nested.size();
  switch (kind) {
    case Kind::UpdateView: CallEach<Kind::UpdateView>(t, each, count, removalsBefore, game); break;
    case Kind::GameStart: CallEach<Kind::GameStart>(t, each, count, removalsBefore, game); break;
    case Kind::GameResync: CallEach<Kind::GameResync>(t, each, count, removalsBefore, game); break;
    case Kind::GameDestroyed: CallEach<Kind::GameDestroyed>(t, each, count, removalsBefore, game); break;
  }
}

}  // namespace ht
