/*
 * Turns the behaviour entries of an animator controller's data into objects that act when the
 * animator enters, updates or leaves a state. MakeCharacterStateBehaviour picks the class by the
 * entry's kind and reads its settings, going through Fault for data it cannot accept. Some
 * behaviours switch flags on the model's AnimationHandler; others move layer and IK weights, write
 * animator parameters, change the face or post a sound. Delays and timed blends run as sequences
 * on the handler, not on the behaviour. Several behaviours write the same layer weights, so the
 * last writer in a frame decides.
 */
#include "client/view/characters/animator_state_behaviours.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "client/foundation/events_manager.h"
#include "client/online/entity_view.h"
#include "client/online/simulation_runner.h"
#include "client/view/characters/animation_handler.h"
#include "client/view/characters/character_animation_view.h"
#include "client/view/characters/model_rig.h"
#include "client/view/characters/expression_controller.h"
#include "platform/engine/clock.h"
#include "platform/engine/game_object.h"
#include "platform/engine/recorder.h"
#include "simulation/model/character_fields.h"

namespace ht {
namespace {

using Setter = void (AnimationHandler::*)(bool);

// The model's handler: among the animator's parents, or on the model's own handler node
// below the animator.
AnimationHandler* FindHandler(Animator& animator) {
  if (auto* h = animator.gameObject()->GetComponentInParent<AnimationHandler>()) return h;
  return animator.gameObject()->GetComponentInChildren<AnimationHandler>(true);
}

// A character's behaviours act on the handler, the parameters and the layers, never on the
// state info they are called with.
class CharacterBehaviour : public StateMachineBehaviour {
 protected:
  CharacterBehaviour() { IgnoreStateInfo(); }
};

// An authored behaviour with nothing to do here.
class NoActionBehaviour final : public CharacterBehaviour {};

// Base of the behaviours that need the handler. Once found, the handler is kept and the animator
// argument is no longer looked at, so an instance can serve only one model. A failed lookup is not
// remembered: the next call searches again, and callers must cope with null.
class FlagBehaviour : public CharacterBehaviour {
 protected:
  AnimationHandler* Flags(Animator& animator) {
    if (!flags) flags = FindHandler(animator);
    return flags;
  }
  AnimationHandler* flags = nullptr;
};

// Runs as a sequence on the handler, so stopping the handler's sequences also drops the pending
// change. The arguments are taken by value because the coroutine reads them after the wait, when
// the caller's own variables may be gone.
Sequence SetLater(AnimationHandler* flags, Setter set, bool value, float delay) {
  co_await WaitSeconds(delay);
  (flags->*set)(value);
}

// Which state events write the flag. Both covers entry and exit, In and Out one of them, and
// Always writes on each update and on neither entry nor exit.
enum class Entries { Both, In, Out, Always };

// Writes a flag at a state's entry and exit, if wanted some seconds late. Entry writes true and
// exit false; inverse swaps the two. With Always the value written is inverse itself, so the plain
// setting holds the flag false for as long as the state updates.
class DelayedFlagBehaviour final : public FlagBehaviour {
 public:
  DelayedFlagBehaviour(Setter setter, Entries entries, bool inverted, float delaySeconds)
      : set(setter), entrie(entries), inverse(inverted), delay(delaySeconds) {}

  void OnStateEnter(Animator& a, const AnimatorStateInfo&, int) override {
    if (entrie == Entries::Both || entrie == Entries::In) Change(a, !inverse);
  }
  void OnStateExit(Animator& a, const AnimatorStateInfo&, int) override {
    if (entrie == Entries::Both || entrie == Entries::Out) Change(a, inverse);
  }
  void OnStateUpdate(Animator& a, const AnimatorStateInfo&, int) override {
    // Goes straight to the setter, so the delay does not apply here. Writing every frame is cheap
    // for the protocol: the setter sends a command only when the value changes.
    if (entrie == Entries::Always)
      if (auto* f = Flags(a)) (f->*set)(inverse);
  }

 private:
  void Change(Animator& a, bool value) {
    auto* f = Flags(a);
    if (!f) return;
    // Without a delay the write happens inside the state event itself, not in a sequence that
    // could be stopped before it gets its turn.
    if (delay <= 0) {
      (f->*set)(value);
      return;
    }
    // Only the latest change may stay pending. With a delay of 0.3 s and a state that lasts 0.1 s,
    // the exit cancels the entry's write: the flag never turns true, and only the exit's false
    // arrives, 0.3 s after the state ended.
    f->StopSequence(pending);
    pending = f->StartSequence(SetLater(f, set, value, delay));
  }

  Setter set;
  Entries entrie;
  bool inverse;
  float delay;
  SequenceHandle pending;
};

// Writes the flag at once, without a sequence. Exit writes the opposite of the entry value, and
// either end can be switched off; with only the entry on, the flag keeps its value after the state
// until something else writes it.
class EnterExitFlagBehaviour final : public FlagBehaviour {
 public:
  EnterExitFlagBehaviour(Setter setter, bool atEnter, bool atExit, bool valueOnEnter)
      : set(setter), onEnter(atEnter), onExit(atExit), enterValue(valueOnEnter) {}
  void OnStateEnter(Animator& a, const AnimatorStateInfo&, int) override {
    if (onEnter)
      if (auto* f = Flags(a)) (f->*set)(enterValue);
  }
  void OnStateExit(Animator& a, const AnimatorStateInfo&, int) override {
    if (onExit)
      if (auto* f = Flags(a)) (f->*set)(!enterValue);
  }

