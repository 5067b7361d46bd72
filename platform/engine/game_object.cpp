#include "platform/engine/game_object.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/engine/engine_internal.h"
#include "platform/engine/log.h"
#include "platform/engine/recycled_blocks.h"
#include "platform/engine/rotation_products.h"

namespace ht {

namespace {
int64_t lastInstanceId = 0;

}  // namespace

Object::Object() : instanceId(++lastInstanceId) {}

void Object::Destroy(Object* object) {
  if (object == nullptr || object->destroyed) return;
  object->DestroyNow();
}

// ---- Component ----

Transform& Component::transform() const { return owner->transform(); }

void Component::SetEnabled(bool value) {
  if (destroyed || value == isEnabled) return;
  isEnabled = value;
  if (value && Engine::Exists()) Engine::Current().lifecycle().NoteMayStart(*this);
  if (owner == nullptr || !owner->activeInHierarchy()) return;
  Lifecycle& lifecycle = Engine::Current().lifecycle();
  if (lifecycle.inBatch())
    lifecycle.NoteChangedInBatch(*this);
  else if (value)
    lifecycle.AwakenAndEnable(*this);
  else
    lifecycle.Disable(*this);
}

void Component::SetFramePassesPaused(bool paused) {
  // Paused only once its entries are found (it is on its object, in a running engine).
  const bool found = Engine::Exists() && Engine::Current().lifecycle().SetFramePassesPaused(*this, paused);
  framePassesPaused = paused && found;
}

void Component::DestroyNow() { Engine::Current().lifecycle().DestroyComponent(*this); }

SequenceHandle Component::StartSequence(Sequence sequence) {
  return Engine::Current().sequences().Start(*this, std::move(sequence));
}
void Component::StopSequence(const SequenceHandle& handle) { Engine::Current().sequences().Stop(handle); }
void Component::StopAllSequences() { Engine::Current().sequences().StopOwnedBy(this); }

void Component::DefineOperation(std::string name, std::function<void()> operation) {
  operations[std::move(name)] = std::move(operation);
}
void Component::Invoke(std::string_view operationName, float delaySeconds) {
  if (destroyed) return;
  if (operations.find(operationName) == operations.end()) {
    EngineLog::Error("Invoke: no operation named '" + std::string(operationName) + "'");
    return;
  }
  auto& engine = Engine::Current();
  engine.sequences().Invoke(*this, std::string(operationName), engine.time().time + delaySeconds);
}
void Component::CancelInvoke() { Engine::Current().sequences().CancelInvoke(this, std::nullopt); }
void Component::CancelInvoke(std::string_view name) { Engine::Current().sequences().CancelInvoke(this, name); }
bool Component::IsInvoking(std::string_view name) const {
  return Engine::Current().sequences().IsInvoking(this, name);
}

// ---- GameObject ----

GameObject::GameObject() { ownTransform.owner = this; }

namespace {
using ComponentList = std::vector<std::shared_ptr<Component>>;
using ChildList = std::vector<std::shared_ptr<GameObject>>;

// An allocator for the objects' shared blocks (recycled as RecycledBlocks' are) that
// puts each object at one place in a cache line: kObjectAt bytes in, where its transform
// (80 bytes into the object) starts 8 bytes into a line. A bone's links and staleness
// and its local rotation (what the per-frame marks and the animator read) then share one
// line, and with its world placement (what a composition writes) two, not the two or
// three the heap's placing made of them. The shared block's counts come first, kCountsSize
// bytes (the standard library's layout); were that layout or the object's another, only
// the lines would differ.
template <class T>
class LinePlacedBlocks {
 public:
  using value_type = T;
  LinePlacedBlocks() noexcept = default;
  template <class U>
  LinePlacedBlocks(const LinePlacedBlocks<U>&) noexcept {}
  T* allocate(std::size_t n) {
    if (n != 1) return RecycledBlocks<T>().allocate(n);
    return reinterpret_cast<T*>(RecycledBlocks<Room>().allocate(1)->bytes + kLead);
  }
  void deallocate(T* block, std::size_t n) noexcept {
    if (n != 1) return RecycledBlocks<T>().deallocate(block, n);
    RecycledBlocks<Room>().deallocate(reinterpret_cast<Room*>(reinterpret_cast<unsigned char*>(block) - kLead), 1);
  }
  friend bool operator==(const LinePlacedBlocks&, const LinePlacedBlocks&) noexcept { return true; }

