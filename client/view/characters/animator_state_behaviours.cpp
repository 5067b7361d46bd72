#include "client/view/characters/animator_state_behaviours.h"

#include <fmt/format.h>

#include <set>
#include <string>

#include "client/view/characters/animation_handler.h"
#include "client/view/characters/expression_controller.h"
#include "platform/engine/game_object.h"

namespace ht {
namespace {

using Setter = void (AnimationHandler::*)(bool);

// The model's handler: among the animator's parents, or on the model's own handler node
// below the animator.
AnimationHandler* FindHandler(Animator& animator) {
  if (auto* h = animator.gameObject()->GetComponentInParent<AnimationHandler>()) return h;
  return animator.gameObject()->GetComponentInChildren<AnimationHandler>(true);
}

class FlagBehaviour : public StateMachineBehaviour {
 protected:
  AnimationHandler* Flags(Animator& animator) {
    if (!flags) flags = FindHandler(animator);
    return flags;
  }
  AnimationHandler* flags = nullptr;
};

Sequence SetLater(AnimationHandler* flags, Setter set, bool value, float delay) {
  co_await WaitSeconds(delay);
  (flags->*set)(value);
}

enum class Entries { Both, In, Out, Always };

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
    if (entrie == Entries::Always)
      if (auto* f = Flags(a)) (f->*set)(inverse);
  }

 private:
  void Change(Animator& a, bool value) {
    auto* f = Flags(a);
    if (!f) return;
    if (delay <= 0) {
      (f->*set)(value);
      return;
    }
    f->StopSequence(pending);
    pending = f->StartSequence(SetLater(f, set, value, delay));
  }

  Setter set;
  Entries entrie;
  bool inverse;
  float delay;
  SequenceHandle pending;
};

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

class CheckKillBehaviour final : public FlagBehaviour {
 public:
  void OnStateEnter(Animator& a, const AnimatorStateInfo&, int) override {
    if (auto* f = Flags(a)) f->isKillChecking = true;
  }
  void OnStateExit(Animator& a, const AnimatorStateInfo&, int) override {
    if (auto* f = Flags(a)) f->isKillChecking = false;
  }
};

class EndCheckHitBehaviour final : public FlagBehaviour {
 public:
  void OnStateExit(Animator& a, const AnimatorStateInfo&, int) override {
    if (auto* f = Flags(a)) f->SendEndCheckHit();
  }
};

class ExpressionBehaviour final : public StateMachineBehaviour {
 public:
  using Expressions = ExpressionController::Expressions;
  ExpressionBehaviour(Expressions shown, bool atEnter, bool atUpdate, bool atExit)
      : expression(shown), isIn(atEnter), isUpdate(atUpdate), isOut(atExit) {}
  void OnStateEnter(Animator& a, const AnimatorStateInfo&, int) override {
    if (!isIn) return;
    if (auto* c = Controller(a)) c->SetCurrentExpression(expression);
  }
  void OnStateUpdate(Animator&, const AnimatorStateInfo&, int) override {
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

[[noreturn]] void Fault(const AnimatorBehaviourDef& entry, const std::string& fault) {
  throw AnimatorControllerError(fmt::format("behaviour \"{}\": {}", entry.kind, fault));
}

bool BoolField(const AnimatorBehaviourDef& entry, const char* key, bool fallback) {
  if (!entry.fields.contains(key)) return fallback;
  if (!entry.fields[key].is_boolean()) Fault(entry, fmt::format("\"{}\" must be true or false", key));
  return entry.fields[key].get<bool>();
}

float NumberField(const AnimatorBehaviourDef& entry, const char* key, float fallback) {
  if (!entry.fields.contains(key)) return fallback;
  if (!entry.fields[key].is_number()) Fault(entry, fmt::format("\"{}\" must be a number", key));
  return entry.fields[key].get<float>();
}

Entries EntrieField(const AnimatorBehaviourDef& entry, bool allowAlways) {
  if (!entry.fields.contains("entrie")) return Entries::Both;
  const auto& v = entry.fields["entrie"];
  std::string name = v.is_string() ? v.get<std::string>() : "";
  if (name == "Both") return Entries::Both;
  if (name == "In") return Entries::In;
  if (name == "Out") return Entries::Out;
  if (name == "Always" && allowAlways) return Entries::Always;
  Fault(entry, allowAlways ? "\"entrie\" must be Both, In, Out or Always" : "\"entrie\" must be Both, In or Out");
}

ExpressionController::Expressions ExpressionField(const AnimatorBehaviourDef& entry) {
  if (!entry.fields.contains("expression")) return ExpressionController::Expressions::Normal;
  const auto& v = entry.fields["expression"];
  if (!v.is_string()) Fault(entry, "\"expression\" must be an expression's name");
  const std::string name = v.get<std::string>();
  for (int i = 0; i < BlendShapeFace::kExpressionCount; ++i)
    if (name == ExpressionName(static_cast<BlendShapeFace::Expressions>(i)))
      return static_cast<ExpressionController::Expressions>(i);
  Fault(entry, fmt::format("unknown expression \"{}\"", name));
}

// Authored kinds whose work is presentation only (layer weights, IK, sounds, animator
// parameters) and is not built yet: they run as no-ops.
const std::set<std::string, std::less<>>& PresentationKinds() {
  static const std::set<std::string, std::less<>> kinds = {
      "EndKillBehaviour", "JumpBehaviour", "IsDeadBehaviour", "IsSpawnBehaviour", "NoAmmoBehaviour",
      "ChangeWeaponBehaviour", "IsShootingBehaviour", "AutoLoopHealingBehaviour", "DancingBehaviour",
      "AttackMeleeBehaviour", "MetaAnimRandomAction", "ShockBehaviour", "MeleeStandBehaviour",
      "WeightNoAimBehaviour", "AttackLayerControllerBehaviour", "WeightTransitionBehaviour",
      "DirMagnitudeBehaviour", "MuteLayersBehaviour", "MuteLayersRetainValuesBehaviour",
      "UnmuteAttackBehaviour", "MuteIK"};
  return kinds;
}

}  // namespace

std::unique_ptr<StateMachineBehaviour> MakeCharacterStateBehaviour(const AnimatorBehaviourDef& entry) {
  const std::string& kind = entry.kind;
  if (kind == "MeleeBehaviour")
    return std::make_unique<DelayedFlagBehaviour>(&AnimationHandler::SetMeleeAttacking, EntrieField(entry, true),
                                                  BoolField(entry, "inverse", false), NumberField(entry, "delay", 0));
  if (kind == "HorrorSkillBehaviour")
    return std::make_unique<DelayedFlagBehaviour>(&AnimationHandler::SetHorrorSkill, EntrieField(entry, false),
                                                  BoolField(entry, "inverse", false), NumberField(entry, "delay", 0));
  if (kind == "IsTransformationBehaviour") {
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
  if (PresentationKinds().count(kind)) return std::make_unique<StateMachineBehaviour>();
  Fault(entry, "unknown kind");
}

}  // namespace ht