 private:
  Setter set;
  bool onEnter, onExit, enterValue;
};

// Marks the time the kill check state plays. The field is written directly, not through a setter,
// so nothing is sent to the simulation; it only tells the handler's watchdog that a check is
// running.
class CheckKillBehaviour final : public FlagBehaviour {
 public:
  void OnStateEnter(Animator& a, const AnimatorStateInfo&, int) override {
    if (auto* f = Flags(a)) f->isKillChecking = true;
  }
  void OnStateExit(Animator& a, const AnimatorStateInfo&, int) override {
    if (auto* f = Flags(a)) f->isKillChecking = false;
  }
};

// Reports the end of the kill check when the state is left. No flag stands behind this command, so
// there is no test for a change: each exit calls the handler again.
class EndCheckHitBehaviour final : public FlagBehaviour {
 public:
  void OnStateExit(Animator& a, const AnimatorStateInfo&, int) override {
    if (auto* f = Flags(a)) f->SendEndCheckHit();
  }
};

// Shows a facial expression while a state plays. Entry, update and exit are switched separately;
// exit goes to Normal and not to the expression shown before the state.
class ExpressionBehaviour final : public CharacterBehaviour {
 public:
  using Expressions = ExpressionController::Expressions;
  ExpressionBehaviour(Expressions shown, bool atEnter, bool atUpdate, bool atExit)
      : expression(shown), isIn(atEnter), isUpdate(atUpdate), isOut(atExit) {}
  void OnStateEnter(Animator& a, const AnimatorStateInfo&, int) override {
    if (!isIn) return;
    if (auto* c = Controller(a)) c->SetCurrentExpression(expression);
  }
  void OnStateUpdate(Animator&, const AnimatorStateInfo&, int) override {
    // Uses only a controller that an earlier entry or exit has found and does not search by
    // itself, so a model without a face costs no lookup per frame.
    if (isUpdate && controller) controller->SetCurrentExpression(expression);
  }
  void OnStateExit(Animator& a, const AnimatorStateInfo&, int) override {
    if (!isOut) return;
    if (auto* c = Controller(a)) c->SetCurrentExpression(Expressions::Normal);
  }

 private:
  ExpressionController* Controller(Animator& a) {
    if (!controller) controller = a.gameObject()->GetComponentInParent<ExpressionController>();
    return controller;
  }
  Expressions expression;
  bool isIn, isUpdate, isOut;
  ExpressionController* controller = nullptr;
};


// The IK weights the layer and mute behaviours move. They are written directly: the IK
// master's own weight choice then moves them on from there over its smoothing time, so a
// muted state's weights come back smoothly once the state no longer holds them.
void SetWeaponIkWeight(IkMaster& ik, float weight) { ik.weaponIkWeight = weight; }
// A part whose switch is false keeps its present weight, so a behaviour can mute the arms and
// leave the look and the feet alone.
void SetIkWeights(IkMaster& ik, bool lookAt, bool arms, bool feet, float weight) {
  if (lookAt) ik.lookIkWeight = weight;
  if (arms) ik.weightArms = weight;
  if (feet) ik.weightFeet = weight;
}

// ---- state flags of the handler and animator parameters -------------------------------

using FlagMember = bool AnimationHandler::*;

// A handler flag true while the state plays.
class StateFlagBehaviour final : public FlagBehaviour {
 public:
  // With atExit false the flag stays true after the state has ended. The factory uses this for
  // isDead, so leaving the death state does not make the character count as alive.
  StateFlagBehaviour(FlagMember member, bool atExit) : flag(member), clearOnExit(atExit) {}
  void OnStateEnter(Animator& a, const AnimatorStateInfo&, int) override {
    if (auto* h = Flags(a)) h->*flag = true;
  }
  void OnStateExit(Animator& a, const AnimatorStateInfo&, int) override {
    if (!clearOnExit) return;
    if (auto* h = Flags(a)) h->*flag = false;
  }

 private:
  FlagMember flag;
  bool clearOnExit;
};

// An animator bool true while the state plays ("isShooting"), or set on entry ("dance").
class AnimatorBoolBehaviour final : public CharacterBehaviour {
 public:
  // The name is hashed once here, so entry and exit set the parameter by id without handling the
  // string again.
  AnimatorBoolBehaviour(const char* name, bool atExit) : id(StringToHash(name)), clearOnExit(atExit) {}
  void OnStateEnter(Animator& a, const AnimatorStateInfo&, int) override { a.SetBool(id, true); }
  void OnStateExit(Animator& a, const AnimatorStateInfo&, int) override {
    if (clearOnExit) a.SetBool(id, false);
  }

 private:
  int32_t id;
  bool clearOnExit;
};

// Copies the handler's isHealing into the animator parameter of that name on each update. The copy
// is refreshed only while a state with this behaviour plays; elsewhere the parameter keeps its
// last value.
class AutoLoopHealingBehaviour final : public FlagBehaviour {
 public:
  void OnStateUpdate(Animator& a, const AnimatorStateInfo&, int) override {
    if (auto* h = Flags(a)) a.SetBool(isHealing, h->isHealing);
  }

 private:
  int32_t isHealing = StringToHash("isHealing");
};

// The character's root object: the binding's, else two levels above the animator.
GameObject* CharacterRootOf(Animator& a) {
  if (auto* binding = a.gameObject()->GetComponentInParent<EntityView>()) return binding->gameObject();
  Transform* t = &a.transform();
  // Stops early at the top of the hierarchy: an animator with a single parent yields that parent,
  // and one with none yields its own object.
  for (int up = 0; up < 2 && t->parent() != nullptr; ++up) t = t->parent();
  return t->gameObject();
}

class AttackMeleeBehaviour final : public CharacterBehaviour {
 public:
  void OnStateEnter(Animator& a, const AnimatorStateInfo&, int) override {
    SoundEngine::PostEvent("Character_Attack", CharacterRootOf(a));
  }
};

// The model's animation view (on the handler's object).
MyCharacterAnimationView* FindView(Animator& a) {
  if (auto* v = a.gameObject()->GetComponentInParent<MyCharacterAnimationView>()) return v;
  return a.gameObject()->GetComponentInChildren<MyCharacterAnimationView>(true);
}

// The horror's kill animation ended: the kid it hit plays the matching death.
class EndKillBehaviour final : public CharacterBehaviour {
 public:
  void OnStateEnter(Animator& a, const AnimatorStateInfo&, int) override {
    // Cleared before the view is looked for, so the parameter goes back to false even on a model
    // without a view or with an entity that is not valid; only the event depends on those.
    a.SetBool(kill, false);
    if (!view) view = FindView(a);
    if (view != nullptr && view->Entity().IsValid()) EventsManager::CastBossKill(view->Entity());
  }

