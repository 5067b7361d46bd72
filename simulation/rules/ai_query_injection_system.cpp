#include "simulation/rules/ai_query_injection_system.h"

#include <utility>

#include "platform/simengine/engine_components.h"
#include "platform/simengine/physics_queries.h"
#include "simulation/model/bot_components.h"
#include "simulation/model/character_fields.h"
#include "simulation/model/game_extra_data.h"
#include "simulation/model/kept_selection.h"
#include "simulation/model/singletons.h"

namespace ht {

namespace {
// 5 units, squared.
constexpr FP kSightRangeSqr = FP::FromInt(25);

// Most candidates are far from a bot along x or z, and one farther than the
// sight range along an axis is farther in all: its squared distance is at
// least that axis's square, above kSightRangeSqr. That holds where the
// squares cannot wrap, so only for places within 2^20 units of the origin
// (any map's, by far): a difference then stays under 2^37 raw, its square
// under 2^74, and the sum of the three, shifted down, under 2^60.
constexpr int64_t kSightRangeRaw = int64_t{5} << FP::kFractionBits;
constexpr int64_t kNearOriginRaw = int64_t{1} << (20 + FP::kFractionBits);
bool NearOrigin(FPVector3 p) {
  auto near = [](FP v) { return v.raw > -kNearOriginRaw && v.raw < kNearOriginRaw; };
  return near(p.X) && near(p.Y) && near(p.Z);
}
bool OutOfSightAlong(FP a, FP b) {
  const int64_t d = a.raw - b.raw;
  return d > kSightRangeRaw || d < -kSightRangeRaw;
}

// Whether the target pass may read the bot's line of sight this tick. It
// reads it only in a think (ai_target_system.cpp), and a bot thinks only
// with leave to (aiCanWorkTarget), which the bot pass gives later in the
// tick to a bot whose work clock has run out; the think takes it back.
// Nothing else writes either between here and there, but for the start of a
// bot not yet connected (the match start sets its work clock afresh).
bool MayThinkThisTick(const CharacterFields& c, const IABehaviour& b) {
  return b.aiCanWorkTarget || b.aiWorkTimer <= fp::Zero || !c.connected;
}

// Whether no query was injected yet this tick, so the next one takes index
// 0: a behaviour added later in the tick starts with index 0, so that one is
// always cast in full.
bool FirstQueryOfTick(const Frame& f) {
  const PhysicsSceneState* s = f.GetSingleton<PhysicsSceneState>();
  return !s || s->queryTick != f.Number() || s->queryCount == 0;
}

// The line of sight of a bot that does not think this tick: nobody reads its
// answer, but it holds its index (the tick's query count and every later
// index are the match's state), so it is injected as a cast that looks at
// nothing and costs the physics step next to nothing.
int32_t HoldSightIndex(Frame& f, FPVector3 from) { return Physics3D::AddLineCast(f, from, from, 0, 0); }
}  // namespace

struct AIQueryInjectionSystem::Candidate {
  int32_t index;
  bool nearOrigin;
  FPVector3 position;
  const QString24* team;
};

AIQueryInjectionSystem::AIQueryInjectionSystem() : SystemBase("AIQueryInjectionSystem") {
  // Room for a match's characters from the start.
  candidates_.reserve(64);
}

AIQueryInjectionSystem::~AIQueryInjectionSystem() = default;

void AIQueryInjectionSystem::Update(Frame& f) {
  const auto* gc = std::as_const(f).GetSingleton<SingletonGameController>();
  if (!gc || !gc->started) return;
  const int32_t mask = MasterData::gameExtraData().layerSetup.seePlayerLayermask;
  // Each bot looks over the same characters: those it may take, in the walk's
  // order, are listed once. The walk below writes only the bots' query
  // indexes and adds casts, neither of which any candidate's fields or
  // place hang on, so the list holds for the whole walk.
  std::vector<Candidate>& candidates = candidates_;
  candidates.clear();
  // The walk is the autofire pass's (the fields written there, only read
  // here), so a layout's selection is taken once for both.
  ForEachKept<Noting<CharacterFields>, const Transform3D, Noting<IABehaviour>>(
      f, [&](EntityRef o, Noting<CharacterFields> fields, const Transform3D& ot, Noting<IABehaviour>)
             __attribute__((always_inline)) {
        const CharacterFields& other = *fields;
        if (other.isKilled || other.isDying || other.isHide) return;
        candidates.push_back({o.index, NearOrigin(ot.position), ot.position, &other.teamId});
      });
  // The walks only read; a bot's query index is taken for writing only when it changes.
  ForEachKept<Noting<CharacterFields>, const Transform3D, Noting<IABehaviour>>(
      f, [&](EntityRef e, Noting<CharacterFields> fields, const Transform3D& t, Noting<IABehaviour> behaviour)
             __attribute__((always_inline)) {
    const CharacterFields& c = *fields;
    const IABehaviour& b = *behaviour;
    if (b.enemyQueryIndex != -1) behaviour.Write(b.enemyQueryIndex) = -1;
    if (!b.handleByIA || !b.hasToMove || c.isKilled || c.isDying || c.isHealingToFriend ||
        c.selectedItem == 0)
      return;
    const FPVector3 from = t.position;
    // A bot that does not think needs only whether it has an enemy in range
    // (whether it casts at all), not the nearest.
    const bool read = MayThinkThisTick(c, b) || FirstQueryOfTick(f);
    bool found = false;
    FP best = kSightRangeSqr;
    FPVector3 at;
    const bool nearOrigin = NearOrigin(from);
    for (const Candidate& o : candidates) {
      if (o.index == e.index) continue;
      if (nearOrigin && o.nearOrigin &&
          (OutOfSightAlong(o.position.X, from.X) || OutOfSightAlong(o.position.Z, from.Z)))
        continue;
      if (*o.team == c.teamId) continue;
      const FP d = FPVector3::SqrDistance(from, o.position);
      if (d > best || (found && d == best)) continue;
      best = d;
      found = true;
      at = o.position;
      if (!read) break;
    }
    if (!found) return;
    if (!read) {
      behaviour.Write(b.enemyQueryIndex) = HoldSightIndex(f, from);
      return;
    }
    // Its reader stops at the first wall, so the cast does too.
    const int32_t query = Physics3D::AddLineCast(f, from + FPVector3::Up(), at + FPVector3::Up(), mask,
                                                 kHitAll | kStopAtStatic, true);
    behaviour.Write(b.enemyQueryIndex) = query;
  });
}

}  // namespace ht
