// Bot components: a character's bot state (on every character) and the
// navigation agent that walks for a bot, with their authoring forms.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/simengine/entity.h"
#include "platform/simengine/fixed_point.h"
#include "platform/simengine/tick_heap.h"
#include "simulation/model/authoring.h"
#include "simulation/model/state_record.h"


namespace ht {

// A character's bot state (on every character).
struct IABehaviour {
  // The component's presence does not mark a bot, since player-controlled characters have it too;
  // this flag has to be tested.
  QBoolean handleByIA;  // a bot controls this character
  QBoolean hasToMove;
  QBoolean hasTarget;
  // Counterpart of IAAgent::iaPlayer. The two links are separate values, so code that replaces an
  // agent has to update both sides.
  EntityRef agent;  // the character's navigation agent
  QBoolean hasLookTarget;
  FPVector3 lookTarget;  // Euler angles in degrees, not a position
  FP lookAroundTime;
  FP currentLookAroundTime;
  EntityRef currentTarget;
  EntityRef playerTarget;
  QBoolean hasTargetPlayer;
  QBoolean isCrouching;
  FP lerpValue;
  FPVector3 lerpOrigin;
  FPVector3 lerpDestiny;
  QBoolean prepareFalling;
  QBoolean isFalling;
  FPVector3 fallPosition;
  int32_t chestsOpened = 0;
  int32_t enemyQueryIndex = 0;  // this tick's line-of-sight query, -1 for none
  int32_t chestQueryIndex = 0;
  // Fourth 32-bit value after three counters, which rounds the run to 16 bytes. A named member is
  // set to zero by its initialiser, whereas padding inserted by the compiler has no guaranteed
  // content. The _pad members appear neither in Stream nor in the authoring form.
  int32_t _pad0 = 0;
  FP waitingTimer;
  FP chestWaitingTimer;
  FPVector3 lastTargetPos;
  FP aiWorkTimer;
  EntityRef interactableJump;
  QBoolean waitingForJump;
  int32_t _pad1 = 0;
  FP jumpWaitingTimer;
  QBoolean waitingForObstacle;
  int32_t _pad2 = 0;
  FP obstacleWaitingTimer;
  QBoolean lookingAround;
  int32_t _pad3 = 0;
  FP waitingLookingAround;
  FP progressLookAround;
  QBoolean aiCanWorkTarget;
  QBoolean aiCanWorkAttack;
  QBoolean ready;
  QBoolean hasFriendDying;
  EntityRef friendDying;
  QBoolean preparingPortal;
  QBoolean portalActive;
  EntityRef portal;

  template <class V>
  void Stream(V& v) {
    // The order here is not the declared one: integers come first, then flags, entity references,
    // fixed-point numbers and vectors, alphabetical within each group. A new field belongs in its
    // group at its alphabetical place to keep this rule.
    HT_FIELD(chestQueryIndex);
    HT_FIELD(chestsOpened);
    HT_FIELD(enemyQueryIndex);
    HT_FIELD(aiCanWorkAttack);
    HT_FIELD(aiCanWorkTarget);
    HT_FIELD(handleByIA);
    HT_FIELD(hasFriendDying);
    HT_FIELD(hasLookTarget);
    HT_FIELD(hasTarget);
    HT_FIELD(hasTargetPlayer);
    HT_FIELD(hasToMove);
    HT_FIELD(isCrouching);
    HT_FIELD(isFalling);
    HT_FIELD(lookingAround);
    HT_FIELD(portalActive);
    HT_FIELD(prepareFalling);
    HT_FIELD(preparingPortal);
    HT_FIELD(ready);
    HT_FIELD(waitingForJump);
    HT_FIELD(waitingForObstacle);
    // Entity references start here. They are visited as references only; the entities they point
    // to are not followed.
    HT_FIELD(agent);
    HT_FIELD(currentTarget);
    HT_FIELD(friendDying);
    HT_FIELD(interactableJump);
    HT_FIELD(playerTarget);
    HT_FIELD(portal);
    HT_FIELD(aiWorkTimer);
    HT_FIELD(chestWaitingTimer);
    HT_FIELD(currentLookAroundTime);
    HT_FIELD(jumpWaitingTimer);
    HT_FIELD(lerpValue);
    HT_FIELD(lookAroundTime);
    HT_FIELD(obstacleWaitingTimer);
    HT_FIELD(progressLookAround);
    HT_FIELD(waitingLookingAround);
    HT_FIELD(waitingTimer);
    HT_FIELD(fallPosition);
    HT_FIELD(lastTargetPos);
    HT_FIELD(lerpDestiny);
    HT_FIELD(lerpOrigin);
    HT_FIELD(lookTarget);
  }
  HT_STATE_RECORD(IABehaviour, 821);
};

// On a bot's navigation agent entity.
struct IAAgent {
  // Leads from the agent entity back to its character, so code that starts from an agent can reach
  // the IABehaviour there.
  EntityRef iaPlayer;  // the character this agent walks for