 private:
  int32_t kill = StringToHash("kill");
  MyCharacterAnimationView* view = nullptr;
};

// Keeps the jumping flag in step with the state and hides the weapons for its length. The flag
// matters to the attack layer behaviours too: through Busy they leave the weight alone until the
// landing.
class JumpBehaviour final : public FlagBehaviour {
 public:
  void OnStateEnter(Animator& a, const AnimatorStateInfo&, int) override {
    auto* h = Flags(a);
    if (h == nullptr) return;
    h->SetJumping(true);
    if (h->weaponManager != nullptr) h->weaponManager->WeaponParentEnable(false);
  }
  void OnStateExit(Animator& a, const AnimatorStateInfo&, int) override {
    auto* h = Flags(a);
    // A missing handler must not end the method here, because the hook below has to run for any
    // landing, with or without a handler.
    if (h != nullptr) h->SetJumping(false);
    // Any character's landing unblocks the local camera dragging.
    if (auto& clear = CharacterAnimationHooks::Current().clearLocalJump) clear();
    if (!view) view = FindView(a);
    if (h == nullptr || view == nullptr || view->entityView == nullptr) return;
    SimulationRunner* game = view->entityView->Game();
    const Frame* verified = game != nullptr ? game->VerifiedFrame() : nullptr;
    const CharacterFields* c = verified != nullptr ? verified->Get<CharacterFields>(view->Entity()) : nullptr;
    // A character killed in the air lands with its weapons still hidden. Without a verified frame,
    // or without CharacterFields for the entity in it, the character counts as not killed and the
    // weapons come back.
    if ((c == nullptr || !c->isKilled) && h->weaponManager != nullptr) h->weaponManager->WeaponParentEnable(true);
  }

 private:
  MyCharacterAnimationView* view = nullptr;
};

// Sets the "action" trigger once per visit to the state, after a random wait. With the factory's
// default range the wait lies between 10 and 25 seconds; a state left sooner fires nothing, and
// the next entry draws a new time.
class MetaAnimRandomAction final : public CharacterBehaviour {
 public:
  MetaAnimRandomAction(float low, float high) : lowest(low), highest(high) {}
  void OnStateEnter(Animator&, const AnimatorStateInfo&, int) override {
    // One generator serves all instances and is seeded once, at the first entry. Models entering
    // their states together therefore draw different numbers from one series instead of repeating
    // the same wait.
    static std::minstd_rand random{std::random_device{}()};
    timer = std::uniform_real_distribution<float>(lowest, highest)(random);
    fired = false;
  }
  void OnStateUpdate(Animator& a, const AnimatorStateInfo&, int) override {
    if (fired) return;
    // Time counts only while the state gets updates, so the wait measures time spent in this state
    // and not time since the behaviour was made.
    timer -= Time::DeltaTime();
    if (timer < 0) {
      timer = 0;
      fired = true;
      a.SetTrigger(action);
    }
  }

 private:
  float lowest, highest;
  float timer = 0;
  // Starts as true so that an update before the first entry, when no wait has been drawn yet,
  // cannot set the trigger.
  bool fired = true;
  int32_t action = StringToHash("action");
};

// ---- layer weights ---------------------------------------------------------------------

constexpr const char* kAttackLayer = "Attack Layer";
constexpr const char* kHeadLayer = "Head Layer";
constexpr const char* kStunLayer = "Stun Layer";

// A layer the controller does not have is skipped, so one list of layer names can serve
// controllers with different layers.
void SetLayer(Animator& a, std::string_view layer, float weight) {
  const int index = a.GetLayerIndex(layer);
  if (index >= 0) a.SetLayerWeight(index, weight);
}
float Layer(Animator& a, std::string_view layer) { return a.GetLayerWeight(a.GetLayerIndex(layer)); }

// Lands on the target exactly once the rest is no larger than one step.
// AttackLayerControllerBehaviour relies on this: it compares the weight with the target by
// equality to know that it has arrived.
float MoveTowards(float current, float target, float maxStep) {
  if (std::abs(target - current) <= maxStep) return target;
  return current + (target > current ? maxStep : -maxStep);
}
// Also works downwards, with from above to: from 1 to 0.1, a value of 0.55 gives -0.45 / -0.9 =
// 0.5. Equal ends give 0 instead of a division by zero, and values outside the range are clamped
// to 0 or 1.
float InverseLerp(float from, float to, float value) {
  return from == to ? 0.f : std::clamp((value - from) / (to - from), 0.f, 1.f);
}

struct AttackIds {
  int32_t horizontal = StringToHash("horizontal"), vertical = StringToHash("vertical");
  int32_t isShooting = StringToHash("isShooting"), meleeAttack = StringToHash("meleeAttack");
  int32_t attackModeF = StringToHash("attackModeF");
  // Reads the animator's parameters and not the handler's values. These are damped, so they fade
  // towards zero for a while after the input stops; anything from -0.1 to 0.1, ends included,
  // counts as standing.
  bool Moving(const Animator& a) const {
    const float h = a.GetFloat(horizontal), v = a.GetFloat(vertical);
    return h < -0.1f || h > 0.1f || v < -0.1f || v > 0.1f;
  }
  bool Attacking(const Animator& a) const { return a.GetBool(isShooting) || a.GetBool(meleeAttack); }
};

// The "Attack Layer" weight a running character's arms drop to: lower with a melee weapon
// in hand than with a gun (or crouched).
float AttackLayerValue(const AnimationHandler* h, float melee, float ranged) {
  if (h == nullptr) return melee;
  return h->attackMode != AnimationHandler::AttackModes::Melee || h->crouchValue ? ranged : melee;
}

// While this holds, the attack layer behaviours leave the weight as it is. Without a handler the
// model counts as not busy, so callers still have to check for null themselves.
bool Busy(const AnimationHandler* h) { return h != nullptr && (h->isTransforming() || h->isJumping() || h->isSpawning); }

// A timed blend of weights, one step a frame, run on the handler so that it ends with it.
// `apply` gets the step 0..1; `done` runs after the step that reaches 1. `apply` is held
// as it is, in the sequence's own (recycled) frame: a std::function would take a heap
// block for captures past its own room, at every transition of a fight.
template <class Apply>
Sequence Blend(Ref<Animator> animator, float duration, float startStep, Apply apply, std::function<void()> done) {
  float step = startStep;
  // A blend that starts part of the way counts the skipped part as elapsed: from step 0.4 with a
  // duration of 0.25 s it begins at 0.1 s and needs another 0.15 s. With a start step of 1 the
  // loop is skipped, apply is not called, and only done runs.
  float elapsed = step * duration;
  while (step < 1) {
    // Fetched again on every pass because the animator can disappear during the wait. In that case
    // the sequence ends without calling done.
    Animator* a = animator.Get();
    if (a == nullptr) co_return;
    elapsed += Time::DeltaTime();
    // A duration of zero or less finishes in the first pass, which avoids the division and still
    // applies the final weights once.
    step = duration > 0 ? std::clamp(elapsed / duration, 0.f, 1.f) : 1.f;
    apply(*a, step);
    if (step >= 1) break;
    co_await WaitEndOfFrame();
  }
  if (done) done();
}

// Lowers the attack layer while the character runs without attacking or aiming, and raises it to 1
// otherwise. Each change of direction starts one timed Blend on the handler. The target is fixed
// when the blend starts, so a weapon change on the way does not redirect it.
class WeightNoAimBehaviour final : public FlagBehaviour {
 public:
  WeightNoAimBehaviour(float melee, float ranged, float meleeTime, float rangedTime)
      : attackValueMelee(melee), attackValueRanged(ranged), meleeDuration(meleeTime), rangedDuration(rangedTime) {}

