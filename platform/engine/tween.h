// Tweening: animate any value through a setter over time, with delays, eases, ids,
// targets, sequences and callbacks. Tweens advance in the frame's animation phase, on
// game time unless SetUpdate(true) asks for unscaled time.
//
//   Tweens::To([&] { return alpha; }, [&](float v) { alpha = v; }, 1.0f, 0.3f)
//       ->SetDelay(0.1f)->SetEase(Ease::OutBack)->SetId("fade")->OnComplete([] { ... });
//
// The start value is read when the tween starts (after its delay). Kill(false) stops it
// where it is without its completion callback; Kill(true) and Complete() jump to the end
// value and run the completion callback. A tween with a target is killed when the target
// object is destroyed, and KillTarget() kills all tweens of a target.
//
// SetLoops(n, Restart|Yoyo) plays a tween n times (-1: until killed), Yoyo going back on
// every second run; the completion callback runs after the last. Punches and shakes
// vibrate a transform's scale or position about where it stands and end exactly there.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/kept_copies.h"
#include "platform/engine/math.h"
#include "platform/engine/object.h"

namespace ht {

class Transform;

enum class Ease {
  Linear, InSine, OutSine, InOutSine, InQuad, OutQuad, InOutQuad, InCubic, OutCubic, InOutCubic,
  InBack, OutBack, InOutBack, InCirc, OutCirc, InOutCirc,
  OutElastic,  // overshoots and settles on the end value in decaying swings
  Flash        // goes between start and end `amount` times (default 1): odd ends at the end, even at the start
};
float EaseValue(Ease ease, float t);  // t in [0, 1]
float EaseValue(Ease ease, float t, float amount);  // amount: the ease's parameter (Flash: the flashes)

enum class LoopType { Restart, Yoyo };

class Tween : public std::enable_shared_from_this<Tween> {
 public:
  virtual ~Tween() = default;
  Tween* SetDelay(float seconds);
  Tween* SetEase(Ease e);
  Tween* SetEase(Ease e, float amount);
  // Plays it `loops` times in all (-1: until killed); at least once.
  Tween* SetLoops(int loops, LoopType type = LoopType::Restart);
  Tween* SetId(std::string tweenId);
  Tween* SetTarget(const Object* target);
  Tween* SetUpdate(bool unscaledTime);
  Tween* OnComplete(std::function<void()> callback);

  void Kill(bool complete = false);
  void Complete() { Kill(true); }
  bool IsActive() const { return !killed; }
  const std::string& id() const { return tweenId; }
  float duration() const { return length; }

 protected:
  friend class TweenSystem;
  friend class TweenSequence;
  // Called with the eased progress 0..1; starting = first call after the delay.
  virtual void Apply(float easedProgress, bool starting) = 0;
  // Advances by dt; returns true when finished.
  virtual bool Advance(float dt);
  void Finish();  // jump to the end, run the completion callback

  float delay = 0, length = 0, elapsed = 0;
  bool started = false, killed = false, unscaled = false, hasTarget = false;
  Ease ease = Ease::OutQuad;
  float easeAmount = 0;  // 0: the ease's own default
  int loops = 1, loopsDone = 0;
  LoopType loopType = LoopType::Restart;
  std::string tweenId;
  std::weak_ptr<const Object> target;
  const Object* targetKey = nullptr;
  std::function<void()> onComplete;
  bool inSequence = false;
};

using TweenHandle = std::shared_ptr<Tween>;

class TweenSequence final : public Tween {
 public:
  TweenSequence* Append(TweenHandle tween);
  TweenSequence* Join(TweenHandle tween);  // starts with the last appended or joined one
  TweenSequence* Insert(float atSeconds, TweenHandle tween);
  TweenSequence* AppendInterval(float seconds);
  TweenSequence* AppendCallback(std::function<void()> callback);
  TweenSequence* InsertCallback(float atSeconds, std::function<void()> callback);

