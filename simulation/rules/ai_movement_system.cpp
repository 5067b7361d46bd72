#include "simulation/rules/ai_movement_system.h"

#include <utility>

#include "platform/simengine/engine_components.h"
#include "simulation/model/bot_components.h"
#include "simulation/model/character_fields.h"
#include "simulation/model/events.h"
#include "simulation/model/interactables.h"
#include "simulation/model/kept_selection.h"
#include "simulation/model/singletons.h"
#include "simulation/rules/ai_target_system.h"

namespace ht {

namespace {

constexpr uint8_t kWaypointTarget = 1;
constexpr uint8_t kWaypointLinkStart = 2;
constexpr FP kDropHeight = FP::FromRaw(16384);  // a quarter unit
constexpr FP kLookAroundSpeed = FP::FromRaw(49152);  // three quarters

void SendTowardGoal(Frame& f, IABehaviour& b) {
  b.hasTarget = true;
  const Transform3D* t = std::as_const(f).Get<Transform3D>(b.currentTarget);
  AITargetSystem::SetTargetAgent(f, b.agent, AITargetSystem::BotMesh(f),
                                 t ? t->position : FPVector3{});
}

// A bot's character is carried by its agent, never moved by its own
// controller, so that controller's ground contact is the agent's: a bot
// standing on the floor is grounded like a walking player, and the movement
// rules' fall clock and fall checks run for it only while it really is in
// the air. (Left alone, the character's controller never touched ground
// after spawning, and every bot counted as falling for the whole match.)
// `held` is the character's controller and `walker` the agent's (none:
// nothing to take).
void TakeGroundOfAgent(Frame& f, EntityRef character, const CharacterController3D* held,
                       const CharacterController3D* walker) {
  if (!walker || !held) return;
  if (held->grounded == walker->grounded && held->groundNormal == walker->groundNormal) return;
  CharacterController3D* own = f.Get<CharacterController3D>(character);
  own->grounded = walker->grounded;
  own->groundNormal = walker->groundNormal;
}

// Whether every entity with a behaviour also holds the components of its
// own that a bot's step needs (every character's prototype gives them),
// found once for each layout: then the step's walk can hand them out with
// the behaviour instead of looking each up every tick.
// The answer for the layout it was found on, kept by the match.
struct BehavioursOfLayout {
  uint64_t layout = 0;  // layout stamps start at 1
  bool whole = false;
};
// The layout changes most ticks of a fight (shots and pickups come and go):
// the answer is then counted off the step's own kept walk, which the step
// and the aim take next on the same layout anyway: every behaviour is a
// character's when that walk holds as many entities as hold a behaviour.
bool EveryBehaviourIsACharacter(Frame& f) {
  BehavioursOfLayout afresh;  // a frame of no match
  BehavioursOfLayout* kept = Memo<BehavioursOfLayout>(f);
  if (kept == nullptr) kept = &afresh;
  if (f.Layout() != kept->layout) {
    int characters = 0;
    ForEachKept<Noting<IABehaviour>, Noting<CharacterFields>, Transform3D>(
        f, [&](EntityRef, Noting<IABehaviour>, Noting<CharacterFields>, Transform3D&) { ++characters; });
    kept->whole = characters == f.ComponentCount<IABehaviour>();
    kept->layout = f.Layout();
  }
  return kept->whole;
}

}  // namespace

void AIMovementSystem::Update(Frame& f) {
  const auto* gc = std::as_const(f).GetSingleton<SingletonGameController>();
  const bool started = gc && gc->started;
  const FP dt = f.DeltaTime();
  // One bot's step, with the components of its own it reads (null: it has
  // none). The signals a step may send add or remove nothing it goes on to
  // use. The behaviour is taken for writing only where it is written: a
  // player's never is.
  auto step = [&](EntityRef e, Noting<IABehaviour> behaviour, Transform3D* body, const CharacterFields* c,
                  const CharacterController3D* held) {
    const IABehaviour* b = behaviour.get();
    // Before the match and during its start delay a bot stands where its
    // agent stands: only the ground contact is taken over.
    if (!started || b->waitingTimer > fp::Zero) {
      if (b->handleByIA) TakeGroundOfAgent(f, e, held, std::as_const(f).Get<CharacterController3D>(b->agent));
      return;
    }
    // The agent's transform and controller are read in place and looked up
    // for writing only where they are written: most ticks the bot's agent
    // keeps its speed and nothing here moves it (navigation moves it), and a
    // write looked up for nothing is copied again by every rollback.
    const Frame& read = f;
    const Transform3D* agent = read.Get<Transform3D>(b->agent);
    if (!body || !agent || !c) return;
    const CharacterController3D* kcc = read.Get<CharacterController3D>(b->agent);
    auto setMaxSpeed = [&](FP speed) {
      if (kcc && kcc->maxSpeed != speed) f.Get<CharacterController3D>(b->agent)->maxSpeed = speed;
    };
    if (b->handleByIA && b->hasToMove) {
      TakeGroundOfAgent(f, e, held, kcc);
      if (c->isDying) {
        setMaxSpeed(fp::Zero);
        return;
      }
      setMaxSpeed(b->lookingAround ? c->maxSpeed * kLookAroundSpeed : c->maxSpeed);
      if (b->isCrouching) {
        IABehaviour& w = behaviour.Write();
        w.lerpValue += dt;
        if (w.lerpValue >= fp::One) {
          w.lerpValue = fp::One;
          w.isCrouching = false;
        }
        f.Get<Transform3D>(w.agent)->position = FPVector3::Lerp(w.lerpOrigin, w.lerpDestiny, w.lerpValue);
        if (!w.isCrouching) {
          if (c->isCrouch) f.Signal(&ISignalOnInputPressCrouch::OnInputPressCrouch, e);
          if (w.currentTarget) SendTowardGoal(f, w);
        }
      }
      if (b->prepareFalling) {
        IABehaviour& w = behaviour.Write();
        const bool grounded = kcc && kcc->grounded;
        if (!w.isFalling && !grounded) {
          w.isFalling = true;
        } else if (w.isFalling && grounded && w.currentTarget) {
          f.Get<Transform3D>(w.agent)->position = w.fallPosition;
          SendTowardGoal(f, w);
          w.prepareFalling = false;
          w.isFalling = false;
        }
      }
      body->position = agent->position;
    } else if (agent->position != body->position || agent->rotation != body->rotation) {
      Transform3D* moved = f.Get<Transform3D>(b->agent);
      moved->position = body->position;
      moved->rotation = body->rotation;
    }
  };
  // Each bot's behaviour comes from the kept walk, with its character's
  // transform and fields when every behaviour has them (the same entities,
  // in the same order); else each is looked up (and may be missing). The
  // walk is the aim's, which comes next: a layout's selection is taken once
  // for both.
  if (EveryBehaviourIsACharacter(f)) {
    ForEachKept<Noting<IABehaviour>, Noting<CharacterFields>, Transform3D>(
        f, [&](EntityRef e, Noting<IABehaviour> b, Noting<CharacterFields> c, Transform3D& body) {
          step(e, b, &body, c.get(), std::as_const(f).Get<CharacterController3D>(e));
        });
    return;
  }
  ForEachKept<Noting<IABehaviour>>(f, [&](EntityRef e, Noting<IABehaviour> b) {
    const Frame& read = f;
    step(e, b, f.Get<Transform3D>(e), read.Get<CharacterFields>(e), read.Get<CharacterController3D>(e));
  });
}

void AIMovementSystem::OnCharacterEndJump(Frame& f, EntityRef character) {
  IABehaviour* b = f.Get<IABehaviour>(character);
  if (!b) return;
  b->hasToMove = true;
  if (b->currentTarget && f.Has<Transform3D>(b->currentTarget)) SendTowardGoal(f, *b);
}

void AIMovementSystem::OnNavMeshSearchFailed(Frame& f, EntityRef agent, bool&) {
  const IAAgent* a = std::as_const(f).Get<IAAgent>(agent);
  if (!a) return;
  IABehaviour* b = f.Get<IABehaviour>(a->iaPlayer);
  if (!b || !b->handleByIA) return;
  InteractableFields* goal = f.Get<InteractableFields>(b->currentTarget);
  if (!goal) {
    // Any other goal (the portal's drawn spot, a chase point) stays the
    // bot's, but with hasTarget cleared the next think chooses again (a new
    // spot by the portal); kept set, nothing chose again and the bot stood
    // where the search failed for the rest of the match. (Scripted tutorial
    // goals are the director's to change.)
    if (f.SystemIsEnabled<AITargetSystem>()) b->hasTarget = false;
    return;
  }
  goal->Unreachable = true;
  b->hasTarget = false;
  b->currentTarget = {};
}

void AIMovementSystem::OnNavMeshWaypointReached(Frame& f, EntityRef agent, FPVector3,
                                                uint8_t flags, bool& resetAgent) {
  const IAAgent* a = std::as_const(f).Get<IAAgent>(agent);
  if (!a) return;
  const EntityRef character = a->iaPlayer;
  IABehaviour* b = f.Get<IABehaviour>(character);
  CharacterFields* c = f.Get<CharacterFields>(character);
  if (!b || !c) return;
  if (flags == kWaypointLinkStart) {
    if (c->isDying) return;
    auto reach = f.ResolveDictionary(c->currentInteractables());
    for (int32_t i = 0; i < reach.Count(); ++i) {
      const EntityRef obstacle = reach.KeyAt(i);
      if (!reach.ValueAt(i) || !f.Has<InteractableObstacleFields>(obstacle)) continue;
      b->hasToMove = false;
      AITargetSystem::StopAgent(f, agent);
      resetAgent = true;
      b->interactableJump = obstacle;
      b->waitingForJump = true;
      b->jumpWaitingTimer = f.RNG().Next(FP::FromRaw(13107), fp::One);
      return;
    }
    const int32_t index = Navigation::WaypointIndex(f, agent);
    if (index + 1 >= Navigation::WaypointCount(f, agent)) return;
    const FPVector3 w0 = Navigation::Waypoint(f, agent, index).position;
    const FPVector3 w1 = Navigation::Waypoint(f, agent, index + 1).position;
    if (w0.Y - w1.Y < kDropHeight) {
      AITargetSystem::StopAgent(f, agent);
      resetAgent = true;
      const FPVector3 at = f.Get<Transform3D>(character)->position;
      b->lerpOrigin = at;
      b->lerpDestiny = {w1.X, at.Y, w1.Z};
      b->waitingForObstacle = true;
      b->obstacleWaitingTimer = f.RNG().Next(FP::FromRaw(13107), fp::Half);
    } else {
      b->prepareFalling = true;
      b->fallPosition = w1;
    }
  } else if (flags == kWaypointTarget && b->handleByIA) {
    b->hasTarget = false;
    b->currentTarget = {};
    resetAgent = true;
    f.Events().Raise<EventOnIATargetReached>(character);
  }
}

}  // namespace ht