  // Only fills the cached handler, so that the lookup is done before the per-frame calls begin.
  void OnStateEnter(Animator& a, const AnimatorStateInfo&, int) override { Flags(a); }
  void OnStateExit(Animator& a, const AnimatorStateInfo&, int) override {
    // A blend left running would go on writing the layer weight after the state has ended, against
    // whatever the next state wants.
    if (auto* h = Flags(a)) h->StopSequence(running);
  }
  void OnStateMove(Animator& a, const AnimatorStateInfo&, int) override {
    AnimationHandler* h = Flags(a);
    if (Busy(h)) return;
    // All three must hold: the character moves, does not attack and does not aim. Without a
    // handler aiming counts as off, but no blend is started then either.
    const bool reduce = ids.Moving(a) && !ids.Attacking(a) && !(h != nullptr && h->isAim);
    if (h != nullptr && h->isHiding()) {
      SetLayer(a, kAttackLayer, 0);
      return;
    }
    const float mode = a.GetFloat(ids.attackModeF);
    // Attacking gives a duration of zero, so the arms come up in a single step and the attack is
    // not shown half blended. Otherwise attackModeF strictly between 0.5 and 4.5 takes the ranged
    // time and any other value the melee time.
    const float duration = ids.Attacking(a) ? 0.f : (mode > 0.5f && mode < 4.5f ? rangedDuration : meleeDuration);
    const float value = AttackLayerValue(h, attackValueMelee, attackValueRanged);
    const float current = Layer(a, kAttackLayer);
    // The margin of 0.01 stops a new blend from starting for a tiny remainder. With a ranged value
    // of 0.55, lowering is done below 0.56; raising is done above 0.99.
    if (reduce ? current < value + 0.01f : current > 0.99f) return;  // already there
    if (reduce ? reducing : raising) return;                        // on its way (or cut short)
    if (h == nullptr) return;
    h->StopSequence(running);
    // The two flags exclude each other, so a start in one direction clears the other and a
    // reversal is let through, while a repeated request for the same direction stops at the check
    // above.
    reducing = reduce;
    raising = !reduce;
    const float from = reduce ? 1.f : value, to = reduce ? value : 1.f;
    // The start step comes from the present weight, so a reversal continues without a jump.
    // Lowering from 1 to 0.1 with the weight at 0.55 starts at step 0.5, and of a melee time of
    // 0.3 s only 0.15 s remain.
    running = h->StartSequence(Blend(
        Ref<Animator>(&a), duration, InverseLerp(from, to, current),
        [from, to](Animator& an, float step) { SetLayer(an, kAttackLayer, from + (to - from) * step); },
        [this] { reducing = raising = false; }));
  }

 private:
  float attackValueMelee, attackValueRanged, meleeDuration, rangedDuration;
  AttackIds ids;
  SequenceHandle running;
  bool reducing = false, raising = false;  // the direction of the last transition not yet finished
};

// Moves the attack layer towards its target a little on each update, without a sequence. The
// target is worked out anew every frame, so a change of weapon, aim or movement takes effect in
// the middle of a move.
class AttackLayerControllerBehaviour final : public FlagBehaviour {
 public:
  AttackLayerControllerBehaviour(float fallback, float melee, float ranged, float meleeTime, float rangedTime,
                                 float fallbackTime)
      : defaultValue(fallback), attackValueMelee(melee), attackValueRanged(ranged), meleeDuration(meleeTime),
        rangedDuration(rangedTime), defaultDuration(fallbackTime) {}
  void OnStateUpdate(Animator& a, const AnimatorStateInfo&, int) override {
    AnimationHandler* h = Flags(a);
    if (Busy(h)) return;
    const int layer = AttackLayer(a);
    if (h != nullptr && h->isHiding()) {
      if (layer >= 0) a.SetLayerWeight(layer, 0);
      return;
    }
    const bool attacking = ids.Attacking(a);
    // The default weight applies when standing, attacking or aiming, and without a handler. The
    // null test comes before isAim and before the other branch, so neither AttackLayerValue nor
    // isAim sees a missing handler.
    const float target = !ids.Moving(a) || attacking || h == nullptr || h->isAim
                             ? defaultValue
                             : AttackLayerValue(h, attackValueMelee, attackValueRanged);
    using M = AnimationHandler::AttackModes;
    float duration = defaultDuration;
    if (attacking)
      duration = 0;
    else if (h != nullptr)
      duration = h->attackMode == M::Melee || h->attackMode == M::HealItem || h->attackMode == M::Apple
                     ? meleeDuration
                     : rangedDuration;
    const float current = a.GetLayerWeight(layer);
    if (current == target) return;
    // The duration is the time for a full change of weight from 0 to 1, so shorter ways take less:
    // from 1 to 0.55 with 0.2 s takes about 0.09 s. A duration of 0, used while attacking, jumps
    // to the target.
    if (layer >= 0)
      a.SetLayerWeight(layer, duration > 0 ? MoveTowards(current, target, Time::DeltaTime() / duration) : target);
  }