 private:
  static constexpr std::size_t kLine = 64, kObjectAt = 56, kCountsSize = 16, kLead = kObjectAt - kCountsSize;
  static_assert(kLead % alignof(T) == 0);
  struct alignas(kLine) Room {
    unsigned char bytes[kLead + sizeof(T)];
  };
};

std::shared_ptr<GameObject> MakeObject() { return std::allocate_shared<GameObject>(LinePlacedBlocks<GameObject>()); }

// A gone object's child or component list, with room for a few: most objects hold one
// or two, and a kept list as long as its last object's would be made again by the next
// object that holds one more.
template <class List>
List TakeSmallList() {
  constexpr size_t kRoom = 4;
  List list = RecycledStorage<List>::Take();
  if (list.capacity() < kRoom) list.reserve(kRoom);
  return list;
}
}  // namespace

GameObject::~GameObject() {
  // In the order the members would go: the components, the children, the name.
  components.clear();
  RecycledStorage<ComponentList>::Keep(std::move(components));
  ownTransform.children.clear();
  RecycledStorage<ChildList>::Keep(std::move(ownTransform.children));
  name.clear();
  RecycledStorage<std::string>::Keep(std::move(name));
}

GameObject* GameObject::Create(std::string name, Transform* parent) {
  auto& engine = Engine::Current();
  if (parent != nullptr) {
    auto object = MakeObject();
    object->name = std::move(name);
    object->ownerScene = parent->gameObject()->ownerScene;
    object->ownTransform.parentTransform = parent;
    object->activeInTree = parent->owner->activeInTree;
    // No other object's activity changes (the new one has no kept answer yet).
    NoteTreeChange(*parent->owner);
    if (parent->children.capacity() == 0) parent->children = TakeSmallList<ChildList>();
    parent->children.push_back(object);
    parent->LinkAt(parent->children.size() - 1);
    engine.lifecycle().NoteCreated(object.get());
    return object.get();
  }
  Scene* scene = engine.scenes().DefaultSceneFor();
  return Create(std::move(name), *scene);
}

GameObject* GameObject::Create(std::string name, Scene& scene) {
  auto object = MakeObject();
  object->name = std::move(name);
  object->ownerScene = &scene;
  NoteTreeChange();
  scene.roots.push_back(object);
  Engine::Current().lifecycle().NoteCreated(object.get());
  return object.get();
}

void GameObject::RefreshActive() {
  const Transform* parent = ownTransform.parentTransform;
  const bool active = isActiveSelf && !destroyed && (parent == nullptr || parent->owner->activeInTree);
  // Unchanged here, unchanged below: each object's answer depends only on its parent's.
  if (active == activeInTree) return;
  activeInTree = active;
  for (const auto& c : components) c->ownerActive = active;
  if (active && Engine::Exists()) {
    Lifecycle& lifecycle = Engine::Current().lifecycle();
    for (const auto& c : components) lifecycle.NoteMayStart(*c);
  }
  for (const auto& child : ownTransform.children) child->RefreshActive();
}

void GameObject::SetActive(bool value) {
  if (destroyed || value == isActiveSelf) return;
  bool wasActive = activeInHierarchy();
  isActiveSelf = value;
  RefreshActive();
  NoteHierarchyChange(*this);
  bool nowActive = activeInHierarchy();
  auto& lifecycle = Engine::Current().lifecycle();
  if (wasActive == nowActive) return;
  if (lifecycle.inBatch()) {
    lifecycle.NoteChangedInBatch(*this);
    return;
  }
  if (nowActive)
    lifecycle.Activate(*this);
  else
    lifecycle.Deactivate(*this);
}

void GameObject::Attach(std::shared_ptr<Component> component, uint8_t framePasses) {
  component->owner = this;
  component->ownerActive = activeInTree;
  NoteTreeChange(*this);
  if (components.capacity() == 0) components = TakeSmallList<ComponentList>();
  components.push_back(component);
  ++componentsChanged;
  auto& lifecycle = Engine::Current().lifecycle();
  lifecycle.Register(component.get(), framePasses);
  if (lifecycle.inBatch())
    lifecycle.NoteChangedInBatch(*component);
  else if (activeInHierarchy())
    lifecycle.AwakenAndEnable(*component);
}

void GameObject::DestroyNow() { Engine::Current().lifecycle().DestroyObject(*this); }

std::vector<GameObject*> GameObject::AllRoots() {
  std::vector<GameObject*> roots;
  AllRoots(roots);
  return roots;
}

void GameObject::AllRoots(std::vector<GameObject*>& roots) {
  roots.clear();
  auto& scenes = Engine::Current().scenes();
  for (const auto& scene : scenes.loaded)
    for (const auto& r : scene->roots) roots.push_back(r.get());
  for (const auto& r : scenes.persistent->roots) roots.push_back(r.get());
}

GameObject* GameObject::Find(std::string_view nameOrPath) {
  auto roots = AllRoots();
  auto slash = nameOrPath.find('/');
  if (slash != std::string_view::npos) {
    std::string_view first = nameOrPath.substr(0, slash);
    for (GameObject* root : roots) {
      if (root->name != first || !root->activeInHierarchy()) continue;
      Transform* found = root->ownTransform.Find(nameOrPath.substr(slash + 1));
      if (found != nullptr && found->owner->activeInHierarchy()) return found->owner;
    }
    return nullptr;
  }
  std::function<GameObject*(GameObject*)> search = [&](GameObject* object) -> GameObject* {
    if (!object->isActiveSelf) return nullptr;
    if (object->name == nameOrPath) return object;
    for (const auto& child : object->ownTransform.children)
      if (GameObject* found = search(child.get())) return found;
    return nullptr;
  };
  for (GameObject* root : roots)
    if (GameObject* found = search(root)) return found;
  return nullptr;
}

void GameObject::DontDestroyOnLoad(GameObject* object) {
  if (object == nullptr || object->destroyed) return;
  GameObject* root = object->ownTransform.root().owner;
  auto& scenes = Engine::Current().scenes();
  Scene* from = root->ownerScene;
  if (from == scenes.persistent.get()) return;
  auto& roots = from->roots;
  auto it = std::find_if(roots.begin(), roots.end(), [&](const auto& r) { return r.get() == root; });
  if (it == roots.end()) return;
  NoteTreeChange();
  scenes.persistent->roots.push_back(*it);
  roots.erase(it);
  std::function<void(GameObject*)> move = [&](GameObject* o) {
    o->ownerScene = scenes.persistent.get();
    for (const auto& c : o->ownTransform.children) move(c.get());
  };
  move(root);
}

// ---- Transform ----

Transform& Transform::root() {
  Transform* t = this;
  while (t->parentTransform != nullptr) t = t->parentTransform;
  return *t;
}

Transform* Transform::GetChild(int index) const {
  if (index < 0 || index >= childCount()) return nullptr;
  return &children[static_cast<size_t>(index)]->ownTransform;
}

int Transform::GetSiblingIndex() const {
  const auto& list = parentTransform != nullptr ? parentTransform->children : owner->ownerScene->roots;
  for (size_t i = 0; i < list.size(); ++i)
    if (list[i].get() == owner) return static_cast<int>(i);
  return 0;
}

void Transform::SetSiblingIndex(int index) {
  auto& list = parentTransform != nullptr ? parentTransform->children : owner->ownerScene->roots;
  auto it = std::find_if(list.begin(), list.end(), [&](const auto& o) { return o.get() == owner; });
  if (it == list.end()) return;
  auto self = *it;
  GameObject::NoteTreeChange(*owner);
  const size_t was = static_cast<size_t>(it - list.begin());
  list.erase(it);
  if (parentTransform != nullptr) parentTransform->LinkAt(was);
  size_t at = static_cast<size_t>(std::clamp(index, 0, static_cast<int>(list.size())));
  list.insert(list.begin() + static_cast<std::ptrdiff_t>(at), self);
  if (parentTransform != nullptr) {
    parentTransform->LinkAt(at);
    parentTransform->LinkAt(at + 1);
  }
}

Transform* Transform::Find(std::string_view path) const {
  const Transform* current = this;
  while (!path.empty()) {
    auto slash = path.find('/');
    std::string_view step = path.substr(0, slash);
    const Transform* next = nullptr;
    for (const auto& child : current->children)
      if (child->name == step) {
        next = &child->ownTransform;
        break;
      }
    if (next == nullptr) return nullptr;
    current = next;
    path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
  }
  return const_cast<Transform*>(current);
}

Transform* Transform::FindDeep(std::string_view name) const {
  for (const auto& child : children) {
    if (child->name == name) return &child->ownTransform;
    if (Transform* found = child->ownTransform.FindDeep(name)) return found;
  }
  return nullptr;
}

bool Transform::IsChildOf(const Transform& other) const {
  for (const Transform* t = this; t != nullptr; t = t->parentTransform)
    if (t == &other) return true;
  return false;
}

void Transform::SetParent(Transform* newParent, bool worldPositionStays) {
  if (newParent == parentTransform || owner->destroyed) return;
  if (newParent != nullptr && newParent->IsChildOf(*this)) {
    EngineLog::Error("SetParent: an object cannot become a child of its own descendant");
    return;
  }
  Vector3 worldPos = position();
  Quaternion worldRot = rotation();
  Vector3 worldScale = lossyScale();
  bool wasActive = owner->activeInHierarchy();

  auto& from = parentTransform != nullptr ? parentTransform->children : owner->ownerScene->roots;
  auto it = std::find_if(from.begin(), from.end(), [&](const auto& o) { return o.get() == owner; });
  std::shared_ptr<GameObject> self = *it;
  GameObject::NoteTreeChange(*owner);  // the tree it leaves
  const size_t was = static_cast<size_t>(it - from.begin());
  from.erase(it);
  if (parentTransform != nullptr) parentTransform->LinkAt(was);
  nextSibling = nullptr;
  parentTransform = newParent;
  MarkStale();  // composed under the old parent, which need not be stale
  owner->RefreshActive();
  GameObject::NoteHierarchyChange(*owner);  // the tree it joins
  Scene* scene = newParent != nullptr ? newParent->owner->ownerScene : owner->ownerScene;
  (newParent != nullptr ? newParent->children : scene->roots).push_back(self);
  if (newParent != nullptr) newParent->LinkAt(newParent->children.size() - 1);
  std::function<void(GameObject*)> setScene = [&](GameObject* o) {
    o->ownerScene = scene;
    for (const auto& c : o->ownTransform.children) setScene(c.get());
  };
  setScene(owner);

  if (worldPositionStays) {
    SetRotation(worldRot);
    SetPosition(worldPos);
    Vector3 parentScale = newParent != nullptr ? newParent->lossyScale() : Vector3::One();
    auto div = [](float a, float b) { return b == 0 ? 0.0f : a / b; };
    SetLocalScale({div(worldScale.x, parentScale.x), div(worldScale.y, parentScale.y),
                   div(worldScale.z, parentScale.z)});
  }
  bool nowActive = owner->activeInHierarchy();
  auto& lifecycle = Engine::Current().lifecycle();
  if (wasActive != nowActive) {
    if (lifecycle.inBatch())
      lifecycle.NoteChangedInBatch(*owner);
    else if (nowActive)
      lifecycle.Activate(*owner);
    else
      lifecycle.Deactivate(*owner);
  }
}

#if defined(__SSE2__)
namespace {

// Child in four-float lanes: every bone of every character is composed with it (about a
// thousand times a frame). Each lane makes the same operations as rotation::Rotate and
// rotation::Product in the same order, with the same operand first (which a NaN's
// payload follows), so the values are the same to the bit; the unused fourth lane of a
// vector is never read back.
static_assert(offsetof(WorldPlacement, rotation) == 3 * sizeof(float) &&
              offsetof(WorldPlacement, scale) == 7 * sizeof(float) && sizeof(WorldPlacement) == 10 * sizeof(float));

// A vector's lanes in another order, (a, b, c, d) taken from lanes a, b, c and d. As an
// integer shuffle it reads one register and writes another: the float shuffle writes
// over its source, and a composition copied each of its dozen shuffles' sources first.
template <int a, int b, int c, int d>
[[gnu::always_inline]] inline __m128 Lanes(__m128 v) {
  return _mm_castsi128_ps(_mm_shuffle_epi32(_mm_castps_si128(v), _MM_SHUFFLE(d, c, b, a)));
}

// A placement's three parts, each in a vector's first lanes.
struct Parts {
  __m128 position, rotation, scale;
};
// From ten floats laid out as a placement (position, rotation, scale), none read past
// the tenth.
[[gnu::always_inline]] inline Parts Load(const float* f) {
  return {_mm_loadu_ps(f), _mm_loadu_ps(f + 3), Lanes<1, 2, 3, 3>(_mm_loadu_ps(f + 6))};
}
[[gnu::always_inline]] inline Parts Load(const WorldPlacement& w) { return Load(&w.position.x); }

// A rotation with the orders of its lanes that rotating a vector and a product take from
// it. Rotate reads only the first three lanes of yzx and zxy, so one order serves both.
struct Turn {
  __m128 q, yzx, zxy, w, xyzx;
};
[[gnu::always_inline]] inline Turn TurnOf(__m128 q) {
  return {q, Lanes<1, 2, 0, 1>(q), Lanes<2, 0, 1, 2>(q), Lanes<3, 3, 3, 3>(q), Lanes<0, 1, 2, 0>(q)};
}

// rotation::Rotate(q, v), lane by lane.
[[gnu::always_inline]] inline __m128 Rotate(const Turn& q, __m128 v) {
  const __m128 uv = _mm_sub_ps(_mm_mul_ps(q.yzx, Lanes<2, 0, 1, 3>(v)), _mm_mul_ps(Lanes<1, 2, 0, 3>(v), q.zxy));
  const __m128 uuv = _mm_sub_ps(_mm_mul_ps(q.yzx, Lanes<2, 0, 1, 3>(uv)), _mm_mul_ps(Lanes<1, 2, 0, 3>(uv), q.zxy));
  return _mm_add_ps(v, _mm_mul_ps(_mm_add_ps(_mm_mul_ps(uv, q.w), uuv), _mm_set1_ps(2.0f)));
}

// rotation::Product(p, q), lane by lane: x, y and z add the second and third terms, w
// takes them away.
[[gnu::always_inline]] inline __m128 Product(const Turn& p, __m128 q) {
  const __m128 first = _mm_mul_ps(p.w, q);
  const __m128 second = _mm_mul_ps(p.xyzx, Lanes<3, 3, 3, 0>(q));
  const __m128 third = _mm_mul_ps(p.yzx, Lanes<2, 0, 1, 1>(q));
  const __m128 fourth = _mm_mul_ps(p.zxy, Lanes<1, 2, 0, 2>(q));
  const __m128 added = _mm_add_ps(_mm_add_ps(first, second), third);
  const __m128 taken = _mm_sub_ps(_mm_sub_ps(first, second), third);
  // added's x, y and z with taken's w.
  const __m128 zw = _mm_shuffle_ps(added, taken, _MM_SHUFFLE(3, 3, 2, 2));
  return _mm_sub_ps(_mm_shuffle_ps(added, zw, _MM_SHUFFLE(2, 0, 1, 0)), fourth);
}

// A unit quaternion's inverse, as Quaternion::Inverse makes it: x, y and z change sign.
[[gnu::always_inline]] inline __m128 Inverse(__m128 q) { return _mm_xor_ps(q, _mm_setr_ps(-0.f, -0.f, -0.f, 0.f)); }

// The placement of a transform under `parent` from its local one (`local`: ten floats laid
// out as a placement's), written where `out` is (never `parent`'s place).
[[gnu::always_inline]] inline void ComposeChild(const WorldPlacement& parent, const float* local, WorldPlacement& out) {
  const Parts above = Load(parent), own = Load(local);
  const Turn turn = TurnOf(above.rotation);
  float* placed = &out.position.x;
  _mm_storeu_ps(placed, _mm_add_ps(above.position, Rotate(turn, _mm_mul_ps(above.scale, own.position))));
  _mm_storeu_ps(placed + 3, Product(turn, own.rotation));  // over the fourth lane above
  const __m128 scaled = _mm_mul_ps(above.scale, own.scale);
  _mm_storel_pi(reinterpret_cast<__m64*>(placed + 7), scaled);
  _mm_store_ss(placed + 9, Lanes<2, 2, 2, 2>(scaled));
}

// ComposeChild's rotation alone, written over `out`'s.
[[gnu::always_inline]] inline void ComposeChildRotation(const WorldPlacement& parent, const Quaternion& local, WorldPlacement& out) {
  _mm_storeu_ps(&out.rotation.x, Product(TurnOf(_mm_loadu_ps(&parent.rotation.x)), _mm_loadu_ps(&local.x)));
}

}  // namespace

Vector3 WorldPlacement::Point(Vector3 local) const {
  const Parts placed = Load(*this);
  alignas(16) float out[4];
  _mm_store_ps(out, _mm_add_ps(placed.position, Rotate(TurnOf(placed.rotation), _mm_mul_ps(placed.scale, _mm_setr_ps(local.x, local.y, local.z, 0)))));
  return {out[0], out[1], out[2]};
}

namespace {

// InversePoint in lanes, for `world` in the first three.
[[gnu::always_inline]] inline __m128 InverseLanes(const WorldPlacement& placement, __m128 world) {
  const Parts placed = Load(placement);
  const __m128 v = Rotate(TurnOf(Inverse(placed.rotation)), _mm_sub_ps(world, placed.position));
  // Over each axis's scale, or 0 where the scale is 0.
  return _mm_andnot_ps(_mm_cmpeq_ps(placed.scale, _mm_setzero_ps()), _mm_div_ps(v, placed.scale));
}

// The world setters' local values, found and compared in lanes: each writes the local
// value that gives `world` under `parent` (nullptr: a root's, the world value itself)
// over `held` unless `held` has those bits already, and tells whether it wrote.
// `held` is a transform's own field: the position's fourth lane read is the rotation's x.
[[gnu::always_inline]] inline bool PutPositionUnder(const WorldPlacement* parent, Vector3 world, Vector3& held) {
  const __m128 at = _mm_setr_ps(world.x, world.y, world.z, 0);
  const __m128 local = parent == nullptr ? at : InverseLanes(*parent, at);
  const __m128i same = _mm_cmpeq_epi32(_mm_castps_si128(local), _mm_loadu_si128(reinterpret_cast<const __m128i*>(&held.x)));
  if ((_mm_movemask_epi8(same) & 0xFFF) == 0xFFF) return false;
  _mm_storel_pi(reinterpret_cast<__m64*>(&held.x), local);
  _mm_store_ss(&held.z, Lanes<2, 2, 2, 2>(local));
  return true;
}
[[gnu::always_inline]] inline bool PutRotationUnder(const Quaternion* parent, Quaternion world, Quaternion& held) {
  const __m128 turned = _mm_loadu_ps(&world.x);
  const __m128 local = parent == nullptr ? turned : Product(TurnOf(Inverse(_mm_loadu_ps(&parent->x))), turned);
  const __m128i same = _mm_cmpeq_epi32(_mm_castps_si128(local), _mm_loadu_si128(reinterpret_cast<const __m128i*>(&held.x)));
  if (_mm_movemask_epi8(same) == 0xFFFF) return false;
  _mm_storeu_ps(&held.x, local);
  return true;
}

}  // namespace

Vector3 WorldPlacement::InversePoint(Vector3 world) const {
  alignas(16) float out[4];
  _mm_store_ps(out, InverseLanes(*this, _mm_setr_ps(world.x, world.y, world.z, 0)));
  return {out[0], out[1], out[2]};
}

WorldPlacement WorldPlacement::Child(const Transform& t) const {
  // The transform's local placement: its three fields lie as a placement's do.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
  static_assert(offsetof(Transform, ownRotation) == offsetof(Transform, ownPosition) + 3 * sizeof(float) &&
                offsetof(Transform, ownScale) == offsetof(Transform, ownPosition) + 7 * sizeof(float));
#pragma GCC diagnostic pop
  WorldPlacement placed;
  ComposeChild(*this, &t.ownPosition.x, placed);
  return placed;
}
#else
Vector3 WorldPlacement::Point(Vector3 local) const {
  return position + rotation::Rotate(rotation, Vector3::Scale(scale, local));
}
Vector3 WorldPlacement::InversePoint(Vector3 world) const {
  Vector3 v = rotation::Rotate(rotation.Inverse(), world - position);
  auto div = [](float a, float b) { return b == 0 ? 0.0f : a / b; };
  return {div(v.x, scale.x), div(v.y, scale.y), div(v.z, scale.z)};
}
namespace {
bool PutPositionUnder(const WorldPlacement* parent, Vector3 world, Vector3& held) {
  const Vector3 local = parent == nullptr ? world : parent->InversePoint(world);
  if (std::memcmp(&local, &held, sizeof local) == 0) return false;
  held = local;
  return true;
}
bool PutRotationUnder(const Quaternion* parent, Quaternion world, Quaternion& held) {
  const Quaternion local = parent == nullptr ? world : rotation::Product(parent->Inverse(), world);
  if (std::memcmp(&local, &held, sizeof local) == 0) return false;
  held = local;
  return true;
}
void ComposeChild(const WorldPlacement& parent, const float* local, WorldPlacement& out) {
  const WorldPlacement own{{local[0], local[1], local[2]},
                           {local[3], local[4], local[5], local[6]},
                           {local[7], local[8], local[9]}};
  out = {parent.position + rotation::Rotate(parent.rotation, Vector3::Scale(parent.scale, own.position)),
         rotation::Product(parent.rotation, own.rotation), Vector3::Scale(parent.scale, own.scale)};
}
void ComposeChildRotation(const WorldPlacement& parent, const Quaternion& local, WorldPlacement& out) {
  out.rotation = rotation::Product(parent.rotation, local);
}
}  // namespace
WorldPlacement WorldPlacement::Child(const Transform& t) const {
  WorldPlacement placed;
  ComposeChild(*this, &t.ownPosition.x, placed);
  return placed;
}
#endif

// Every world read composes each level from its parent's placement with Child, the
// same operations in the same order whichever value is asked for (position(), as its
// parent's Point of the local position, gives the same bits as Child's position), so a
// kept placement is what a walk from the root composes afresh; each is composed where
// it is kept.
const WorldPlacement& Transform::ComposeWorld() const {
  if (parentTransform == nullptr) {
    worldKept = WorldPlacement{ownPosition, ownRotation, ownScale};
  } else if (staleness == kRotationStale) {
    // The parent is fresh and unchanged since this one's last composition (see Staleness).
    ComposeChildRotation(parentTransform->worldKept, ownRotation, worldKept);
  } else {
    ComposeChild(parentTransform->placement(), &ownPosition.x, worldKept);
  }
  if (staleness != kStaleForGood) staleness = kFresh;  // a destroyed object's stays (see Staleness)
  return worldKept;
}

void Transform::MarkBelowStale() {
  for (Transform* below = firstChild; below != nullptr; below = below->nextSibling) {
    if (below->staleness == kFresh)
      below->MarkStale();
    else if (below->staleness == kRotationStale)
      below->staleness = kStale;  // its descendants are already
  }
}

// A world setter that lands on the local value held, bit for bit (a view placed where it
// stands, every frame), leaves the kept placements below it as they are; -0 and +0, or
// two NaNs, are different values to keep.
void Transform::SetRotationUnder(const WorldPlacement& parentPlacement, Quaternion world) {
  if (PutRotationUnder(parentTransform == nullptr ? nullptr : &parentPlacement.rotation, world, ownRotation)) Turned();
}
void Transform::SetPositionUnder(const WorldPlacement& parentPlacement, Vector3 world) {
  if (PutPositionUnder(parentTransform == nullptr ? nullptr : &parentPlacement, world, ownPosition)) Moved();
}

void Transform::SetPosition(Vector3 world) {
  if (PutPositionUnder(parentTransform == nullptr ? nullptr : &parentTransform->placement(), world, ownPosition)) Moved();
}
void Transform::SetRotation(Quaternion world) {
  if (PutRotationUnder(parentTransform == nullptr ? nullptr : &parentTransform->placement().rotation, world, ownRotation))
    Turned();
}
void Transform::LookAt(Vector3 worldPosition, Vector3 worldUp) {
  SetRotation(Quaternion::LookRotation(worldPosition - position(), worldUp));
}

}  // namespace ht
