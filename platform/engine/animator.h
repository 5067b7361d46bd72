// Animator: runs an AnimatorController's state machines on a model, headless.
//
// Each update (Advance(dt), or the component's Update with the frame's game time), per
// layer in order: the state playing advances by dt x its speed; the first transition that
// holds fires (the layer's from-any transitions first, then the state's, each in authored
// order; at most one per layer and update), consuming the triggers it tested; a firing
// calls the old state's behaviours' OnStateExit, then the new state's OnStateEnter, and
// the new state starts at time 0. Then the playing state's behaviours get OnStateUpdate
// and OnStateMove. A layer's default state is entered (OnStateEnter) on its first update.
// Transitions are immediate: there is no cross-fade, so exactly one state plays per layer.
//
// Parameters are addressed by id (StringToHash of the name, computed once) or by name;
// a write to a missing parameter or one of another type is ignored with a warning. A
// trigger stays set until a transition consumes it or ResetTrigger. A damped SetFloat
// moves the value towards the target with a critically damped spring of the given
// smoothing time. Layer weights stay within 0..1. A clip override replaces a clip by
// another of the controller's clips, or by a clip from outside it with its own length (an
// emote's dance), for every state that plays it (the state's elapsed seconds are kept, its
// normalised time follows the new length). Overrides stay until replaced or cleared.
//
// Behaviours come from the controller data through the animator's behaviour factory
// (kind and fields) when the controller is set, or are added by code with AddBehaviour.
//
// IK pass: after the state update, for each layer marked "ikPass" in order, the goals
// start empty (all weights 0), every active AnimatorIkListener component on the
// animator's own object gets OnAnimatorIK(layer) to set them through SetIK*/SetLookAt*,
// and the goals are solved on the humanoid bones. Before the first layer's pass the IK
// bones go back to the animated pose, which for this headless animator (it samples no
// clips) is the pose the bones had when the first pass ran, or when SetAnimatedPose last
// took it: so an IK weight below 1 gives the same partial bend every frame instead of
// creeping toward the goal, and whatever a LateUpdate did to those bones lasts one
// frame, as with a sampled clip.
// The animator updates after other components' Update (execution order 1000), so the
// goals follow what Update moved in the same frame.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <typeinfo>
#include <vector>

#include "platform/engine/animator_controller.h"
#include "platform/engine/component.h"
#include "platform/engine/inverse_kinematics.h"

namespace ht {

class Animator;
class Transform;

struct AnimatorStateInfo {
  std::string name;
  int32_t nameHash = 0;
  std::string clip;
  float length = 0;          // seconds, of the clip playing now
  float normalizedTime = 0;  // elapsed seconds / length; grows past 1 as the state goes on
  float speed = 1;
  bool loop = false;
  bool IsName(std::string_view stateName) const { return name == stateName; }
};

// A clip that is not one of the controller's, with its authored length.
struct AnimationClip {
  std::string name;
  float length = 0;  // seconds
};

// The defaults of OnStateUpdate and OnStateMove do nothing but note that they were
// reached: the animator then stops calling them on this behaviour (most behaviours have
// neither, and each call of a state's behaviours makes its state info). So an override
// calls these defaults only if it is done with the callback for good.
class StateMachineBehaviour {
 public:
  virtual ~StateMachineBehaviour() = default;
  virtual void OnStateEnter(Animator&, const AnimatorStateInfo&, int /*layerIndex*/) {}
  virtual void OnStateUpdate(Animator&, const AnimatorStateInfo&, int /*layerIndex*/) { updatesNothing = true; }
  virtual void OnStateExit(Animator&, const AnimatorStateInfo&, int /*layerIndex*/) {}
  virtual void OnStateMove(Animator&, const AnimatorStateInfo&, int /*layerIndex*/) { movesNothing = true; }

 protected:
  // For a behaviour whose callbacks never read the state info they get: a state whose
  // behaviours all ignore it makes no info for their calls (they get one of no state).
  void IgnoreStateInfo() { readsInfo = false; }

 private:
  friend class Animator;
  bool updatesNothing = false;
  bool movesNothing = false;
  bool readsInfo = true;
};

// Makes the behaviour of one authored entry; nullptr for a kind it does not know, which
// makes SetController throw AnimatorControllerError naming the controller, state and kind.
using StateBehaviourFactory =
    std::function<std::unique_ptr<StateMachineBehaviour>(const AnimatorBehaviourDef& entry)>;

enum class HumanBodyBones {
  Hips, Spine, Chest, UpperChest, Neck, Head,
  LeftShoulder, LeftUpperArm, LeftLowerArm, LeftHand,
  RightShoulder, RightUpperArm, RightLowerArm, RightHand,
  LeftUpperLeg, LeftLowerLeg, LeftFoot, RightUpperLeg, RightLowerLeg, RightFoot
};
std::string_view HumanBoneName(HumanBodyBones bone);

// A component on an animator's object that sets IK goals in the animator's IK pass.
class AnimatorIkListener {
 public:
  virtual ~AnimatorIkListener() = default;
  virtual void OnAnimatorIK(int layerIndex) = 0;
};

class Animator final : public Component {
 public:
  int ExecutionOrder() const override { return 1000; }