 private:
  // The attack layer's index (-1: none) in the animator's controller, asked every frame:
  // looked up by name once (the behaviour goes with the controller it was made for).
  int AttackLayer(const Animator& a) {
    // The index belongs to one controller. When the animator gets another, the stored number could
    // name a different layer, so it is looked up again.
    if (layerOf != a.controller()) {
      layerOf = a.controller();
      attackLayer = a.GetLayerIndex(kAttackLayer);
    }
    return attackLayer;
  }

  float defaultValue, attackValueMelee, attackValueRanged, meleeDuration, rangedDuration, defaultDuration;
  AttackIds ids;
  const AnimatorController* layerOf = nullptr;
  int attackLayer = -1;
};

// Blends the weapon IK, the attack layer and the head layer together between 1 and their low
// values. Entry lowers them and exit raises them; inverse swaps that, and each end has its own
// switch and duration.
class WeightTransitionBehaviour final : public FlagBehaviour {
 public:
  WeightTransitionBehaviour(bool in, bool out, bool inverted, float aim, float attack, float head, float inTime,
                            float outTime)
      : autoIn(in), autoOut(out), inverse(inverted), aimValue(aim), attackValue(attack), headValue(head),
        transitionDurationIn(inTime), transitionDurationOut(outTime) {}
  void OnStateEnter(Animator& a, const AnimatorStateInfo&, int) override {
    if (autoIn) Start(a, !inverse, transitionDurationIn);
  }
  void OnStateExit(Animator& a, const AnimatorStateInfo&, int) override {
    if (autoOut) Start(a, inverse, transitionDurationOut);
  }

 private:
  void Start(Animator& a, bool reduce, float duration) {
    AnimationHandler* h = Flags(a);
    if (h == nullptr) return;
    // Only one transition may run at a time. If the state ends while its entry blend is still
    // going, that blend stops here and the exit blend takes over from the weight reached.
    h->StopSequence(running);
    IkMaster* ik = a.gameObject()->GetComponent<IkMaster>();
    // The attack layer's present weight sets the start step for all three weights. Lowering to
    // 0.55 with the layer at 0.775 starts at step 0.5, where an aim value of 0.2 stands for an IK
    // weight of 0.6. If attackValue is 1 both ends are equal, the step is 0 and the other weights
    // blend over the full duration.
    const float start = reduce ? InverseLerp(1, attackValue, Layer(a, kAttackLayer))
                               : InverseLerp(attackValue, 1, Layer(a, kAttackLayer));
    const float aim = aimValue, attack = attackValue, head = headValue;
    Ref<IkMaster> ikRef(ik);
    running = h->StartSequence(Blend(
        Ref<Animator>(&a), duration, start,
        [reduce, aim, attack, head, ikRef](Animator& an, float s) {
          auto lerp = [reduce, s](float low) { return reduce ? 1 + (low - 1) * s : low + (1 - low) * s; };
          // The IK master is optional and may go away during the blend, so it is fetched at each
          // step; the layers are blended with or without it.
          if (IkMaster* k = ikRef.Get()) SetWeaponIkWeight(*k, lerp(aim));
          SetLayer(an, kAttackLayer, lerp(attack));
          SetLayer(an, kHeadLayer, lerp(head));
        },
        nullptr));
  }

  bool autoIn, autoOut, inverse;
  float aimValue, attackValue, headValue, transitionDurationIn, transitionDurationOut;
  SequenceHandle running;
};

// Drives the "dirMagnitude" parameter: 1 in normal movement, 0 while aiming, during a ranged
// attack and until the handler's aim retain time has run out. Leaving the state sets it to 0 at
// once.
class DirMagnitudeBehaviour final : public FlagBehaviour {
 public:
  DirMagnitudeBehaviour(float reduce, float increase) : reduceTime(reduce), increaseTime(increase) {}
  void OnStateUpdate(Animator& a, const AnimatorStateInfo&, int) override {
    AnimationHandler* h = Flags(a);
    float target = 1;
    if (h != nullptr) target = h->retainAim() ? 0.f : (!h->rangedAttackValue && !h->isAim ? 1.f : 0.f);
    const float current = a.GetFloat(dirMagnitude);
    // Rising and falling have separate times, each for a full change of 1. With the factory's
    // defaults the value drops to 0 immediately, but takes 0.25 s to return, which is about 15
    // frames at 60 per second.
    const float duration = target > current ? increaseTime : reduceTime;
    a.SetFloat(dirMagnitude, duration > 0 ? MoveTowards(current, target, Time::DeltaTime() / duration) : target);
  }
  void OnStateExit(Animator& a, const AnimatorStateInfo&, int) override { a.SetFloat(dirMagnitude, 0); }

