#include "platform/engine/collider.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <utility>
#include <vector>

#include "platform/engine/engine.h"
#include "platform/engine/transform.h"

namespace ht {

namespace {

// The colliders in play in one engine and the pairs touching at the last fixed step.
struct TriggerContacts {
  std::vector<Collider*> colliders;
  std::set<std::pair<uint64_t, uint64_t>> touching;  // serials, lower first
  ListenerId hook = 0;

  Collider* Find(uint64_t serial) const {
    for (Collider* c : colliders)
      if (c->serial() == serial) return c;
    return nullptr;
  }

  void Step() {
    std::vector<std::pair<uint64_t, uint64_t>> entered;
    std::set<std::pair<uint64_t, uint64_t>> now;
    for (size_t i = 0; i < colliders.size(); ++i) {
      for (size_t j = i + 1; j < colliders.size(); ++j) {
        Collider* a = colliders[i];
        Collider* b = colliders[j];
        if (!a->isTrigger && !b->isTrigger) continue;
        if (!CollidersTouch(*a, *b)) continue;
        std::pair<uint64_t, uint64_t> key{std::min(a->serial(), b->serial()), std::max(a->serial(), b->serial())};
        now.insert(key);
        if (!touching.contains(key)) entered.push_back(key);
      }
    }
    touching = std::move(now);
    // Listeners may disable or destroy colliders: look each one up again before calling.
    for (auto [first, second] : entered) {
      if (Collider* a = Find(first)) {
        if (Collider* b = Find(second)) a->onTriggerEnter.Invoke(*b);
      }
      if (Collider* b = Find(second)) {
        if (Collider* a = Find(first)) b->onTriggerEnter.Invoke(*a);
      }
    }
  }
};

float LargestScale(const Transform& t) {
  Vector3 s = t.lossyScale();
  return std::max({std::abs(s.x), std::abs(s.y), std::abs(s.z)});
}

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
}

void Collider::OnDisable() {
  auto& contacts = Engine::Current().State<TriggerContacts>();
  std::erase(contacts.colliders, this);
  std::erase_if(contacts.touching, [this](const auto& pair) { return pair.first == id || pair.second == id; });
}

bool CollidersTouch(const Collider& a, const Collider& b) {
  auto* sa = dynamic_cast<const SphereCollider*>(&a);
  auto* sb = dynamic_cast<const SphereCollider*>(&b);
  auto* ba = dynamic_cast<const BoxCollider*>(&a);
  auto* bb = dynamic_cast<const BoxCollider*>(&b);
  if (sa != nullptr && sb != nullptr) return SphereTouchesSphere(*sa, *sb);
  if (sa != nullptr && bb != nullptr) return SphereTouchesBox(*sa, *bb);
  if (ba != nullptr && sb != nullptr) return SphereTouchesBox(*sb, *ba);
  return false;
}

}  // namespace ht