  // Restarts every layer at its default state with default parameters and weights. Throws
  // AnimatorControllerError for an authored behaviour the factory does not make; without
  // a factory the authored behaviours are left out.
  void SetController(std::shared_ptr<const AnimatorController> controller,
                     const StateBehaviourFactory& factory = {});
  const AnimatorController* controller() const { return current.get(); }
  void AddBehaviour(int layer, std::string_view state, std::unique_ptr<StateMachineBehaviour> behaviour);
  // The behaviours of a state, in the order they are called.
  std::vector<StateMachineBehaviour*> GetBehaviours(int layer, std::string_view state) const;

  void Advance(float deltaSeconds);
  void Update() override;

  bool HasParameter(int32_t id) const;
  void SetFloat(int32_t id, float value);
  void SetFloat(int32_t id, float target, float dampTime, float deltaTime);
  float GetFloat(int32_t id) const;
  void SetInteger(int32_t id, int value);
  int GetInteger(int32_t id) const;
  void SetBool(int32_t id, bool value);
  bool GetBool(int32_t id) const;
  void SetTrigger(int32_t id);
  void ResetTrigger(int32_t id);
  void SetFloat(std::string_view name, float value) { SetFloat(StringToHash(name), value); }
  void SetFloat(std::string_view name, float target, float dampTime, float deltaTime) {
    SetFloat(StringToHash(name), target, dampTime, deltaTime);
  }
  float GetFloat(std::string_view name) const { return GetFloat(StringToHash(name)); }
  void SetInteger(std::string_view name, int value) { SetInteger(StringToHash(name), value); }
  int GetInteger(std::string_view name) const { return GetInteger(StringToHash(name)); }
  void SetBool(std::string_view name, bool value) { SetBool(StringToHash(name), value); }
  bool GetBool(std::string_view name) const { return GetBool(StringToHash(name)); }
  void SetTrigger(std::string_view name) { SetTrigger(StringToHash(name)); }
  void ResetTrigger(std::string_view name) { ResetTrigger(StringToHash(name)); }

  int layerCount() const { return static_cast<int>(layers.size()); }
  int GetLayerIndex(std::string_view name) const;  // -1 when missing
  float GetLayerWeight(int layer) const;           // 0 for a missing layer
  void SetLayerWeight(int layer, float weight);    // clamped to 0..1; the base layer stays 1

  AnimatorStateInfo GetCurrentAnimatorStateInfo(int layer) const;

  // Throws AnimatorControllerError when either clip is not one of the controller's.
  void OverrideClip(std::string_view original, std::string_view replacement);
  // Throws AnimatorControllerError when `original` is not one of the controller's clips or
  // the replacement's length is not a positive number of seconds.
  void OverrideClip(std::string_view original, const AnimationClip& replacement);
  bool HasClip(std::string_view clip) const;  // one of the controller's clips
  void ClearClipOverrides();

  // The node of a humanoid bone below the animator's object; nullptr for a controller
  // that is not humanoid or a bone the model lacks.
  Transform* GetBoneTransform(HumanBodyBones bone) const;

  // IK goals, for OnAnimatorIK (a write outside the pass is dropped when the next starts).
  void SetIKPosition(AvatarIKGoal goal, Vector3 position) { ik.SetIKPosition(goal, position); }
  void SetIKPositionWeight(AvatarIKGoal goal, float weight) { ik.SetIKPositionWeight(goal, weight); }
  void SetIKRotation(AvatarIKGoal goal, Quaternion rotation) { ik.SetIKRotation(goal, rotation); }
  void SetIKRotationWeight(AvatarIKGoal goal, float weight) { ik.SetIKRotationWeight(goal, weight); }
  void SetIKHintPosition(AvatarIKHint hint, Vector3 position) { ik.SetIKHintPosition(hint, position); }
  void SetIKHintPositionWeight(AvatarIKHint hint, float weight) { ik.SetIKHintPositionWeight(hint, weight); }
  void SetLookAtPosition(Vector3 position) { ik.SetLookAtPosition(position); }
  void SetLookAtWeight(float weight, float bodyWeight = 0, float headWeight = 1, float clamp = 0.5f) {
    ik.SetLookAtWeight(weight, bodyWeight, headWeight, clamp);
  }
  const HumanIk& ikGoals() const { return ik; }
  // The IK bones' current local rotations become the animated pose each IK pass starts
  // from, as a sampled clip would pose them.
  void SetAnimatedPose();

