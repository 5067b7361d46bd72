/*
 * Runs tweens: timed changes that read a start value once and then write eased values through a
 * setter or straight to a Transform. The Tweens factories build a tween and register it with the
 * current Engine's TweenSystem, whose Update advances it until it finishes or is killed.
 * Tween::Advance turns elapsed time into progress, EaseValue shapes that progress, and the tween's
 * Apply writes the result. A TweenSequence is itself a registered tween that drives its children
 * on its own clock, so Update passes over tweens marked inSequence. The killed flag ends a tween
 * everywhere: lists are cleaned by it, and Finish sets it before onComplete runs.
 */
#include "platform/engine/tween.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"
#include "platform/engine/log.h"
#include "platform/engine/recycled_blocks.h"

namespace ht {

float EaseValue(Ease ease, float t) { return EaseValue(ease, t, 0); }

float EaseValue(Ease ease, float t, float amount) {
  constexpr float pi = 3.14159265358979f;
  // c3 is c1 + 1 so that InBack ends exactly on target: at t = 1 it gives c3 - c1 = 1. On the way
  // it dips below 0, about -0.088 at t = 0.5, so a setter must accept values outside the range
  // between start and end.
  constexpr float c1 = 1.70158f, c2 = c1 * 1.525f, c3 = c1 + 1;
  // Keeps the square roots of the Circ eases real: InCirc with t = 1.1 would take the root of a
  // negative number.
  t = std::clamp(t, 0.0f, 1.0f);
  switch (ease) {
    case Ease::Linear: return t;
    case Ease::InSine: return 1 - std::cos(t * pi / 2);
    case Ease::OutSine: return std::sin(t * pi / 2);
    case Ease::InOutSine: return -(std::cos(pi * t) - 1) / 2;
    case Ease::InQuad: return t * t;
    case Ease::OutQuad: return 1 - (1 - t) * (1 - t);
    case Ease::InOutQuad: return t < 0.5f ? 2 * t * t : 1 - std::pow(-2 * t + 2, 2.0f) / 2;
    case Ease::InCubic: return t * t * t;
    case Ease::OutCubic: return 1 - std::pow(1 - t, 3.0f);
    case Ease::InOutCubic: return t < 0.5f ? 4 * t * t * t : 1 - std::pow(-2 * t + 2, 3.0f) / 2;
    case Ease::InBack: return c3 * t * t * t - c1 * t * t;
    case Ease::OutBack: return 1 + c3 * std::pow(t - 1, 3.0f) + c1 * std::pow(t - 1, 2.0f);
    case Ease::InOutBack:
      return t < 0.5f ? (std::pow(2 * t, 2.0f) * ((c2 + 1) * 2 * t - c2)) / 2
                      : (std::pow(2 * t - 2, 2.0f) * ((c2 + 1) * (t * 2 - 2) + c2) + 2) / 2;
    case Ease::InCirc: return 1 - std::sqrt(1 - t * t);
    case Ease::OutCirc: return std::sqrt(1 - std::pow(t - 1, 2.0f));
    case Ease::InOutCirc:
      return t < 0.5f ? (1 - std::sqrt(1 - std::pow(2 * t, 2.0f))) / 2
                      : (std::sqrt(1 - std::pow(-2 * t + 2, 2.0f)) + 1) / 2;
    case Ease::OutElastic: {
      if (t <= 0) return 0;
      // The formula alone would end near 1.0005 at t = 1, not on 1, so both ends are returned
      // outright.
      if (t >= 1) return 1;
      constexpr float c4 = 2 * pi / 3;
      return std::pow(2.0f, -10 * t) * std::sin((t * 10 - 0.75f) * c4) + 1;
    }
    case Ease::Flash: {
      // A triangle wave: up to the end value and back, `amount` legs in all.
      const float legs = std::max(1.0f, std::round(amount > 0 ? amount : 1));
      // With amount 2, t = 0.25 is halfway up the first leg (0.5), t = 0.75 halfway down the
      // second (0.5 again), and t = 1 is back at 0. With amount 3 the last leg goes up and ends on
      // 1.
      const float s = t * legs;
      const float leg = std::floor(s);
      if (leg >= legs) return std::fmod(legs, 2.0f) == 1 ? 1.0f : 0.0f;
      const float along = s - leg;
      return std::fmod(leg, 2.0f) == 0 ? along : 1 - along;
    }
  }
  // An ease without a case above runs as linear.
  return t;
}

Tween* Tween::SetDelay(float seconds) { delay = std::max(0.0f, seconds); return this; }
// Clears the amount too, so one given with an earlier ease does not carry over.
Tween* Tween::SetEase(Ease e) { ease = e; easeAmount = 0; return this; }
Tween* Tween::SetEase(Ease e, float amount) { ease = e; easeAmount = amount; return this; }
Tween* Tween::SetLoops(int count, LoopType type) {
  // Any negative count means endless and is stored as -1; 0 counts as one run.
  loops = count < 0 ? -1 : std::max(1, count);
  loopType = type;
  return this;
}
Tween* Tween::SetId(std::string value) { tweenId = std::move(value); return this; }
Tween* Tween::SetTarget(const Object* object) {
  // The raw pointer is only compared, in KillTarget, and never followed; the weak_ptr tells Update
  // whether the object still lives. hasTarget separates a tween that never had a target from one
  // whose target is gone, as both have a weak_ptr that locks to null.
  targetKey = object;
  hasTarget = object != nullptr;
  target = object != nullptr ? object->weak_from_this() : std::weak_ptr<const Object>{};
  return this;
}
Tween* Tween::SetUpdate(bool unscaledTime) { unscaled = unscaledTime; return this; }
Tween* Tween::OnComplete(std::function<void()> callback) { onComplete = std::move(callback); return this; }

void Tween::Kill(bool complete) {
  if (killed) return;
  if (complete) {
    // Goes to the end value and calls onComplete. Without `complete` the value stays where the
    // last step left it and onComplete is not called.
    Finish();
  }
  killed = true;
}

void Tween::Finish() {
  if (killed) return;
  // A tween completed before its first step, during its delay for instance, still has to read its
  // start value, because the final Apply may interpolate from it.
  if (!started) {
    started = true;
    Apply(0, true);
  }
  // A yoyo that ends on a backward run ends where it started; a Flash of an even count
  // ends on its start.
  const bool backwards = loopType == LoopType::Yoyo && loops > 0 && loops % 2 == 0;
  const float end = ease == Ease::Flash ? EaseValue(ease, 1, easeAmount) : 1.0f;
  Apply(backwards ? 1 - end : end, false);
  // Set before the callback, so a Kill or Finish on this tween from inside it returns at once.
  killed = true;
  if (onComplete) {
    // Moved to a local so the function stays alive while it runs, even if it sets a new onComplete
    // on this tween.
    auto callback = std::move(onComplete);
    callback();
  }
}

bool Tween::Advance(float dt) {
  if (killed) return true;
  // elapsed counts the delay as well, which is why progress is taken from elapsed - delay.
  elapsed += dt;
  if (elapsed < delay) return false;
  if (!started) {
    started = true;
    Apply(0, true);
  }
  // A tween of no length is complete at its first step past the delay. The loop below leaves it
  // alone, since taking a length of 0 off elapsed would never bring t under 1.
  float t = length <= 0 ? 1 : (elapsed - delay) / length;
  // Runs left over after this one: the tween goes round again instead of finishing.
  while (t >= 1 && (loops < 0 || loopsDone + 1 < loops) && length > 0) {
    // One long step can use up several runs: with length 1, no delay, 3 loops and elapsed 2.5, two
    // runs are taken off and the third stands at t = 0.5. Only length is subtracted, so the delay
    // is waited out once and not before each run.
    ++loopsDone;
    elapsed -= length;
    t = (elapsed - delay) / length;
  }
  if (t >= 1) {
    Finish();
    return true;
  }
  const float eased = EaseValue(ease, t, easeAmount);
  // Odd runs of a yoyo mirror the eased value rather than the time: an ease that starts slowly
  // also leaves the end value slowly on the way back.
  Apply(loopType == LoopType::Yoyo && loopsDone % 2 == 1 ? 1 - eased : eased, false);
  return false;
}

// ---- sequences ----

void TweenSequence::Place(float at, TweenHandle tween) {
  if (!tween) return;
  // From here on only the sequence advances this tween; Update drops it from its own list, and the
  // handle in items keeps it alive.
  tween->inSequence = true;
  items.push_back({at, tween, {}});
  // The tween's delay and length are read now, so set them before placing it. One placed at 2 with
  // delay 0.5 and length 1 stretches the sequence to at least 3.5.
  length = std::max(length, at + tween->delay + tween->length);
}
TweenSequence* TweenSequence::Append(TweenHandle tween) {
  // Noted before Place extends length, so a following Join starts together with this tween. Append
  // of 1 s, Append of 2 s, then Join start at 0, 1 and 1.
  lastStart = length;
  Place(length, std::move(tween));
  return this;
}
TweenSequence* TweenSequence::Join(TweenHandle tween) {
  Place(lastStart, std::move(tween));
  return this;
}
TweenSequence* TweenSequence::Insert(float at, TweenHandle tween) {
  // Leaves lastStart alone: a Join after an Insert still lines up with the last Append.
  Place(at, std::move(tween));
  return this;
}
TweenSequence* TweenSequence::AppendInterval(float seconds) {
  length += std::max(0.0f, seconds);
  return this;
}
TweenSequence* TweenSequence::AppendCallback(std::function<void()> callback) {
  items.push_back({length, nullptr, std::move(callback)});
  return this;
}
TweenSequence* TweenSequence::InsertCallback(float at, std::function<void()> callback) {
  items.push_back({at, nullptr, std::move(callback)});
  // No item may start later than length, so each callback has come due by the step that finishes
  // the sequence.
  length = std::max(length, at);
  return this;
}

bool TweenSequence::Advance(float dt) {
  if (killed) return true;
  elapsed += dt;
  if (elapsed < delay) return false;
  started = true;
  float now = elapsed - delay;
  // Children run on the sequence's own linear timeline, in order of their start.
  for (auto& item : items) {
    // A child's onComplete or a callback may kill the sequence; the items after it then do not
    // run.
    if (killed) return true;
    if (now < item.at) continue;
    if (item.tween) {
      if (!item.tween->killed) {
        float childTime = now - item.at;
        // Brings the child's own clock level with the sequence: a child placed at 1 with 0.2
        // elapsed gets a step of 0.3 when the sequence stands at 1.5.
        float step = childTime - item.tween->elapsed;
        // A step of 0 still passes while the child has not started, so one due exactly now reads
        // its start value in this step.
        if (step > 0 || !item.tween->started) item.tween->Advance(std::max(0.0f, step));
      }
    } else if (!item.fired) {
      item.fired = true;
      item.callback();
    }
  }
  if (now >= length && !killed) {
    Finish();
    return true;
  }
  return killed;
}

// ---- system ----

void TweenSystem::Init(bool recycleAllByDefault, bool useSafeMode, TweenLogBehaviour logBehaviour) {
  settings.initialised = true;
  settings.recycleAllByDefault = recycleAllByDefault;
  settings.safeMode = useSafeMode;
  settings.logBehaviour = logBehaviour;
}

void TweenSystem::SetTweensCapacity(int tweeners, int sequences) {
  settings.tweenersCapacity = std::max(tweeners, 0);
  settings.sequencesCapacity = std::max(sequences, 0);
  // The clamps above matter here: a negative count cast to size_t would be a huge request.
  tweens.reserve(size_t(settings.tweenersCapacity) + size_t(settings.sequencesCapacity));
}

void TweenSystem::Add(TweenHandle tween) { tweens.push_back(std::move(tween)); }

void TweenSystem::Update(double deltaTime, double unscaledDeltaTime) {
  // Advance can run callbacks that add tweens, and a push_back may move the storage of `tweens`,
  // so the walk does not go over that list directly.
  auto snapshot = tweenCopies.Of(tweens);
  for (const auto& tween : snapshot) {
    if (tween->killed || tween->inSequence) continue;
    if (tween->hasTarget) {
      auto alive = tween->target.lock();
      if (!alive || alive->IsDestroyed()) {
        // The Transform setters hold plain references that do not keep the object alive, so the
        // tween ends here without writing an end value or calling onComplete.
        tween->Kill(false);
        continue;
      }
    }
    if (!settings.safeMode) {
      tween->Advance(static_cast<float>(tween->unscaled ? unscaledDeltaTime : deltaTime));
      continue;
    }
    try {
      tween->Advance(static_cast<float>(tween->unscaled ? unscaledDeltaTime : deltaTime));
    } catch (const std::exception& e) {
      // Killed so that it does not throw again each frame. An exception from a sequence's child or
      // callback arrives here through the sequence, and so ends the whole sequence.
      tween->Kill(false);
      EngineLog::Error(std::string("tween killed in safe mode: ") + e.what());
    }
  }
  tweens.erase(std::remove_if(tweens.begin(), tweens.end(),
                              [](const TweenHandle& t) { return t->killed || t->inSequence; }),
               tweens.end());
}

int TweenSystem::Kill(std::string_view tweenId, bool complete) {
  int count = 0;
  auto snapshot = tweenCopies.Of(tweens);
  for (const auto& t : snapshot)
    if (!t->killed && !t->inSequence && t->tweenId == tweenId) {
      t->Kill(complete);
      ++count;
    }
  return count;
}

int TweenSystem::KillTarget(const Object* object, bool complete) {
  // Tested again for each tween in the loop below, as an onComplete run there may kill others.
  // hasTarget keeps a null object from matching a tween whose target was cleared.
  auto linked = [&](const TweenHandle& t) { return !t->killed && !t->inSequence && t->hasTarget && t->targetKey == object; };
  // Asked for every component of every object destroyed: most have no tween.
  if (std::none_of(tweens.begin(), tweens.end(), linked)) return 0;
  int count = 0;
  auto snapshot = tweenCopies.Of(tweens);
  for (const auto& t : snapshot)
    if (linked(t)) {
      t->Kill(complete);
      ++count;
    }
  return count;
}

void TweenSystem::KillAll(bool complete) {
  auto snapshot = tweenCopies.Of(tweens);
  for (const auto& t : snapshot) t->Kill(complete);
  tweens.clear();
}

bool TweenSystem::IsTweening(std::string_view tweenId) const {
  return std::any_of(tweens.begin(), tweens.end(),
                     [&](const TweenHandle& t) { return !t->killed && !t->inSequence && t->tweenId == tweenId; });
}

size_t TweenSystem::activeCount() const {
  // Unlike IsTweening, this includes a tween placed in a sequence until the next Update drops it
  // from the list.
  return static_cast<size_t>(
      std::count_if(tweens.begin(), tweens.end(), [](const TweenHandle& t) { return !t->killed; }));
}

// ---- value tweens ----

namespace {
template <class V>
class ValueTween final : public Tween {
 public:
  ValueTween(std::function<V()> g, std::function<void(V)> s, V end, float duration)
      : getter(std::move(g)), setter(std::move(s)), endValue(end) {
    length = std::max(0.0f, duration);
  }

