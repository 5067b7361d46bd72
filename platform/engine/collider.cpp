#include "platform/engine/collider.h"

#include <algorithm>
#include <cmath>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <vector>

#include "platform/engine/engine.h"
#include "platform/engine/transform.h"

namespace ht {

namespace {

float LargestScale(const Transform& t);

// The collider as a sphere or a box, or nullptr: both kinds are final, so the exact type
// tells them (a type compare where a dynamic_cast walks the class hierarchy, twice a
// collider each step).
template <typename Kind>
const Kind* As(const Collider& c) {
  static_assert(std::is_final_v<Kind>);
  return typeid(c) == typeid(Kind) ? static_cast<const Kind*>(&c) : nullptr;
}

// A collider's world bounding sphere for one step: every point of the collider lies
// within `radius` of `centre`, so pairs whose spheres are apart cannot touch.
struct Bound {
  Vector3 centre;
  float radius = 0;
};

float LargestScale(Vector3 s) { return std::max({std::abs(s.x), std::abs(s.y), std::abs(s.z)}); }

// What a step reads of a collider in play that stays as it is while it plays: its
// object's transform (a component keeps its object, and an object its transform, for
// life) and its kind (its class).
enum class Shape : uint8_t { Sphere, Box, Other };
struct InPlay {
  const Transform* transform;
  Shape shape;
};
InPlay InPlayOf(const Collider& c) {
  return {&c.transform(), As<SphereCollider>(c) != nullptr ? Shape::Sphere
                          : As<BoxCollider>(c) != nullptr  ? Shape::Box
                                                           : Shape::Other};
}

// From one walk up the tree for the collider's object (its placement gives the points
// TransformPoint gives and its scale lossyScale's; the corners of a box asked for nine).
Bound BoundOf(const Collider& c, const InPlay& in) {
  const WorldPlacement w = in.transform->world();
  if (in.shape == Shape::Sphere)
    return {w.Point(c.center), static_cast<const SphereCollider&>(c).radius * LargestScale(w.scale)};
  Bound b{w.Point(c.center), 0};
  if (in.shape == Shape::Box) {
    // The box's corners bound it under any scale and rotation of its object.
    const Vector3 half = static_cast<const BoxCollider&>(c).size * 0.5f;
    for (int corner = 0; corner < 8; ++corner) {
      const Vector3 local{corner & 1 ? half.x : -half.x, corner & 2 ? half.y : -half.y, corner & 4 ? half.z : -half.z};
      b.radius = std::max(b.radius, Vector3::Distance(w.Point(c.center + local), b.centre));
    }
  }
  return b;
}

// The colliders in play in one engine and the pairs touching at the last fixed step.
struct TriggerContacts {
  std::vector<Collider*> colliders;
  // Beside each of `colliders`: a step reads its transform and kind here, not from the
  // collider's first cache line (its class and its object), which most steps find cold.
  std::vector<InPlay> inPlay;
  std::vector<std::pair<uint64_t, uint64_t>> touching;  // serials, lower first; sorted
  ListenerId hook = 0;
  // Kept between steps so a step allocates nothing once warm.
  std::vector<Bound> bounds;
  std::vector<uint32_t> byLeftEdge;
  // byLeftEdge holds each index of `colliders` once (the colliders are as they were at the
  // last step): a step starts from the last one's order, which moving colliders change little.
  bool orderKept = false;
  std::vector<float> leftEdges;  // per collider: where its slackened bound begins along x
  std::vector<std::pair<uint32_t, uint32_t>> touchingNow;  // collider indices, lower first
  std::vector<std::pair<uint64_t, uint64_t>> now, entered;

  // Room for the step's lists as colliders come in play (a view's set-up), so that a
  // step in which more pairs touch than ever before takes none: the pairs touching in a
  // match vary with where the views stand, frame by frame.
  void MakeRoom() {
    constexpr size_t kFirstPairs = 64;
    const size_t n = colliders.size(), pairs = std::max(kFirstPairs, 2 * n);
    auto atLeast = [](auto& list, size_t room) {
      if (list.capacity() < room) list.reserve(std::max(room, 2 * list.capacity()));
    };
    atLeast(inPlay, n);
    atLeast(bounds, n);
    atLeast(byLeftEdge, n);
    atLeast(leftEdges, n);
    atLeast(touchingNow, pairs);
    atLeast(touching, pairs);
    atLeast(now, pairs);
    atLeast(entered, pairs);
  }

  Collider* Find(uint64_t serial) const {
    for (Collider* c : colliders)
      if (c->serial() == serial) return c;
    return nullptr;
  }

