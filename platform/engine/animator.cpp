#include "platform/engine/animator.h"

#include <fmt/format.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <optional>
#include <utility>

#include "platform/engine/clock.h"
#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"
#include "platform/engine/humanoid_ik.h"
#include "platform/engine/log.h"
#include "platform/engine/transform.h"

namespace ht {

std::string_view HumanBoneName(HumanBodyBones bone) {
  static constexpr std::string_view kNames[] = {
      "Hips", "Spine", "Chest", "UpperChest", "Neck", "Head",
      "LeftShoulder", "LeftUpperArm", "LeftLowerArm", "LeftHand",
      "RightShoulder", "RightUpperArm", "RightLowerArm", "RightHand",
      "LeftUpperLeg", "LeftLowerLeg", "LeftFoot", "RightUpperLeg", "RightLowerLeg", "RightFoot"};
  return kNames[static_cast<int>(bone)];
}

// The parameter look-ups are inline in the setters and getters below (the views make
// about 170 of them a frame); the warnings of a missing one are kept out of their way.
inline const Animator::Parameter* Animator::ParameterOf(int32_t id) const {
  if (slotCount == 0) return nullptr;
  const size_t mask = slotCount - 1;
  for (size_t at = AnimatorController::FirstSlot(id, slotCount);; at = (at + 1) & mask) {
    const uint16_t place = parameterSlots[at];
    if (place == AnimatorController::kNoParameter) return nullptr;
    if (parameters[place].id == id) return &parameters[place];
  }
}

inline Animator::Parameter* Animator::ParameterOf(int32_t id) {
  return const_cast<Parameter*>(std::as_const(*this).ParameterOf(id));
}

namespace {

[[gnu::cold, gnu::noinline]] void WarnOfParameter(int32_t id, const AnimatorParameterDef* found) {
  if (found == nullptr)
    EngineLog::Warning(fmt::format("Animator: parameter {} does not exist", id));
  else
    EngineLog::Warning(fmt::format("Animator: parameter \"{}\" is of another type", found->name));
}

}  // namespace

inline Animator::Parameter* Animator::Find(int32_t id, AnimatorParameterType type, bool) {
  Parameter* p = ParameterOf(id);
  if (p != nullptr && p->type == uint8_t(type)) [[likely]]
    return p;
  WarnOfParameter(id, p != nullptr ? &current->parameters[size_t(p - parameters.data())] : nullptr);
  return nullptr;
}

inline const Animator::Parameter* Animator::Find(int32_t id, AnimatorParameterType type) const {
  const Parameter* p = ParameterOf(id);
  if (p == nullptr || p->type != uint8_t(type)) return nullptr;
  return p;
}

void Animator::SetController(std::shared_ptr<const AnimatorController> controller,
                             const StateBehaviourFactory& factory) {
  current = std::move(controller);
  ikBound = false;
  ikLayersBegin = -1;
  ik.Reset();
  parameters.clear();
  parameterSlots = nullptr;
  slotCount = 0;
  parameterAt = nullptr;
  layers.clear();
  layerParts.clear();
  overrides.clear();
  outsideClips.clear();
  ++overridesVersion;
  if (!current) return;
  if (current->parameters.size() >= AnimatorController::kNoParameter)
    throw AnimatorControllerError(fmt::format("controller \"{}\": too many parameters", current->name));
  if (current->parameterAt.size() != current->parameters.size())
    throw AnimatorControllerError(fmt::format("controller \"{}\": parameters not indexed", current->name));
  // The controller's table, which `current` keeps: the animators of one controller look
  // their parameters up in one table instead of one each.
  parameterSlots = current->parameterSlots.data();
  slotCount = current->parameterSlots.size();
  parameterAt = current->parameterAt.data();
  // Room for all at once: a model built in the middle of a match (the horror's) would
  // otherwise grow them one parameter at a time.
  parameters.reserve(current->parameters.size());
  for (const auto& def : current->parameters)
    parameters.push_back(Parameter{def.defaultValue, 0, def.id, uint8_t(def.type)});
  auto tested = [this](const std::vector<AnimatorTransitionDef>& transitions) {
    for (const auto& t : transitions)
      for (const auto& c : t.conditions) parameters[parameterAt[size_t(c.parameter)]].tested = true;
  };
  for (const auto& layer : current->layers) {
    tested(layer.fromAny);
    for (const auto& state : layer.states) tested(state.transitions);
  }
  layers.resize(current->layers.size());
  layerParts.resize(current->layers.size());
  for (size_t l = 0; l < layers.size(); ++l) {
    const auto& def = current->layers[l];
    auto& layer = layerParts[l];
    layers[l].weight = l == 0 ? 1.f : def.defaultWeight;
    layer.behaviours.resize(def.states.size());
    auto timed = [](const std::vector<AnimatorTransitionDef>& list) {
      return std::any_of(list.begin(), list.end(), [](const AnimatorTransitionDef& t) { return t.exitTime.has_value(); });
    };
    layer.untimed.resize(def.states.size());
    for (size_t s = 0; s < def.states.size(); ++s)
      layer.untimed[s] = !timed(def.fromAny) && !timed(def.states[s].transitions);
    EnterState(int(l), def.defaultState);
    for (size_t s = 0; s < def.states.size(); ++s) {
      // Room for the state's behaviours at once (a model built in the middle of a match,
      // the horror's, grew each list a behaviour at a time).
      if (factory) layer.behaviours[s].reserve(def.states[s].behaviours.size());
      for (const auto& entry : def.states[s].behaviours) {
        if (!factory) continue;  // a caller without behaviours runs the bare state machines
        std::unique_ptr<StateMachineBehaviour> made = factory(entry);
        if (!made)
          throw AnimatorControllerError(fmt::format("controller \"{}\": layer \"{}\" state \"{}\": no behaviour \"{}\"",
                                                    current->name, def.name, def.states[s].name, entry.kind));
        layer.behaviours[s].push_back(std::move(made));
      }
    }
    layer.infoRead.resize(def.states.size());
    for (size_t s = 0; s < def.states.size(); ++s)
      layer.infoRead[s] = std::any_of(layer.behaviours[s].begin(), layer.behaviours[s].end(),
                                      [](const auto& b) { return b->readsInfo; });
    layers[l].infoRead = layer.infoRead[size_t(def.defaultState)] != 0;
  }
  // The first frame's infos with the controller, not when a state first asks for one (a
  // model built hidden at load, the horror's, first runs in the middle of a match). Not
  // under a lease: a behaviour's info would go with it.
  if (infoDepth == 0) AddKeptInfos(0);
}

void Animator::AddBehaviour(int layer, std::string_view state, std::unique_ptr<StateMachineBehaviour> behaviour) {
  int s = current ? current->FindState(layer, state) : -1;
  if (s < 0) throw AnimatorControllerError(fmt::format("no state \"{}\" on layer {}", state, layer));
  const bool reads = behaviour->readsInfo;
  layerParts[layer].behaviours[s].push_back(std::move(behaviour));
  layers[layer].silentState = -1;  // the new one may update or move
  if (reads) {
    layerParts[layer].infoRead[size_t(s)] = 1;
    if (layers[layer].state == s) layers[layer].infoRead = true;
  }
}

std::vector<StateMachineBehaviour*> Animator::GetBehaviours(int layer, std::string_view state) const {
  std::vector<StateMachineBehaviour*> out;
  int s = current ? current->FindState(layer, state) : -1;
  if (s >= 0)
    for (const auto& b : layerParts[layer].behaviours[s]) out.push_back(b.get());
  return out;
}

const std::string& Animator::ClipOf(const AnimatorStateDef& state) const {
  auto it = overrides.find(state.clip);
  return it == overrides.end() ? state.clip : it->second;
}

AnimatorStateInfo Animator::InfoOf(int l) const {
  AnimatorStateInfo info;
  FillInfo(l, info);
  return info;
}

void Animator::FillInfo(int l, AnimatorStateInfo& info) const {
  const LayerState& now = layers[l];
  const LayerParts& layer = layerParts[l];
  const auto& def = current->layers[l].states[now.state];
  if (layer.clipState != now.state || layer.clipVersion != overridesVersion) {
    layer.clip = &ClipOf(def);
    auto own = current->clips.find(*layer.clip);
    layer.clipLength = own != current->clips.end() ? own->second : outsideClips.find(*layer.clip)->second;
    layer.clipState = now.state;
    layer.clipVersion = overridesVersion;
  }
  info.name = def.name;
  info.nameHash = def.nameHash;
  info.clip = *layer.clip;
  info.length = layer.clipLength;
  info.normalizedTime = now.elapsed / info.length;
  info.speed = def.speed;
  info.loop = def.loop;
}

void Animator::AddKeptInfos(size_t depth) {
  if (keptInfos.size() <= depth) keptInfos.resize(depth + 1);
  // Room for the longest state and clip names they may be filled with: a state entered
  // later in the match (a fight's, a death's) then fills them without a heap block.
  size_t longestName = 0, longestClip = 0;
  for (const auto& def : current->layers)
    for (const auto& state : def.states) {
      longestName = std::max(longestName, state.name.size());
      longestClip = std::max(longestClip, state.clip.size());
    }
  for (const auto& [original, clip] : overrides) longestClip = std::max(longestClip, clip.size());
  // No lease holds this depth's infos while one at this depth is being taken.
  KeptInfos& made = keptInfos[depth];
  made.count = layers.size();
  made.infos = std::make_unique<KeptInfo[]>(made.count);
  for (size_t l = 0; l < made.count; ++l) {
    made.infos[l].info.name.reserve(longestName);
    made.infos[l].info.clip.reserve(longestClip);
  }
  if (depth == 0) {
    outerInfos = made.infos.get();
    outerCount = made.count;
  }
}

Animator::KeptInfo& Animator::KeptInfoFor(Animator& animator, int layer) {
  const size_t depth = animator.infoDepth;
  KeptInfo* infos = animator.outerInfos;
  if (depth != 0 || size_t(layer) >= animator.outerCount) [[unlikely]] {
    if (depth >= animator.keptInfos.size() || size_t(layer) >= animator.keptInfos[depth].count) animator.AddKeptInfos(depth);
    infos = animator.keptInfos[depth].infos.get();
  }
  KeptInfo& kept = infos[size_t(layer)];
  const LayerState& state = animator.layers[layer];
  if (kept.state == state.state && kept.clipVersion == animator.overridesVersion) {
    kept.info.normalizedTime = state.elapsed / kept.info.length;
  } else {
    animator.FillInfo(layer, kept.info);
    kept.state = state.state;
    kept.clipVersion = animator.overridesVersion;
  }
  return kept;
}

Animator::InfoLease::InfoLease(Animator& animator, int layer) : owner(animator), info(KeptInfoFor(animator, layer).info) {
  ++owner.infoDepth;
}

AnimatorStateInfo Animator::GetCurrentAnimatorStateInfo(int layer) const {
  if (!current || layer < 0 || layer >= layerCount()) return {};
  return InfoOf(layer);
}

template <Animator::Callback callback>
void Animator::Call(int l) {
  // Indexed: a behaviour may add another to the same state while it runs.
  auto& list = *layers[l].behaviours;
  if (list.empty()) return;  // most states have none: no state info to make
  if (!layers[l].infoRead) {
    // None of them reads it (a character's): no info to bring up to date. A behaviour that
    // does may be added while they run; it gets the info from there on.
    static const AnimatorStateInfo kUnread;
    size_t i = 0;
    for (; i < list.size() && !layers[l].infoRead; ++i) (list[i].get()->*callback)(*this, kUnread, l);
    if (i == list.size()) return;
    InfoLease lease(*this, l);
    for (; i < list.size(); ++i) (list[i].get()->*callback)(*this, lease.info, l);
    return;
  }
  InfoLease lease(*this, l);
  for (size_t i = 0; i < list.size(); ++i) (list[i].get()->*callback)(*this, lease.info, l);
}

void Animator::Fire(int l, const AnimatorTransitionDef& t) {
  for (const auto& c : t.conditions) {
    const auto& def = current->parameters[c.parameter];
    if (def.type == AnimatorParameterType::Trigger) Write(*ParameterOf(def.id), 0);
  }
  Call<&StateMachineBehaviour::OnStateExit>(l);
  EnterState(l, t.toState);
  layers[l].elapsed = 0;
  Call<&StateMachineBehaviour::OnStateEnter>(l);
}

void Animator::EnterState(int l, int s) {
  LayerState& layer = layers[size_t(l)];
  layer.state = s;
  layer.speed = current->layers[size_t(l)].states[size_t(s)].speed;
  layer.untimed = layerParts[size_t(l)].untimed[size_t(s)] != 0;
  // Before the behaviours are made (SetController enters the default states first).
  const auto& infoRead = layerParts[size_t(l)].infoRead;
  layer.infoRead = size_t(s) >= infoRead.size() || infoRead[size_t(s)] != 0;
  layer.behaviours = &layerParts[size_t(l)].behaviours[size_t(s)];
}

void Animator::Advance(float dt) {
  if (!current) return;
  for (int l = 0; l < layerCount(); ++l) {
    auto& layer = layers[l];
    if (!layer.entered) {
      layer.entered = true;
      Call<&StateMachineBehaviour::OnStateEnter>(l);
    } else {
      layer.elapsed += dt * layer.speed;
    }
    const auto& def = current->layers[l];
    const AnimatorTransitionDef* firing = nullptr;
    // Quiet in a state with no exit time to test: nothing can fire.
    if (layer.quietState != layer.state || layer.quietChanges != testedChanges || !layer.untimed) {
      // A transition reads the state info only for its exit time: the info is leased at
      // the first such test, not for every layer at each update (most test none).
      std::optional<InfoLease> lease;
      const bool quiet = layer.quietState == layer.state && layer.quietChanges == testedChanges;
      auto holds = [&](const AnimatorTransitionDef& t) {
        if (t.exitTime) {
          if (!lease) lease.emplace(*this, l);
          if (lease->info.normalizedTime < *t.exitTime) return false;
        } else if (quiet) {
          return false;
        }
        return ConditionsHold(t);
      };
      for (const auto& t : def.fromAny)
        if (t.toState != layer.state && holds(t)) { firing = &t; break; }
      if (!firing)
        for (const auto& t : def.states[layer.state].transitions)
          if (holds(t)) { firing = &t; break; }
    }
    if (firing) {
      Fire(l, *firing);
    } else {
      layer.quietState = layer.state;
      layer.quietChanges = testedChanges;
    }
    // Most states have no behaviours, or none that update or move: asked here, before each
    // call (read afresh: the update's behaviours may change the state the move's come from).
    if (layers[size_t(l)].silentState == layers[size_t(l)].state) continue;
    auto calls = [this, l](bool StateMachineBehaviour::*nothing) {
      for (const auto& b : *layers[size_t(l)].behaviours)
        if (!(b.get()->*nothing)) return true;
      return false;
    };
    const bool updates = calls(&StateMachineBehaviour::updatesNothing);
    if (updates) Call<&StateMachineBehaviour::OnStateUpdate>(l);
    const bool moves = calls(&StateMachineBehaviour::movesNothing);
    if (moves) Call<&StateMachineBehaviour::OnStateMove>(l);
    // Nothing called: the state is the one both answers were for.
    if (!updates && !moves) layers[size_t(l)].silentState = layers[size_t(l)].state;
  }
  RunIkPass();
}

void Animator::BindIkBones() {
  ikBound = true;
  ikBones = HumanoidIkBones(*this);
  posedCount = 0;
  auto pose = [this](Transform* t) {
    if (t != nullptr) posedBones[posedCount++] = t;
  };
  for (const auto& limb : ikBones.limbs)
    for (Transform* t : {limb.upper, limb.lower, limb.end}) pose(t);
  pose(ikBones.spine);
  pose(ikBones.head);
}

void Animator::SetAnimatedPose() {
  if (!ikBound) BindIkBones();
  for (int i = 0; i < posedCount; ++i) animatedPose[i] = posedBones[i]->localRotation();
}

// Inline in the pass: it asks this of each of the object's components, every frame.
inline AnimatorIkListener* Animator::ListenerAt(size_t index, Component* component) {
  if (component == nullptr) return nullptr;
  if (index < listenerCasts.size()) [[likely]] {
    const ListenerCast& kept = listenerCasts[index];
    if (kept.type == &typeid(*component)) [[likely]] {
      if (kept.offset == kNotListener) return nullptr;
      return reinterpret_cast<AnimatorIkListener*>(reinterpret_cast<char*>(component) + kept.offset);
    }
  }
  return CastListener(index, component);
}

void Animator::RunIkPass() {
  size_t first = size_t(ikLayersBegin), end = size_t(ikLayersEnd);
  if (ikLayersBegin < 0) {
    const auto& defs = current->layers;
    first = 0;
    end = defs.size();
    while (first < end && !defs[first].ikPass) ++first;
    while (end > first && !defs[end - 1].ikPass) --end;
    if (end <= size_t(INT16_MAX)) {  // else found again at each pass
      ikLayersBegin = int16_t(first);
      ikLayersEnd = int16_t(end);
    }
  }
  if (first == end || gameObject() == nullptr) return;
  if (!ikBound) SetAnimatedPose();
  // A bone already in the pose (no IK or LateUpdate turned it since) is left as it is,
  // so the placements kept below it stay.
  for (int i = 0; i < posedCount; ++i) {
    Transform* bone = posedBones[i];
    const Quaternion now = bone->localRotation();
    if (std::memcmp(&now, &animatedPose[i], sizeof now) != 0) bone->SetLocalRotation(animatedPose[i]);
  }
  // Past the span no layer runs one; a listener that sets another controller has the pass
  // go on over that one's layers.
  for (int l = int(first); l < (ikLayersBegin < 0 ? layerCount() : int(end)); ++l) {
    if (!current->layers[l].ikPass) continue;
    ik.Reset();
    const GameObject& object = *gameObject();
    const uint32_t changes = object.componentChanges();
    // Indexed: a listener may add components while it runs.
    const auto& components = object.GetComponents();
    size_t i = 0;
    const bool kept = listenersKept && listenersFor == changes;
    if (kept) {
      // The list as the kept walk found it: the other components are no listeners.
      i = components.size();
      for (size_t k = 0; k < keptListenerCount; ++k) {
        const KeptListener& found = keptListeners[k];
        Component* c = found.component;
        if (!c->IsDestroyed() && c->isActiveAndEnabled()) found.listener->OnAnimatorIK(l);
        if (object.componentChanges() != changes) {
          // It changed the list: the walk goes on from the next place, as it would have.
          i = found.index + 1;
          break;
        }
      }
    }
    bool keeping = !kept;
    size_t count = 0;
    for (; i < components.size(); ++i) {
      Component* c = components[i].get();
      auto* listener = ListenerAt(i, c);
      if (listener != nullptr) {
        if (keeping && count < kKeptListeners)
          keptListeners[count++] = {i, c, listener};
        else
          keeping = false;
        if (!c->IsDestroyed() && c->isActiveAndEnabled()) listener->OnAnimatorIK(l);
      }
      if (object.componentChanges() != changes) keeping = false;
    }
    if (!kept) {
      listenersKept = keeping;
      keptListenerCount = count;
      listenersFor = changes;
    }
    ik.Apply(ikBones);
  }
}

AnimatorIkListener* Animator::CastListener(size_t index, Component* component) {
  AnimatorIkListener* listener = ComponentCast<AnimatorIkListener>(component);
  if (index < listenerCasts.size()) {
    ListenerCast& kept = listenerCasts[index];
    kept.type = &typeid(*component);
    kept.offset = listener == nullptr ? kNotListener
                                      : reinterpret_cast<char*>(listener) - reinterpret_cast<char*>(component);
  }
  return listener;
}

void Animator::Update() { Advance(static_cast<float>(Engine::Current().time().deltaTime)); }

bool Animator::HasParameter(int32_t id) const { return ParameterOf(id) != nullptr; }

void Animator::SetFloat(int32_t id, float value) {
  if (auto* p = Find(id, AnimatorParameterType::Float, true)) {
    Write(*p, value);
    p->velocity = 0;
  }
}

void Animator::SetFloat(int32_t id, float target, float dampTime, float deltaTime) {
  auto* p = Find(id, AnimatorParameterType::Float, true);
  if (!p) return;
  if (dampTime <= 0 || deltaTime <= 0) {
    if (dampTime <= 0) { Write(*p, target); p->velocity = 0; }
    return;
  }
  // Critically damped spring (the usual smooth-damp approximation); never overshoots.
  // Its rate and decay follow from the two times alone: kept from the last damped write
  // (the views damp every parameter of a frame with one smoothing time and frame time).
  if (std::bit_cast<uint32_t>(dampTime) != std::bit_cast<uint32_t>(damping.dampTime) ||
      std::bit_cast<uint32_t>(deltaTime) != std::bit_cast<uint32_t>(damping.deltaTime)) {
    float omega = 2.f / dampTime;
    float x = omega * deltaTime;
    damping = {dampTime, deltaTime, omega, 1.f / (1.f + x + 0.48f * x * x + 0.235f * x * x * x)};
  }
  const float omega = damping.omega;
  const float decay = damping.decay;
  float change = p->value - target;
  float temp = (p->velocity + omega * change) * deltaTime;
  p->velocity = (p->velocity - omega * temp) * decay;
  float next = target + (change + temp) * decay;
  if ((target - p->value > 0) == (next > target)) {
    next = target;
    p->velocity = 0;
  }
  Write(*p, next);
}

float Animator::GetFloat(int32_t id) const {
  const auto* p = Find(id, AnimatorParameterType::Float);
  return p ? p->value : 0.f;
}

void Animator::SetInteger(int32_t id, int value) {
  if (auto* p = Find(id, AnimatorParameterType::Int, true)) Write(*p, static_cast<float>(value));
}

int Animator::GetInteger(int32_t id) const {
  const auto* p = Find(id, AnimatorParameterType::Int);
  return p ? static_cast<int>(p->value) : 0;
}

void Animator::SetBool(int32_t id, bool value) {
  if (auto* p = Find(id, AnimatorParameterType::Bool, true)) Write(*p, value ? 1.f : 0.f);
}

bool Animator::GetBool(int32_t id) const {
  if (const auto* p = Find(id, AnimatorParameterType::Bool)) return p->value != 0;
  if (const auto* p = Find(id, AnimatorParameterType::Trigger)) return p->value != 0;
  return false;
}

void Animator::SetTrigger(int32_t id) {
  if (auto* p = Find(id, AnimatorParameterType::Trigger, true)) Write(*p, 1);
}

void Animator::ResetTrigger(int32_t id) {
  if (auto* p = Find(id, AnimatorParameterType::Trigger, true)) Write(*p, 0);
}

int Animator::GetLayerIndex(std::string_view name) const { return current ? current->FindLayer(name) : -1; }

float Animator::GetLayerWeight(int layer) const {
  return layer >= 0 && layer < layerCount() ? layers[layer].weight : 0.f;
}

void Animator::SetLayerWeight(int layer, float weight) {
  if (layer <= 0 || layer >= layerCount()) return;
  layers[layer].weight = std::clamp(std::isnan(weight) ? 0.f : weight, 0.f, 1.f);
}

void Animator::OverrideClip(std::string_view original, std::string_view replacement) {
  if (!current) throw AnimatorControllerError("Animator: no controller to override");
  for (auto clip : {original, replacement})
    if (!current->clips.count(std::string(clip)))
      throw AnimatorControllerError(fmt::format("controller \"{}\": no clip \"{}\"", current->name, clip));
  ++overridesVersion;
  if (original == replacement) overrides.erase(std::string(original));
  else overrides[std::string(original)] = std::string(replacement);
}

void Animator::OverrideClip(std::string_view original, const AnimationClip& replacement) {
  if (!current) throw AnimatorControllerError("Animator: no controller to override");
  if (!HasClip(original))
    throw AnimatorControllerError(fmt::format("controller \"{}\": no clip \"{}\"", current->name, original));
  if (!(replacement.length > 0) || !std::isfinite(replacement.length))
    throw AnimatorControllerError(fmt::format("clip \"{}\": length {} is not positive", replacement.name, replacement.length));
  auto own = current->clips.find(replacement.name);
  if (own != current->clips.end()) {
    // A clip of the controller keeps its own length.
    OverrideClip(original, replacement.name);
    return;
  }
  ++overridesVersion;
  outsideClips[replacement.name] = replacement.length;
  overrides[std::string(original)] = replacement.name;
}

bool Animator::HasClip(std::string_view clip) const { return current && current->clips.count(std::string(clip)) > 0; }

void Animator::ClearClipOverrides() {
  overrides.clear();
  ++overridesVersion;
}

Transform* Animator::GetBoneTransform(HumanBodyBones bone) const {
  if (!current || !current->humanoid) return nullptr;
  std::string name(HumanBoneName(bone));
  auto it = current->bones.find(name);
  return transform().FindDeep(it == current->bones.end() ? name : it->second);
}

}  // namespace ht