 private:
  float reduceTime, increaseTime;
  int32_t dirMagnitude = StringToHash("dirMagnitude");
};

// Shows or hides the stun layer in full on every update, following the "shock" parameter, so the
// weight returns to 0 in the first update after the shock ends.
class ShockBehaviour final : public CharacterBehaviour {
 public:
  void OnStateUpdate(Animator& a, const AnimatorStateInfo&, int) override {
    const bool shocked = a.GetBool(shock);
    SetLayer(a, kStunLayer, shocked ? 1.f : 0.f);
    // A shocked horror's attack is cut off.
    if (shocked && a.GetBool(meleeAttack)) {
      // Repeated on each update as long as both parameters are true, since meleeAttack itself is
      // not changed here. A kill requested during the shock is thus withdrawn again in the next
      // update.
      a.SetBool(kill, false);
      a.SetTrigger(endStartAttack);
    }
  }

 private:
  int32_t shock = StringToHash("shock"), meleeAttack = StringToHash("meleeAttack"), kill = StringToHash("kill"),
          endStartAttack = StringToHash("endStartAttack");
};

// Sets a list of layers to weight 0 for the length of a state. Exit raises them to 1 whatever they
// were before; where the earlier weights must come back, MuteLayersRetainValuesBehaviour is the
// one to use.
class MuteLayersBehaviour final : public CharacterBehaviour {
 public:
  MuteLayersBehaviour(bool in, bool out, bool update, std::vector<std::string> muted, std::vector<std::string> raised)
      : autoIn(in), autoOut(out), autoUpdate(update), layers(std::move(muted)), layersOut(std::move(raised)) {}
  void OnStateEnter(Animator& a, const AnimatorStateInfo&, int) override {
    if (autoIn) Mute(a);
  }
  void OnStateUpdate(Animator& a, const AnimatorStateInfo&, int) override {
    // Muting at entry alone does not last if another behaviour or a running Blend writes the same
    // layer, so this switch writes the zeros again each frame.
    if (autoUpdate) Mute(a);
  }
  void OnStateExit(Animator& a, const AnimatorStateInfo&, int) override {
    // These layers are raised at every exit, whether or not autoOut is set; that switch governs
    // only the muted ones.
    for (const auto& l : layersOut) SetLayer(a, l, 1);
    if (autoOut)
      for (const auto& l : layers) SetLayer(a, l, 1);
  }

 private:
  void Mute(Animator& a) {
    for (const auto& l : layers) SetLayer(a, l, 0);
  }
  bool autoIn, autoOut, autoUpdate;
  std::vector<std::string> layers, layersOut;
};

// Mutes layers like MuteLayersBehaviour, but puts back the weights they had at entry. A layer at
// 0.55 before the state returns to 0.55, not to 1.
class MuteLayersRetainValuesBehaviour final : public CharacterBehaviour {
 public:
  MuteLayersRetainValuesBehaviour(bool in, bool out, bool update, std::map<std::string, float> muted)
      : autoIn(in), autoOut(out), autoUpdate(update), layers(std::move(muted)) {}
  void OnStateEnter(Animator& a, const AnimatorStateInfo&, int) override {
    // The live weights replace those in the map only if no earlier set is still waiting to be
    // restored. Entering again before an exit would otherwise read the muted zeros and later
    // restore those.
    if (!remembered) {
      for (auto& [name, weight] : layers) weight = Layer(a, name);
      remembered = true;
    }
    if (autoIn) Mute(a);
  }
  void OnStateUpdate(Animator& a, const AnimatorStateInfo&, int) override {
    if (autoUpdate) Mute(a);
  }
  void OnStateExit(Animator& a, const AnimatorStateInfo&, int) override {
    // Without autoOut nothing is restored and the set stays remembered, so later entries do not
    // overwrite the first weights.
    if (!autoOut) return;
    for (const auto& [name, weight] : layers) SetLayer(a, name, weight);
    remembered = false;
  }

 private:
  void Mute(Animator& a) {
    for (const auto& [name, weight] : layers) SetLayer(a, name, 0);
  }
  bool autoIn, autoOut, autoUpdate;
  std::map<std::string, float> layers;
  bool remembered = false;
};

// The opposite of MuteLayersBehaviour: the layers have full weight during the state and go to 0 on
// exit, not back to an earlier weight.
class UnmuteAttackBehaviour final : public CharacterBehaviour {
 public:
  UnmuteAttackBehaviour(bool in, bool out, std::vector<std::string> raised)
      : autoIn(in), autoOut(out), layers(std::move(raised)) {}
  void OnStateEnter(Animator& a, const AnimatorStateInfo&, int) override {
    if (autoIn)
      for (const auto& l : layers) SetLayer(a, l, 1);
  }
  void OnStateExit(Animator& a, const AnimatorStateInfo&, int) override {
    if (autoOut)
      for (const auto& l : layers) SetLayer(a, l, 0);
  }

 private:
  bool autoIn, autoOut;
  std::vector<std::string> layers;
};

// Takes the chosen IK parts to 0 and on exit writes 1 to the same parts. Parts that are switched
// off in the entry are not touched at either end.
class MuteIK final : public CharacterBehaviour {
 public:
  MuteIK(bool in, bool out, bool update, bool look, bool arms, bool feet)
      : autoIn(in), autoOut(out), autoUpdate(update), lookAtAim(look), ikArms(arms), legs(feet) {}
  void OnStateEnter(Animator& a, const AnimatorStateInfo&, int) override {
    if (autoIn) Set(a, 0);
  }
  void OnStateUpdate(Animator& a, const AnimatorStateInfo&, int) override {
    if (autoUpdate) Set(a, 0);
  }
  void OnStateExit(Animator& a, const AnimatorStateInfo&, int) override {
    if (autoOut) Set(a, 1);
  }