  // Pairs are swept along x by their bounds and only pairs whose bounds meet are tested
  // exactly; contacts that begin are then reported in the colliders' order.
  void Step() {
    const size_t n = colliders.size();
    bounds.resize(n);
    leftEdges.resize(n);
    // A little slack so rounding in the bounds never hides a pair the exact test keeps.
    auto slack = [](const Bound& b) { return b.radius * 1e-4f + 1e-5f; };
    bool numbers = true;
    for (size_t i = 0; i < n; ++i) {
      bounds[i] = BoundOf(*colliders[i], inPlay[i]);
      leftEdges[i] = bounds[i].centre.x - bounds[i].radius - slack(bounds[i]);
      numbers = numbers && !std::isnan(leftEdges[i]);
    }
    // Worked out once a collider above, not at each comparison of the sort and the sweep.
    auto left = [&](uint32_t i) { return leftEdges[i]; };
    auto before = [&](uint32_t a, uint32_t b) {
      const float la = left(a), lb = left(b);
      return la < lb || (la == lb && a < b);
    };
    if (orderKept && numbers) {
      // Without a NaN edge `before` orders any two indices one way, so every sort of them
      // gives the same order: the last step's, put right by a few moves, or when more
      // have moved past each other than a few, sorted afresh.
      const size_t budget = 4 * n + 16;
      size_t moves = 0;
      for (size_t k = 1; k < n && moves <= budget; ++k) {
        const uint32_t v = byLeftEdge[k];
        size_t m = k;
        for (; m > 0 && before(v, byLeftEdge[m - 1]); --m, ++moves) byLeftEdge[m] = byLeftEdge[m - 1];
        byLeftEdge[m] = v;
      }
      if (moves > budget) std::sort(byLeftEdge.begin(), byLeftEdge.end(), before);
    } else {
      byLeftEdge.resize(n);
      for (size_t i = 0; i < n; ++i) byLeftEdge[i] = uint32_t(i);
      std::sort(byLeftEdge.begin(), byLeftEdge.end(), before);
    }
    orderKept = true;
    touchingNow.clear();
    for (size_t k = 0; k < n; ++k) {
      const uint32_t i = byLeftEdge[k];
      const Bound& bi = bounds[i];
      const float right = bi.centre.x + bi.radius + slack(bi);
      for (size_t m = k + 1; m < n && left(byLeftEdge[m]) <= right; ++m) {
        const uint32_t j = byLeftEdge[m];
        Collider* a = colliders[i];
        Collider* b = colliders[j];
        if (!a->isTrigger && !b->isTrigger) continue;
        const Bound& bj = bounds[j];
        const float reach = bi.radius + bj.radius + slack(bi) + slack(bj);
        if (Vector3::Distance(bi.centre, bj.centre) > reach) continue;
        if (!CollidersTouch(*a, *b)) continue;
        touchingNow.emplace_back(std::min(i, j), std::max(i, j));
      }
    }
    std::sort(touchingNow.begin(), touchingNow.end());
    now.clear();
    entered.clear();
    for (auto [i, j] : touchingNow) {
      const uint64_t si = colliders[i]->serial(), sj = colliders[j]->serial();
      std::pair<uint64_t, uint64_t> key{std::min(si, sj), std::max(si, sj)};
      now.push_back(key);
      if (!std::binary_search(touching.begin(), touching.end(), key)) entered.push_back(key);
    }
    std::sort(now.begin(), now.end());
    touching.swap(now);
    // Listeners may disable or destroy colliders (and so change the lists above): each
    // collider is looked up again before it is called.
    for (size_t e = 0; e < entered.size(); ++e) {
      const auto [first, second] = entered[e];
      if (Collider* a = Find(first)) {
        if (Collider* b = Find(second)) a->onTriggerEnter.Invoke(*b);
      }
      if (Collider* b = Find(second)) {
        if (Collider* a = Find(first)) b->onTriggerEnter.Invoke(*a);
      }
    }
  }
};

float LargestScale(const Transform& t) { return LargestScale(t.lossyScale()); }

bool SphereTouchesSphere(const SphereCollider& a, const SphereCollider& b) {
  float reach = a.radius * LargestScale(a.transform()) + b.radius * LargestScale(b.transform());
  return Vector3::Distance(a.transform().TransformPoint(a.center), b.transform().TransformPoint(b.center)) <= reach;
}

bool SphereTouchesBox(const SphereCollider& s, const BoxCollider& box) {
  Vector3 centre = s.transform().TransformPoint(s.center);
  Vector3 local = box.transform().InverseTransformPoint(centre) - box.center;
  Vector3 half = box.size * 0.5f;
  Vector3 nearest{std::clamp(local.x, -std::abs(half.x), std::abs(half.x)),
                  std::clamp(local.y, -std::abs(half.y), std::abs(half.y)),
                  std::clamp(local.z, -std::abs(half.z), std::abs(half.z))};
  Vector3 nearestWorld = box.transform().TransformPoint(nearest + box.center);
  return Vector3::Distance(nearestWorld, centre) <= s.radius * LargestScale(s.transform());
}

}  // namespace

uint64_t Collider::NextSerial() {
  static uint64_t last = 0;
  return ++last;
}

void Collider::OnEnable() {
  auto& contacts = Engine::Current().State<TriggerContacts>();
  if (contacts.hook == 0) {
    contacts.hook = Engine::Current().AddPhaseHook(FramePhase::FixedUpdate, [&contacts] { contacts.Step(); });
  }
  contacts.colliders.push_back(this);
  contacts.inPlay.push_back(InPlayOf(*this));
  contacts.orderKept = false;
  contacts.MakeRoom();
}

void Collider::OnDisable() {
  auto& contacts = Engine::Current().State<TriggerContacts>();
  size_t kept = 0;
  for (size_t i = 0; i < contacts.colliders.size(); ++i) {
    if (contacts.colliders[i] == this) continue;
    contacts.colliders[kept] = contacts.colliders[i];
    contacts.inPlay[kept] = contacts.inPlay[i];
    ++kept;
  }
  contacts.colliders.resize(kept);
  contacts.inPlay.resize(kept);
  contacts.orderKept = false;
  std::erase_if(contacts.touching, [this](const auto& pair) { return pair.first == id || pair.second == id; });
}

bool CollidersTouch(const Collider& a, const Collider& b) {
  auto* sa = As<SphereCollider>(a);
  auto* sb = As<SphereCollider>(b);
  auto* ba = As<BoxCollider>(a);
  auto* bb = As<BoxCollider>(b);
  if (sa != nullptr && sb != nullptr) return SphereTouchesSphere(*sa, *sb);
  if (sa != nullptr && bb != nullptr) return SphereTouchesBox(*sa, *bb);
  if (ba != nullptr && sb != nullptr) return SphereTouchesBox(*sb, *ba);
  return false;
}

}  // namespace ht