  template <class V>
  void Stream(V& v) {
    HT_FIELD(iaPlayer);
  }
  HT_STATE_RECORD(IAAgent, 823);
};


// ---- authoring forms ----------------------------------------------------------

struct IABehaviour_Prototype : ComponentPrototypeOf<IABehaviour_Prototype, IABehaviour> {
  static constexpr const char* kComponentName = "IABehaviour";
  QBoolean handleByIA;
  QBoolean hasToMove;
  QBoolean hasTarget;
  // A map entity id, which materialising resolves to the entity created for it. An unknown id
  // gives no entity.
  MapEntityId agent;
  QBoolean hasLookTarget;
  // Both sides are FPVector3, so the degrees are copied unchanged. The Euler-to-quaternion
  // conversion applies only when the state field is an FPQuaternion.
  FPVector3 lookTarget;
  FP lookAroundTime;
  FP currentLookAroundTime;
  MapEntityId currentTarget;
  MapEntityId playerTarget;
  QBoolean hasTargetPlayer;
  QBoolean isCrouching;
  FP lerpValue;
  FPVector3 lerpOrigin;
  FPVector3 lerpDestiny;
  QBoolean prepareFalling;
  QBoolean isFalling;
  FPVector3 fallPosition;
  int32_t chestsOpened = 0;
  int32_t enemyQueryIndex = 0;
  int32_t chestQueryIndex = 0;
  FP waitingTimer;
  FP chestWaitingTimer;
  FPVector3 lastTargetPos;
  FP aiWorkTimer;
  MapEntityId interactableJump;
  QBoolean waitingForJump;
  FP jumpWaitingTimer;
  QBoolean waitingForObstacle;
  FP obstacleWaitingTimer;
  QBoolean lookingAround;
  FP waitingLookingAround;
  FP progressLookAround;
  QBoolean aiCanWorkTarget;
  QBoolean aiCanWorkAttack;
  QBoolean ready;
  // Flag and reference are converted independently. If friendDying names an unknown id, the
  // reference becomes none while this flag keeps its authored value.
  QBoolean hasFriendDying;
  MapEntityId friendDying;
  QBoolean preparingPortal;
  QBoolean portalActive;
  MapEntityId portal;

  template <class V>
  void Fields(V& v) {
    // Each line pairs a form member with the state member of the same name. Flags, numbers and
    // vectors are copied, while the six MapEntityId members go through the context's Resolve.
    HT_FORM(IABehaviour, handleByIA);
    HT_FORM(IABehaviour, hasToMove);
    HT_FORM(IABehaviour, hasTarget);
    HT_FORM(IABehaviour, agent);
    HT_FORM(IABehaviour, hasLookTarget);
    HT_FORM(IABehaviour, lookTarget);
    HT_FORM(IABehaviour, lookAroundTime);
    HT_FORM(IABehaviour, currentLookAroundTime);
    HT_FORM(IABehaviour, currentTarget);
    HT_FORM(IABehaviour, playerTarget);
    HT_FORM(IABehaviour, hasTargetPlayer);
    HT_FORM(IABehaviour, isCrouching);
    HT_FORM(IABehaviour, lerpValue);
    HT_FORM(IABehaviour, lerpOrigin);
    HT_FORM(IABehaviour, lerpDestiny);
    HT_FORM(IABehaviour, prepareFalling);
    HT_FORM(IABehaviour, isFalling);
    HT_FORM(IABehaviour, fallPosition);
    HT_FORM(IABehaviour, chestsOpened);
    HT_FORM(IABehaviour, enemyQueryIndex);
    HT_FORM(IABehaviour, chestQueryIndex);
    HT_FORM(IABehaviour, waitingTimer);
    HT_FORM(IABehaviour, chestWaitingTimer);
    HT_FORM(IABehaviour, lastTargetPos);
    HT_FORM(IABehaviour, aiWorkTimer);
    HT_FORM(IABehaviour, interactableJump);
    HT_FORM(IABehaviour, waitingForJump);
    HT_FORM(IABehaviour, jumpWaitingTimer);
    HT_FORM(IABehaviour, waitingForObstacle);
    HT_FORM(IABehaviour, obstacleWaitingTimer);
    HT_FORM(IABehaviour, lookingAround);
    HT_FORM(IABehaviour, waitingLookingAround);
    HT_FORM(IABehaviour, progressLookAround);
    HT_FORM(IABehaviour, aiCanWorkTarget);
    HT_FORM(IABehaviour, aiCanWorkAttack);
    HT_FORM(IABehaviour, ready);
    HT_FORM(IABehaviour, hasFriendDying);
    HT_FORM(IABehaviour, friendDying);
    HT_FORM(IABehaviour, preparingPortal);
    HT_FORM(IABehaviour, portalActive);
    HT_FORM(IABehaviour, portal);
  }
};

struct IAAgent_Prototype : ComponentPrototypeOf<IAAgent_Prototype, IAAgent> {
  static constexpr const char* kComponentName = "IAAgent";
  // Has to name the character whose IABehaviour form names this agent; materialising converts each
  // side alone and does not compare them.
  MapEntityId iaPlayer;

  template <class V>
  void Fields(V& v) {
    HT_FORM(IAAgent, iaPlayer);
  }
};

}  // namespace ht