 protected:
  void Apply(float p, bool starting) override {
    if (starting) {
      // Read at the first step after the delay, not at creation, so changes made in between count.
      // Later loops reuse the same start.
      startValue = getter();
      return;
    }
    setter(Lerp(startValue, endValue, p));
  }

 private:
  static float Lerp(float a, float b, float t) { return a + (b - a) * t; }
  static Vector3 Lerp(Vector3 a, Vector3 b, float t) { return Vector3::Lerp(a, b, t); }
  std::function<V()> getter;
  std::function<void(V)> setter;
  V startValue{}, endValue;
};

class JumpTween final : public Tween {
 public:
  JumpTween(Transform& t, Vector3 end, float power, int jumps, float duration)
      : transform(t), endValue(end), jumpPower(power), numJumps(std::max(1, jumps)) {
    length = std::max(0.0f, duration);
    ease = Ease::Linear;
  }

 protected:
  void Apply(float p, bool starting) override {
    if (starting) {
      startValue = transform.localPosition();
      return;
    }
    Vector3 v = Vector3::Lerp(startValue, endValue, p);
    // Each jump is the parabola 4h(1 - h), which peaks at jumpPower. With 2 jumps, p = 0.25 gives
    // hop 0.5, the top of the first, and p = 0.5 gives hop 0, the landing between them.
    float hop = std::fmod(p * static_cast<float>(numJumps), 1.0f);
    // An ease that overshoots can pass p = 1.05, which with 2 jumps would begin another hop at
    // 0.1.
    if (p >= 1) hop = 0;
    v.y += jumpPower * 4 * hop * (1 - hop);
    transform.SetLocalPosition(v);
  }