 protected:
  void Apply(float, bool) override {}
  bool Advance(float dt) override;

 private:
  struct Item {
    float at;
    TweenHandle tween;
    std::function<void()> callback;
    bool fired = false;
  };
  void Place(float at, TweenHandle tween);
  std::vector<Item> items;
  float lastStart = 0;
};

enum class TweenLogBehaviour { Default, Verbose, ErrorsOnly };

// How the tween library was set up (Tweens::Init, Tweens::SetTweensCapacity).
struct TweenSetup {
  bool initialised = false;
  bool recycleAllByDefault = false;
  // On: a tween whose update fails (its target gone, a setter that throws) is killed and
  // the fault logged; off: the failure goes on to the caller.
  bool safeMode = true;
  TweenLogBehaviour logBehaviour = TweenLogBehaviour::ErrorsOnly;
  int tweenersCapacity = 200;
  int sequencesCapacity = 50;
};

class TweenSystem {
 public:
  void Init(bool recycleAllByDefault, bool useSafeMode, TweenLogBehaviour logBehaviour);
  // Room for that many tweens at once before the lists grow.
  void SetTweensCapacity(int tweeners, int sequences);
  const TweenSetup& setup() const { return settings; }
  void Add(TweenHandle tween);
  void Update(double deltaTime, double unscaledDeltaTime);
  int Kill(std::string_view tweenId, bool complete);
  int KillTarget(const Object* target, bool complete);
  void KillLinkedTo(const Object* target) { KillTarget(target, false); }
  void KillAll(bool complete);
  bool IsTweening(std::string_view tweenId) const;
  size_t activeCount() const;

 private:
  std::vector<TweenHandle> tweens;
  // The tweens a walk visits (a callback may add or kill tweens), in kept storage.
  KeptCopies<TweenHandle> tweenCopies;
  TweenSetup settings;
};

class Tweens {
 public:
  static TweenHandle To(std::function<float()> getter, std::function<void(float)> setter, float endValue,
                        float duration);
  static TweenHandle To(std::function<Vector3()> getter, std::function<void(Vector3)> setter,
                        Vector3 endValue, float duration);
  static TweenHandle Move(Transform& transform, Vector3 endPosition, float duration);
  static TweenHandle LocalMove(Transform& transform, Vector3 endLocalPosition, float duration);
  static TweenHandle Scale(Transform& transform, Vector3 endLocalScale, float duration);
  // Hops to the end position in local space: numJumps arcs of the given height.
  static TweenHandle LocalJump(Transform& transform, Vector3 endLocalPosition, float jumpPower, int numJumps,
                               float duration);
  // Vibrates the local scale by up to `punch` (vibrato swings, decaying; elasticity 0..1
  // is how far a swing goes back past the start) and ends on the scale it started from.
  static TweenHandle PunchScale(Transform& transform, Vector3 punch, float duration, int vibrato = 10,
                                float elasticity = 1);
  static TweenHandle PunchPosition(Transform& transform, Vector3 punch, float duration, int vibrato = 10,
                                   float elasticity = 1);
  // Shakes the local position by up to `strength` in the x-y plane, in `vibrato` steps of
  // turning direction and decaying size, and ends where it started.
  static TweenHandle ShakePosition(Transform& transform, float duration, float strength, int vibrato = 10);
  static TweenHandle ShakeScale(Transform& transform, float duration, float strength, int vibrato = 10);
  static std::shared_ptr<TweenSequence> Sequence();
  static int Kill(std::string_view tweenId, bool complete = false);
  static int KillTarget(const Object* target, bool complete = false);
  static int Complete(std::string_view tweenId) { return Kill(tweenId, true); }
  static bool IsTweening(std::string_view tweenId);
  static void Init(bool recycleAllByDefault, bool useSafeMode, TweenLogBehaviour logBehaviour);
  static void SetTweensCapacity(int tweeners, int sequences);
};

}  // namespace ht