 private:
  void Set(Animator& a, float weight) {
    // Searched on the animator's own object only. A model without an IK master is left alone, and
    // the search is repeated at the next call.
    if (!ik) ik = a.gameObject()->GetComponent<IkMaster>();
    if (ik != nullptr) SetIkWeights(*ik, lookAtAim, ikArms, legs, weight);
  }
  bool autoIn, autoOut, autoUpdate, lookAtAim, ikArms, legs;
  IkMaster* ik = nullptr;
};

// Ends the reading of an entry with an exception that names its kind, so a mistake in the data can
// be found. Being noreturn, it lets the readers below finish on a call to it without a return
// value.
[[noreturn]] void Fault(const AnimatorBehaviourDef& entry, const std::string& fault) {
  throw AnimatorControllerError(fmt::format("behaviour \"{}\": {}", entry.kind, fault));
}

// A missing key gives the fallback, while a key with a value of another type is a fault. A
// misspelt key counts as missing. The entry's fields must be set, as they are read without a null
// check; the same goes for the other readers.
bool BoolField(const AnimatorBehaviourDef& entry, const char* key, bool fallback) {
  if (!entry.fields->contains(key)) return fallback;
  if (!(*entry.fields)[key].is_boolean()) Fault(entry, fmt::format("\"{}\" must be true or false", key));
  return (*entry.fields)[key].get<bool>();
}

float NumberField(const AnimatorBehaviourDef& entry, const char* key, float fallback) {
  if (!entry.fields->contains(key)) return fallback;
  if (!(*entry.fields)[key].is_number()) Fault(entry, fmt::format("\"{}\" must be a number", key));
  return (*entry.fields)[key].get<float>();
}

// Always is accepted only where the caller allows it. A value that is not a string becomes an
// empty name, matches none of the choices and ends in the same fault as an unknown word.
Entries EntrieField(const AnimatorBehaviourDef& entry, bool allowAlways) {
  if (!entry.fields->contains("entrie")) return Entries::Both;
  const auto& v = (*entry.fields)["entrie"];
  std::string name = v.is_string() ? v.get<std::string>() : "";
  if (name == "Both") return Entries::Both;
  if (name == "In") return Entries::In;
  if (name == "Out") return Entries::Out;
  if (name == "Always" && allowAlways) return Entries::Always;
  Fault(entry, allowAlways ? "\"entrie\" must be Both, In, Out or Always" : "\"entrie\" must be Both, In or Out");
}

ExpressionController::Expressions ExpressionField(const AnimatorBehaviourDef& entry) {
  if (!entry.fields->contains("expression")) return ExpressionController::Expressions::Normal;
  const auto& v = (*entry.fields)["expression"];
  if (!v.is_string()) Fault(entry, "\"expression\" must be an expression's name");
  const std::string name = v.get<std::string>();
  // The name is looked up among the names of BlendShapeFace, and the index found is cast to the
  // controller's enum. The two enums must therefore keep the same numbering, or the data would
  // select a different face.
  for (int i = 0; i < BlendShapeFace::kExpressionCount; ++i)
    if (name == ExpressionName(static_cast<BlendShapeFace::Expressions>(i)))
      return static_cast<ExpressionController::Expressions>(i);
  Fault(entry, fmt::format("unknown expression \"{}\"", name));
}

std::vector<std::string> NamesField(const AnimatorBehaviourDef& entry, const char* key,
                                    std::vector<std::string> fallback) {
  if (!entry.fields->contains(key)) return fallback;
  const auto& v = (*entry.fields)[key];
  std::vector<std::string> out;
  if (v.is_array())
    for (const auto& name : v)
      if (name.is_string()) out.push_back(name.get<std::string>());
  // Entries that are not strings were left out above, so a shorter result reveals them: ["Head
  // Layer", 3] gives one name for two entries and is a fault. An empty list is accepted and names
  // no layer.
  if (!v.is_array() || out.size() != v.size()) Fault(entry, fmt::format("\"{}\" must be a list of layer names", key));
  return out;
}

// The layers whose weights are kept: a list of names or an object of name to weight.
std::map<std::string, float> LayerWeightsField(const AnimatorBehaviourDef& entry) {
  std::map<std::string, float> out;
  // Without the key these three layers are used. The zeros only fill the map: the behaviour
  // replaces them with the live weights at its first entry.
  if (!entry.fields->contains("layers")) return {{"Crouch Layer", 0.f}, {"Attack Layer", 0.f}, {"Head Layer", 0.f}};
  const auto& v = (*entry.fields)["layers"];
  if (v.is_object()) {
    // More lenient than the other readers: a weight that is not a number counts as 0 and is no
    // fault.
    for (const auto& [name, weight] : v.items()) out[name] = weight.is_number() ? weight.get<float>() : 0.f;
    return out;
  }
  for (const auto& name : NamesField(entry, "layers", {})) out[name] = 0;
  return out;
}

std::pair<float, float> RangeField(const AnimatorBehaviourDef& entry, const char* key, float low, float high) {
  if (!entry.fields->contains(key)) return {low, high};
  const auto& v = (*entry.fields)[key];
  // The order of the bounds is checked because std::uniform_real_distribution requires the lower
  // one first. Equal bounds pass, so [5, 5] gives a fixed wait of 5 seconds.
  if (!v.is_array() || v.size() != 2 || !v[0].is_number() || !v[1].is_number() || v[0].get<float>() > v[1].get<float>())
    Fault(entry, fmt::format("\"{}\" must be [lowest, highest] seconds", key));
  return {v[0].get<float>(), v[1].get<float>()};
}

}  // namespace

// Returns a new object per call, which the behaviours need since they keep a handler, timers and
// sequence handles of their own. The fallbacks given here are the values a controller gets when
// its data leaves a setting out, so changing one changes every such entry. A new kind needs its
// own branch before the final fault.
std::unique_ptr<StateMachineBehaviour> MakeCharacterStateBehaviour(const AnimatorBehaviourDef& entry) {
  const std::string& kind = entry.kind;
  if (kind == "MeleeBehaviour")
    return std::make_unique<DelayedFlagBehaviour>(&AnimationHandler::SetMeleeAttacking, EntrieField(entry, true),
                                                  BoolField(entry, "inverse", false), NumberField(entry, "delay", 0));
  // Unlike the melee kind above, this one refuses Always, so the skill flag can change only at a
  // state's entry or exit.
  if (kind == "HorrorSkillBehaviour")
    return std::make_unique<DelayedFlagBehaviour>(&AnimationHandler::SetHorrorSkill, EntrieField(entry, false),
                                                  BoolField(entry, "inverse", false), NumberField(entry, "delay", 0));
  if (kind == "IsTransformationBehaviour") {
    // Turned round when passed on, since the behaviour expects the value for entry: without
    // inverse the flag is true during the state and false after it.
    bool inverse = BoolField(entry, "inverse", false);
    return std::make_unique<EnterExitFlagBehaviour>(&AnimationHandler::SetTransforming,
                                                    BoolField(entry, "autoIn", true), BoolField(entry, "autoOut", true),
                                                    !inverse);
  }
  if (kind == "IsHidingBehaviour")
    return std::make_unique<EnterExitFlagBehaviour>(&AnimationHandler::SetHiding,
                                                    BoolField(entry, "inHiding", true),
                                                    BoolField(entry, "outHiding", true), true);
  if (kind == "CheckKillBehaviour") return std::make_unique<CheckKillBehaviour>();
  if (kind == "EndCheckHitBehaviour") return std::make_unique<EndCheckHitBehaviour>();
  if (kind == "ExpressionBehaviour")
    return std::make_unique<ExpressionBehaviour>(ExpressionField(entry), BoolField(entry, "isIn", true),
                                                 BoolField(entry, "isUpdate", true), BoolField(entry, "isOut", true));
  if (kind == "EndKillBehaviour") return std::make_unique<EndKillBehaviour>();
  if (kind == "JumpBehaviour") return std::make_unique<JumpBehaviour>();
  if (kind == "IsDeadBehaviour") return std::make_unique<StateFlagBehaviour>(&AnimationHandler::isDead, false);
  if (kind == "IsSpawnBehaviour") return std::make_unique<StateFlagBehaviour>(&AnimationHandler::isSpawning, true);
  if (kind == "NoAmmoBehaviour")
    return std::make_unique<StateFlagBehaviour>(&AnimationHandler::isNoAmmunitioning, true);
  if (kind == "ChangeWeaponBehaviour")
    return std::make_unique<StateFlagBehaviour>(&AnimationHandler::isChangingWeapon, true);
  if (kind == "IsShootingBehaviour") return std::make_unique<AnimatorBoolBehaviour>("isShooting", true);
  if (kind == "DancingBehaviour") return std::make_unique<AnimatorBoolBehaviour>("dance", false);
  if (kind == "AutoLoopHealingBehaviour") return std::make_unique<AutoLoopHealingBehaviour>();
  if (kind == "AttackMeleeBehaviour") return std::make_unique<AttackMeleeBehaviour>();
  if (kind == "MetaAnimRandomAction") {
    auto [low, high] = RangeField(entry, "randomRange", 10, 25);
    return std::make_unique<MetaAnimRandomAction>(low, high);
  }
  if (kind == "ShockBehaviour") return std::make_unique<ShockBehaviour>();
  // The aim solver whose position weight it would drop during a standing swing is not
  // part of the models: the state plays without it.
  if (kind == "MeleeStandBehaviour") return std::make_unique<NoActionBehaviour>();
  if (kind == "WeightNoAimBehaviour")
    return std::make_unique<WeightNoAimBehaviour>(
        NumberField(entry, "attackValueMelee", 0.1f), NumberField(entry, "attackValueRanged", 0.55f),
        NumberField(entry, "meleeDuration", 0.3f), NumberField(entry, "rangedDuration", 0.2f));
  if (kind == "AttackLayerControllerBehaviour")
    return std::make_unique<AttackLayerControllerBehaviour>(
        NumberField(entry, "defaultValue", 1), NumberField(entry, "attackValueMelee", 0.1f),
        NumberField(entry, "attackValueRanged", 0.55f), NumberField(entry, "meleeDuration", 0.3f),
        NumberField(entry, "rangedDuration", 0.2f), NumberField(entry, "defaultDuration", 0.25f));
  if (kind == "WeightTransitionBehaviour")
    return std::make_unique<WeightTransitionBehaviour>(
        BoolField(entry, "autoIn", true), BoolField(entry, "autoOut", true), BoolField(entry, "inverse", false),
        NumberField(entry, "aimValue", 0.2f), NumberField(entry, "attackValue", 0.55f),
        NumberField(entry, "headValue", 1), NumberField(entry, "transitionDurationIn", 0.25f),
        NumberField(entry, "transitionDurationOut", 0.25f));
  // The reduce time of 0 makes the parameter drop at once by default, so an aim or a shot is not
  // delayed by a fade.
  if (kind == "DirMagnitudeBehaviour")
    return std::make_unique<DirMagnitudeBehaviour>(NumberField(entry, "reduceTime", 0),
                                                   NumberField(entry, "increaseTime", 0.25f));
  if (kind == "MuteLayersBehaviour")
    return std::make_unique<MuteLayersBehaviour>(
        BoolField(entry, "autoIn", true), BoolField(entry, "autoOut", true), BoolField(entry, "autoUpdate", false),
        NamesField(entry, "layers", {"Aim Layer", "Attack Layer", "Head Layer"}), NamesField(entry, "layersOut", {}));
  if (kind == "MuteLayersRetainValuesBehaviour")
    return std::make_unique<MuteLayersRetainValuesBehaviour>(BoolField(entry, "autoIn", true),
                                                             BoolField(entry, "autoOut", true),
                                                             BoolField(entry, "autoUpdate", false), LayerWeightsField(entry));
  if (kind == "UnmuteAttackBehaviour")
    return std::make_unique<UnmuteAttackBehaviour>(BoolField(entry, "autoIn", true), BoolField(entry, "autoOut", true),
                                                   NamesField(entry, "layers", {"Attack Layer"}));
  if (kind == "MuteIK")
    return std::make_unique<MuteIK>(BoolField(entry, "autoIn", true), BoolField(entry, "autoOut", true),
                                    BoolField(entry, "autoUpdate", false), BoolField(entry, "lookAtAim", true),
                                    BoolField(entry, "ikArms", true), BoolField(entry, "legs", true));
  Fault(entry, "unknown kind");
}

}  // namespace ht
