/*
 * Builds the ordered list of systems that make up the match simulation. MakeHollowtideGame hands
 * CreateSystems to the engine through its createSystems hook, and SystemNames runs the same
 * function to read the names, so the two cannot drift apart. The order is written down only here,
 * as the sequence of push_back calls. Nothing is kept between calls: each one makes a fresh set of
 * system objects that belongs to the caller.
 */
#include "simulation/game/system_setup.h"

#include "platform/simengine/engine_systems.h"
#include "platform/simengine/frame.h"
#include "platform/simengine/navigation_system.h"
#include "platform/simengine/physics_system.h"
#include "platform/simengine/prototype_system.h"
#include "simulation/rules/abilty_system.h"
#include "simulation/rules/ai_aim_system.h"
#include "simulation/rules/ai_attack_system.h"
#include "simulation/rules/ai_movement_system.h"
#include "simulation/rules/ai_query_injection_system.h"
#include "simulation/rules/ai_system.h"
#include "simulation/rules/ai_target_system.h"
#include "simulation/rules/ai_target_tutorial_system.h"
#include "simulation/rules/auto_interact_system.h"
#include "simulation/rules/autofire_query_injection_system.h"
#include "simulation/rules/character_status_system.h"
#include "simulation/rules/chest_system.h"
#include "simulation/rules/connection_system.h"
#include "simulation/rules/controllable_wall_system.h"
#include "simulation/rules/enviroment_sound_system.h"
#include "simulation/rules/game_controller_system.h"
#include "simulation/rules/heal_system.h"
#include "simulation/rules/horror_abilty_system.h"
#include "simulation/rules/horror_system.h"
#include "simulation/rules/input_system.h"
#include "simulation/rules/interact_command_system.h"
#include "simulation/rules/interact_system.h"
#include "simulation/rules/key_system.h"
#include "simulation/rules/master_data_system.h"
#include "simulation/rules/movement_system.h"
#include "simulation/rules/player_system.h"
#include "simulation/rules/portal_system.h"
#include "simulation/rules/projectile_query_injection_system.h"
#include "simulation/rules/projectile_system.h"
#include "simulation/rules/px_system.h"
#include "simulation/rules/spawn_system.h"
#include "simulation/rules/teams_system.h"
#include "simulation/rules/tutorial_system.h"
#include "simulation/rules/weapon_system.h"

namespace ht {

// Both parameters are unnamed and unused, so the list is the same for every configuration; the
// callers in this program pass neither. A system that should run only in some matches cannot be
// left out here without changing that.
std::vector<std::unique_ptr<SystemBase>> SystemSetup::CreateSystems(const void*,
                                                                    const SimulationConfig*) {
  std::vector<std::unique_ptr<SystemBase>> s;
  // Only sets memory aside. A kSystemCount that differs from the number of calls below goes
  // unnoticed at this point, so it has to be kept in step by hand.
  s.reserve(kSystemCount);
  // The number at the end of each line is the system's index in the list, from 0 to 38 for 39
  // systems. A system inserted at 10 would move ConnectionSystem to 11 and AIAttackSystem to 39,
  // and every number after it has to follow.
  s.push_back(std::make_unique<CullingSystem>());                   // 0
  // The three query injection systems stand directly before PhysicsSystem, while the weapon,
  // projectile and AI systems come well after it. Moving one of them past index 4 would change its
  // order relative to physics.
  s.push_back(std::make_unique<AutofireQueryInjectionSystem>());    // 1
  s.push_back(std::make_unique<ProjectileQueryInjectionSystem>());  // 2
  s.push_back(std::make_unique<AIQueryInjectionSystem>());          // 3
  s.push_back(std::make_unique<PhysicsSystem>());                   // 4
  s.push_back(std::make_unique<NavigationSystem>());                // 5
  s.push_back(std::make_unique<PrototypeSystem>());                 // 6
  // Not the same as ConnectionSystem at index 10: these are two separate classes, and both belong
  // in the list.
  s.push_back(std::make_unique<PlayerConnectionSystem>());          // 7
  s.push_back(std::make_unique<MasterDataSystem>());                // 8
  s.push_back(std::make_unique<TutorialSystem>());                  // 9
  s.push_back(std::make_unique<ConnectionSystem>());                // 10
  s.push_back(std::make_unique<CharacterStatusSystem>());           // 11
  s.push_back(std::make_unique<GameControllerSystem>());            // 12
  s.push_back(std::make_unique<InputSystem>());                     // 13
  s.push_back(std::make_unique<SpawnSystem>());                     // 14
  s.push_back(std::make_unique<PortalSystem>());                    // 15
  s.push_back(std::make_unique<PlayerSystem>());                    // 16
  s.push_back(std::make_unique<ProjectileSystem>());                // 17
  s.push_back(std::make_unique<WeaponSystem>());                    // 18
  s.push_back(std::make_unique<HealSystem>());                      // 19
  s.push_back(std::make_unique<MovementSystem>());                  // 20
  s.push_back(std::make_unique<InteractSystem>());                  // 21
  s.push_back(std::make_unique<AutoInteractSystem>());              // 22
  s.push_back(std::make_unique<PxSystem>());                        // 23
  s.push_back(std::make_unique<KeySystem>());                       // 24
  s.push_back(std::make_unique<HorrorSystem>());                    // 25
  s.push_back(std::make_unique<EnviromentSoundSystem>());           // 26
  s.push_back(std::make_unique<TeamsSystem>());                     // 27
  s.push_back(std::make_unique<InteractCommandSystem>());           // 28
  s.push_back(std::make_unique<ControllableWallSystem>());          // 29
  s.push_back(std::make_unique<AbiltySystem>());                    // 30
  s.push_back(std::make_unique<HorrorAbiltySystem>());              // 31
  s.push_back(std::make_unique<ChestSystem>());                     // 32
  // The remaining six AI systems close the list as one block, behind the player, weapon, movement
  // and interaction systems. Their query injection counterpart is at index 3, so a change to the
  // AI's order has to look at both places.
  s.push_back(std::make_unique<AISystem>());                        // 33
  s.push_back(std::make_unique<AITargetSystem>());                  // 34
  s.push_back(std::make_unique<AITargetTutorialSystem>());          // 35
  s.push_back(std::make_unique<AIMovementSystem>());                // 36
  s.push_back(std::make_unique<AIAimSystem>());                     // 37
  s.push_back(std::make_unique<AIAttackSystem>());                  // 38
  // Ownership of every system passes to the caller with the vector; no pointer to any of them
  // stays behind here.
  return s;
}

// Constructs the full set of systems only to ask each for its name, so it also runs all their
// constructors. The temporary list lives until the loop ends and is then destroyed; the strings
// own their text and outlive it. Positions match the list, so names[4] is what PhysicsSystem
// returns from Name().
std::vector<std::string> SystemSetup::SystemNames() {
  std::vector<std::string> names;
  for (const auto& s : CreateSystems()) names.push_back(s->Name());
  return names;
}

}  // namespace ht