 private:
  Transform& transform;
  Vector3 startValue, endValue;
  float jumpPower;
  int numJumps;
};

// Vibrations about the start value: decaying swings that end exactly on it.
class VibrateTween final : public Tween {
 public:
  using Offset = std::function<Vector3(float progress)>;
  VibrateTween(std::function<Vector3()> g, std::function<void(Vector3)> s, Offset o, float duration)
      : getter(std::move(g)), setter(std::move(s)), offset(std::move(o)) {
    length = std::max(0.0f, duration);
    ease = Ease::Linear;
  }

 protected:
  void Apply(float p, bool starting) override {
    if (starting) {
      startValue = getter();
      return;
    }
    // The end writes the start value itself, so no rounding in the offset is left behind.
    setter(p >= 1 ? startValue : startValue + offset(p));
  }

 private:
  std::function<Vector3()> getter;
  std::function<void(Vector3)> setter;
  Offset offset;
  Vector3 startValue;
};

VibrateTween::Offset Punch(Vector3 punch, int vibrato, float elasticity) {
  const float swings = static_cast<float>(std::max(1, vibrato));
  const float back = std::clamp(elasticity, 0.0f, 1.0f);
  return [punch, swings, back](float p) {
    constexpr float pi = 3.14159265358979f;
    float wave = std::sin(p * swings * pi);
    // Elasticity scales only the swings away from the punch: at 0 the value never passes behind
    // its start. With vibrato 2 and elasticity 0.5, p = 0.25 gives 0.75 of the punch and p = 0.75
    // gives -0.125.
    if (wave < 0) wave *= back;
    return punch * (wave * (1 - p));
  };
}

VibrateTween::Offset Shake(float strength, int vibrato, bool flat) {
  const int steps = std::max(1, vibrato);
  return [strength, steps, flat](float p) {
    // Each step points a golden angle further round, so successive swings never repeat
    // a direction; no random draw, so a shake plays the same every time.
    const float at = p * static_cast<float>(steps);
    const float step = std::floor(at);
    const float within = at - step;
    const float angle = step * 2.39996323f;
    // The sine is 0 at both ends of a step, so the direction changes while the offset is nil and
    // the value does not jump. With strength 1 and 2 steps, p = 0.25 is the middle of the first
    // step and gives 0.75.
    const float size = strength * (1 - p) * std::sin(within * 3.14159265358979f);
    // The direction with depth is not of unit length: at step 0 it is (1, 0, 1), so the offset can
    // exceed `strength`.
    const Vector3 dir = flat ? Vector3{std::cos(angle), std::sin(angle), 0}
                             : Vector3{std::cos(angle), std::sin(angle), std::cos(angle * 0.5f)};
    return dir * size;
  };
}

TweenHandle Register(TweenHandle t) {
  // The tween is live from here; options chained on the returned handle before the next Update
  // apply from its first step.
  Engine::Current().tweens().Add(t);
  return t;
}
}  // namespace

TweenHandle Tweens::To(std::function<float()> getter, std::function<void(float)> setter, float endValue,
                       float duration) {
  return Register(MakeRecycled<ValueTween<float>>(std::move(getter), std::move(setter), endValue, duration));
}
TweenHandle Tweens::To(std::function<Vector3()> getter, std::function<void(Vector3)> setter, Vector3 endValue,
                       float duration) {
  return Register(
      MakeRecycled<ValueTween<Vector3>>(std::move(getter), std::move(setter), endValue, duration));
}
TweenHandle Tweens::Move(Transform& t, Vector3 end, float duration) {
  // Capturing the reference parameter binds to the Transform itself, so the lambdas stay good
  // after this call for as long as the Transform exists. Each step writes a world position, so a
  // parent that moves meanwhile does not carry the object along.
  auto tween = To([&t] { return t.position(); }, [&t](Vector3 v) { t.SetPosition(v); }, end, duration);
  tween->SetTarget(t.gameObject());
  return tween;
}
TweenHandle Tweens::LocalMove(Transform& t, Vector3 end, float duration) {
  auto tween = To([&t] { return t.localPosition(); }, [&t](Vector3 v) { t.SetLocalPosition(v); }, end, duration);
  tween->SetTarget(t.gameObject());
  return tween;
}
TweenHandle Tweens::Scale(Transform& t, Vector3 end, float duration) {
  auto tween = To([&t] { return t.localScale(); }, [&t](Vector3 v) { t.SetLocalScale(v); }, end, duration);
  tween->SetTarget(t.gameObject());
  return tween;
}
TweenHandle Tweens::LocalJump(Transform& t, Vector3 end, float power, int jumps, float duration) {
  auto tween = Register(MakeRecycled<JumpTween>(t, end, power, jumps, duration));
  tween->SetTarget(t.gameObject());
  return tween;
}
namespace {
TweenHandle Vibrate(Transform& t, bool scale, VibrateTween::Offset offset, float duration) {
  // Two lambdas have different types, so each is wrapped in std::function to give the conditional
  // one common type.
  std::function<Vector3()> get = scale ? std::function<Vector3()>([&t] { return t.localScale(); })
                                       : std::function<Vector3()>([&t] { return t.localPosition(); });
  std::function<void(Vector3)> set = scale ? std::function<void(Vector3)>([&t](Vector3 v) { t.SetLocalScale(v); })
                                           : std::function<void(Vector3)>([&t](Vector3 v) { t.SetLocalPosition(v); });
  auto tween = Register(MakeRecycled<VibrateTween>(std::move(get), std::move(set), std::move(offset), duration));
  tween->SetTarget(t.gameObject());
  return tween;
}
}  // namespace

TweenHandle Tweens::PunchScale(Transform& t, Vector3 punch, float duration, int vibrato, float elasticity) {
  return Vibrate(t, true, Punch(punch, vibrato, elasticity), duration);
}
TweenHandle Tweens::PunchPosition(Transform& t, Vector3 punch, float duration, int vibrato, float elasticity) {
  return Vibrate(t, false, Punch(punch, vibrato, elasticity), duration);
}
TweenHandle Tweens::ShakePosition(Transform& t, float duration, float strength, int vibrato) {
  // Flat: the shake stays in the local x and y axes, while ShakeScale varies z as well.
  return Vibrate(t, false, Shake(strength, vibrato, true), duration);
}
TweenHandle Tweens::ShakeScale(Transform& t, float duration, float strength, int vibrato) {
  return Vibrate(t, true, Shake(strength, vibrato, false), duration);
}

std::shared_ptr<TweenSequence> Tweens::Sequence() {
  auto s = MakeRecycled<TweenSequence>();
  s->SetEase(Ease::Linear);
  // Registered like any other tween, because Update on the sequence is what moves its children.
  Engine::Current().tweens().Add(s);
  return s;
}
int Tweens::Kill(std::string_view id, bool complete) { return Engine::Current().tweens().Kill(id, complete); }
int Tweens::KillTarget(const Object* target, bool complete) {
  return Engine::Current().tweens().KillTarget(target, complete);
}
bool Tweens::IsTweening(std::string_view id) { return Engine::Current().tweens().IsTweening(id); }
void Tweens::Init(bool recycleAllByDefault, bool useSafeMode, TweenLogBehaviour logBehaviour) {
  Engine::Current().tweens().Init(recycleAllByDefault, useSafeMode, logBehaviour);
}
void Tweens::SetTweensCapacity(int tweeners, int sequences) {
  Engine::Current().tweens().SetTweensCapacity(tweeners, sequences);
}

}  // namespace ht