 private:
  // A parameter's value, in the controller's order: the views write and read a character's
  // first few parameters every frame, and these share a line or two (16 bytes each).
  struct Parameter {
    float value = 0;
    float velocity = 0;  // of damped writes
    int32_t id = 0;
    uint8_t type = 0;     // an AnimatorParameterType
    bool tested = false;  // a transition's condition reads it
  };
  // Every write of a parameter's value: a change of one that a condition reads is counted,
  // so a layer knows when its conditions may answer anew.
  void Write(Parameter& p, float value) {
    if (p.tested && std::memcmp(&p.value, &value, sizeof value) != 0) ++testedChanges;
    p.value = value;
  }
  uint64_t testedChanges = 0;
  // The spring's rate and decay of the last damped SetFloat, with the times they are of.
  struct Damping {
    float dampTime = 0, deltaTime = 0;  // 0: never made (a damped write needs both above 0)
    float omega = 0, decay = 0;
  };
  Damping damping;
  // What an update reads of a layer every frame: the layers of an animator lie in a few
  // lines together, the rest of each layer (its behaviours, its clip) apart in LayerParts.
  struct LayerState {
    int state = 0;
    float elapsed = 0;  // seconds of clip time in the state
    float speed = 1;    // the state's, kept with it
    float weight = 1;
    // The state whose transitions without an exit time all failed in the last update,
    // with the count of changes to tested parameters then: while both stand, theirs fail
    // again (they read those parameters alone) and only the ones with an exit time are
    // tested (most updates of a character fire nothing).
    int quietState = -1;
    // A state whose behaviours all have neither update nor move (none at all, for most):
    // none is asked again while the layer stays in it. A behaviour only ever gives those
    // up, so the answer stands until one is added to the layer.
    int silentState = -1;
    uint64_t quietChanges = 0;
    bool entered = false;
    // Whether none of the state's transitions nor of the layer's from-any ones has an
    // exit time: in such a state a quiet update has nothing to test (a character's usual
    // states, locomotion and the empty attack, have a dozen transitions and none timed).
    bool untimed = false;
    bool infoRead = true;  // whether one of the state's behaviours reads the state info
    // The state's behaviours (in LayerParts, whose lists stay where they are).
    std::vector<std::unique_ptr<StateMachineBehaviour>>* behaviours = nullptr;
  };
  struct LayerParts {
    std::vector<std::vector<std::unique_ptr<StateMachineBehaviour>>> behaviours;  // per state
    // The clip `clipState` plays and its length, as looked up while the overrides were at
    // `clipVersion`: the state info is filled several times a frame for every layer, and
    // each look-up is two searches of string-keyed maps.
    mutable int clipState = -1;
    mutable uint64_t clipVersion = 0;
    mutable const std::string* clip = nullptr;
    mutable float clipLength = 0;
    std::vector<uint8_t> untimed;   // per state: LayerState::untimed
    std::vector<uint8_t> infoRead;  // per state: LayerState::infoRead
  };
  // Puts layer `l` in state `s` (its elapsed time aside), with what the layer keeps of it.
  void EnterState(int l, int s);
  // Whether every condition of `transition` holds (its exit time is tested apart); inline:
  // an update tests about fifteen transitions a character.
  bool ConditionsHold(const AnimatorTransitionDef& transition) const {
    for (const auto& c : transition.conditions) {
      const float value = parameters[parameterAt[size_t(c.parameter)]].value;
      switch (c.mode) {
        case AnimatorConditionMode::If: if (value == 0) return false; break;
        case AnimatorConditionMode::IfNot: if (value != 0) return false; break;
        case AnimatorConditionMode::Greater: if (!(value > c.threshold)) return false; break;
        case AnimatorConditionMode::Less: if (!(value < c.threshold)) return false; break;
      }
    }
    return true;
  }

