// AITargetSystem: what a bot goes for. At each bot's think (once the match
// has started) it reads the bot's line-of-sight query, chooses the goal (a
// dying teammate, the nearest player before the portal, the portal, a
// chest, an enemy to chase or a horror to flee), sends the navigation agent
// there, opens chests on arrival and carries out the jump and crouch the
// movement rules prepared. The friend and portal signals reset the goals.
#pragma once

#include "platform/simengine/engine_components.h"
#include "platform/simengine/navmesh.h"
#include "platform/simengine/system.h"
#include "simulation/model/character_fields.h"
#include "simulation/model/signals.h"

namespace ht {

struct IABehaviour;

class AITargetSystem : public SystemBase,
                       public ISignalOnInteract,
                       public ISignalOnFriendDying,
                       public ISignalOnFriendFinishHeal,
                       public ISignalOnPortalPreparing,
                       public ISignalOnPortalAppear {
 public:
  AITargetSystem() : SystemBase("AITargetSystem") {}
  void OnInit(Frame& f) override;
  void Update(Frame& f) override;
  void OnInteract(Frame& f, EntityRef character, EntityRef interactable, QBoolean isLoot,
                  QBoolean auto_) override;
  void OnFriendDying(Frame& f, EntityRef character) override;
  void OnFriendFinishHeal(Frame& f, EntityRef character) override;
  void OnPortalPreparing(Frame& f) override;
  void OnPortalAppear(Frame& f, EntityRef portal) override;

  // Gives the agent's path finder `position` as its target on `mesh`.
  static void SetTargetAgent(Frame& f, EntityRef agent, const NavMesh* mesh, FPVector3 position);
  // Stops the agent's path finder and forgets its path.
  static void StopAgent(Frame& f, EntityRef agent);
  // The map's bot mesh ("NavMesh"), or null.
  static const NavMesh* BotMesh(const Frame& f);
  // A ranged slot is selected and its weapon has ammunition left (`c` is the
  // character's own fields).
  static bool IsArmed(Frame& f, EntityRef character, const CharacterFields& c);
  // Forgets the friend, the enemy and the goal.
  static void ClearTargets(IABehaviour& b);
};

}  // namespace ht