  Parameter* Find(int32_t id, AnimatorParameterType type, bool write);
  const Parameter* Find(int32_t id, AnimatorParameterType type) const;
  const std::string& ClipOf(const AnimatorStateDef& state) const;
  AnimatorStateInfo InfoOf(int layer) const;
  void FillInfo(int layer, AnimatorStateInfo& info) const;  // over `info`: its strings' storage kept
  // The state infos a frame hands to the transitions and behaviours, kept per nesting
  // depth (a behaviour may fire a transition that calls others) and layer so a warm frame
  // makes no string, and a layer still in the state its info was filled for has only its
  // normalised time brought up to date (every other field follows from the state and the
  // clip overrides); a block for each depth, so a deeper one leaves the outer ones in
  // place.
  struct KeptInfo {
    AnimatorStateInfo info;
    int state = -1;              // what `info` was filled for
    uint64_t clipVersion = 0;    // 0: never filled
  };
  struct InfoLease {
    InfoLease(Animator& animator, int layer);
    ~InfoLease() { --owner.infoDepth; }
    InfoLease(const InfoLease&) = delete;
    InfoLease& operator=(const InfoLease&) = delete;
    Animator& owner;
    AnimatorStateInfo& info;
  };
  static KeptInfo& KeptInfoFor(Animator& animator, int layer);
  struct KeptInfos {
    std::unique_ptr<KeptInfo[]> infos;  // one per layer
    size_t count = 0;
  };
  // Makes the infos of a nesting depth not reached before, or made for fewer layers.
  [[gnu::noinline]] void AddKeptInfos(size_t depth);
  std::vector<KeptInfos> keptInfos;  // by nesting depth
  size_t infoDepth = 0;
  // The outermost depth's, as in keptInfos[0], read from here (its behaviours' calls
  // take one every frame).
  KeptInfo* outerInfos = nullptr;
  size_t outerCount = 0;
  void Fire(int layer, const AnimatorTransitionDef& transition);
  using Callback = void (StateMachineBehaviour::*)(Animator&, const AnimatorStateInfo&, int);
  // The callback a template argument: each call of a behaviour is then a plain virtual one.
  template <Callback callback>
  void Call(int layer);

  std::shared_ptr<const AnimatorController> current;
  // The parameters by id (the views use about ten a character a frame): `parameters` in
  // the controller's order, found through the controller's table of their places
  // (`parameterSlots`, slotCount of them; see AnimatorController::parameterSlots).
  std::vector<Parameter> parameters;
  const uint16_t* parameterSlots = nullptr;
  size_t slotCount = 0;
  Parameter* ParameterOf(int32_t id);
  const Parameter* ParameterOf(int32_t id) const;
  // Each of the controller's parameters' place above, by its place in the controller's
  // list (what a transition's conditions name): AnimatorController::parameterAt.
  const uint16_t* parameterAt = nullptr;
  std::vector<LayerState> layers;
  std::vector<LayerParts> layerParts;
  std::map<std::string, std::string, std::less<>> overrides;
  std::map<std::string, float, std::less<>> outsideClips;  // lengths of override clips not the controller's
  uint64_t overridesVersion = 1;  // counts the changes of the two above (and of the controller)

  void RunIkPass();
  // The IK listener among the object's components at `index` (nullptr for none), from
  // what the pass found in that place before: the cast's answer, and the distance from
  // the component to its listener, depend on the component's dynamic class alone.
  AnimatorIkListener* ListenerAt(size_t index, Component* component);
  // The cast, kept for the first places (a class first met there).
  [[gnu::noinline]] AnimatorIkListener* CastListener(size_t index, Component* component);
  struct ListenerCast {
    const std::type_info* type = nullptr;  // none: not met yet
    ptrdiff_t offset = 0;                  // kNotListener: the class is no listener
  };
  static constexpr ptrdiff_t kNotListener = PTRDIFF_MIN;
  // The first components' (a model's object has about six); the cast answers for the rest.
  std::array<ListenerCast, 12> listenerCasts{};
  // The listeners a walk over the object's components found (with their places), while
  // its list stood at `listenersFor` changes: until the list changes, a pass calls them
  // without walking the others (a model's object has one listener among about six).
  struct KeptListener {
    size_t index;
    Component* component;
    AnimatorIkListener* listener;
  };
  static constexpr size_t kKeptListeners = 4;
  std::array<KeptListener, kKeptListeners> keptListeners{};
  size_t keptListenerCount = 0;
  bool listenersKept = false;
  uint32_t listenersFor = 0;
  void BindIkBones();
  // The IK bones and their animated pose, looked up on the first pass after SetController.
  static constexpr int kIkBoneCount = 14;
  bool ikBound = false;
  // The span of the controller's layers that run an IK pass (from the first such layer to
  // past the last), found at the first pass after SetController: a controller's layers
  // stay as they are, and the pass asks every frame of every character. In the padding
  // before ikBones, so the IK state after it keeps its place in the cache lines.
  int16_t ikLayersBegin = -1;  // -1: not kept for the controller set
  int16_t ikLayersEnd = 0;
  HumanIkBones ikBones;
  std::array<Transform*, kIkBoneCount> posedBones{};  // the model's, the first posedCount
  int posedCount = 0;
  std::array<Quaternion, kIkBoneCount> animatedPose{};
  HumanIk ik;
};

}  // namespace ht
