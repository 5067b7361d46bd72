// The animator state behaviours that blend layers and set the model's state flags and
// animator parameters, on small controllers and on the shipped ones.
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "client/foundation/update_manager.h"
#include "client/view/characters/animation_handler.h"
#include "client/view/characters/animator_state_behaviours.h"
#include "client/view/characters/character_animation_view.h"
#include "client/view/characters/ik_master.h"
#include "client/view/characters/weapon_models.h"
#include "platform/engine/animator.h"
#include "platform/engine/game_object.h"
#include "platform/engine/tests/test_engine.h"

namespace ht {
namespace {

// Base Layer: Idle <-> Run ("run" bool); "Attack Layer": one state carrying `behaviours`.
std::shared_ptr<const AnimatorController> LayerController(const char* behaviours) {
  // The states' order in this text matters: Busy is the first state of the second layer, and it is
  // where the behaviours are put below. The "leave" bool moves that layer from Busy to Rest and
  // back, so a test can enter and exit the state at will. The layers start at unequal weights
  // (Crouch 0.4, Head 1) so that a restored weight can be told from a default one.
  auto d = nlohmann::json::parse(R"({
    "controller": "layers", "clips": { "idle": 1, "run": 1 },
    "parameters": [{ "name": "horizontal", "type": "float" }, { "name": "vertical", "type": "float" },
                   { "name": "isShooting", "type": "bool" }, { "name": "meleeAttack", "type": "bool" },
                   { "name": "attackModeF", "type": "float" }, { "name": "action", "type": "trigger" },
                   { "name": "dirMagnitude", "type": "float" },
                   { "name": "leave", "type": "bool" }],
    "layers": [{ "name": "Base Layer", "defaultState": "Idle", "states": [{ "name": "Idle", "clip": "idle", "loop": true }] },
               { "name": "Attack Layer", "weight": 1, "defaultState": "Busy", "states": [
                 { "name": "Busy", "clip": "run", "loop": true, "transitions": [{ "to": "Rest", "when": [{ "parameter": "leave" }] }] },
                 { "name": "Rest", "clip": "idle", "loop": true, "transitions": [{ "to": "Busy", "when": [{ "parameter": "leave", "is": false }] }] }] },
               { "name": "Head Layer", "weight": 1, "defaultState": "Head", "states": [{ "name": "Head", "clip": "idle", "loop": true }] },
               { "name": "Crouch Layer", "weight": 0.4, "defaultState": "C", "states": [{ "name": "C", "clip": "idle", "loop": true }] }] })");
  // The argument has to be a JSON array, because it becomes the state's whole behaviour list. Busy
  // is the default state, so the behaviours are entered as soon as the controller runs, without a
  // transition.
  d["layers"][1]["states"][0]["behaviours"] = nlohmann::json::parse(behaviours);
  return AnimatorController::Parse(d, "layers.json");
}

// Reads the animator data of the source tree, so the tests that use it depend on the clip lengths
// and transitions in those files. "kid" loads data/animators/kid.json.
std::shared_ptr<const AnimatorController> Shipped(const char* name) {
  return AnimatorController::Load(std::filesystem::path(HT_SOURCE_DIR) / "data/animators" / (name + std::string(".json")));
}

// Holds the model that Model() built last. A test may call Model() again for a fresh animator and
// handler; the pointers below then move on to the new objects, so anything read through them
// belongs to the latest model.
class StateBehavioursTest : public test::EngineTest {
 protected:
  // Made in the constructor, so the update manager exists before a test builds its first model.
  StateBehavioursTest() { GameObject::Create("App")->AddComponent<UpdateManager>(); }
  // Builds Character > Models > Model, with the weapon manager on the middle object and the
  // animator, IK master and handler together on the last. The handler gets its character kind and
  // animator before Initialize() is called.
  Animator* Model(std::shared_ptr<const AnimatorController> controller,
                  AnimationHandler::Characters kind = AnimationHandler::Characters::Kid) {
    GameObject* root = GameObject::Create("Character");
    weapons = GameObject::Create("Models", &root->transform())->AddComponent<WeaponManager>();
    GameObject* model = GameObject::Create("Model", &weapons->transform());
    animator = model->AddComponent<Animator>();
    // The IK master the IK behaviours write to; switched off, so its own weight choice
    // leaves the behaviours' writes as they are.
    ik = model->AddComponent<IkMaster>();
    ik->SetEnabled(false);
    animator->SetController(std::move(controller), MakeCharacterStateBehaviour);
    handler = model->AddComponent<AnimationHandler>();
    handler->character = kind;
    handler->anim = animator;
    handler->Initialize();
    // One frame runs before the model is handed out, so the default states are already entered and
    // the tests can check the effects of entering straight away.
    Run(1.f / 60);
    return animator;
  }
  void Run(float seconds) {
    // The small tolerance keeps the rounding of the summed time from adding a frame: 0.15 s gives
    // 9 frames, as the tenth would start at 0.15, past 0.1499. A part of a frame counts as a whole
    // one, and zero seconds run nothing.
    for (float t = 0; t < seconds - 1e-4f; t += 1.f / 60) engine->RunFrame(1.0 / 60);
  }
  // Looks the layer up by name. A name the controller lacks reads as 0, which the muting test
  // checks with "Aim Layer".
  float Weight(const char* layer) const { return animator->GetLayerWeight(animator->GetLayerIndex(layer)); }

  WeaponManager* weapons = nullptr;
  Animator* animator = nullptr;
  AnimationHandler* handler = nullptr;
  IkMaster* ik = nullptr;
};

TEST_F(StateBehavioursTest, RunningWithoutAimingLowersTheAttackLayerByWeapon) {
  struct Case {
    AnimationHandler::AttackModes mode;
    float lowered;   // the weight the arms drop to
    float duration;  // seconds it takes
  };
  using M = AnimationHandler::AttackModes;
  // Halfway through an even blend the melee weight is near 1 - 0.9 / 2 = 0.55 and the gun weight
  // near 1 - 0.45 / 2 = 0.775. Both lie between the loose bounds, which rule out a jump as well as
  // a blend that never starts.
  for (const Case& c : {Case{M::Melee, 0.1f, 0.3f}, Case{M::Gun, 0.55f, 0.2f}}) {
    Model(LayerController(R"([{ "kind": "WeightNoAimBehaviour" }])"));
    handler->attackMode = c.mode;
    // The mode is given twice, to the handler and as the animator's parameter, so both agree on
    // the weapon.
    animator->SetFloat("attackModeF", float(int(c.mode)));
    handler->verticalValue = 1;  // the handler writes the locomotion each frame
    Run(c.duration / 2);
    EXPECT_GT(Weight("Attack Layer"), c.lowered + 0.05f) << int(c.mode);
    EXPECT_LT(Weight("Attack Layer"), 0.95f) << int(c.mode);
    // Two frames beyond the duration let the blend arrive whichever frame it started in.
    Run(c.duration / 2 + 2.f / 60);
    EXPECT_NEAR(Weight("Attack Layer"), c.lowered, 1e-4f) << int(c.mode);

    // Shooting raises it at once; aiming over the same time.
    animator->SetBool("isShooting", true);
    Run(1.f / 60);
    EXPECT_FLOAT_EQ(Weight("Attack Layer"), 1.f) << int(c.mode);
    animator->SetBool("isShooting", false);
    // The shot left the weight at 1, so the way down takes the whole duration again.
    Run(c.duration + 2.f / 60);
    EXPECT_NEAR(Weight("Attack Layer"), c.lowered, 1e-4f) << int(c.mode);
    handler->isAim = true;
    Run(c.duration / 2);
    EXPECT_LT(Weight("Attack Layer"), 0.95f) << int(c.mode);
    Run(c.duration / 2 + 2.f / 60);
    EXPECT_FLOAT_EQ(Weight("Attack Layer"), 1.f) << int(c.mode);

    // Hidden: the arms' layer is off.
    handler->isAim = false;
    // Aiming is switched off first, so the layer falls to 0 because of the hiding and not because
    // of a change of aim.
    handler->SetHiding(true);
    Run(1.f / 60);
    EXPECT_FLOAT_EQ(Weight("Attack Layer"), 0.f) << int(c.mode);
  }
}

TEST_F(StateBehavioursTest, LayerControllerAndDirMagnitudeMoveTowardsTheirTargets) {
  Model(LayerController(R"([{ "kind": "AttackLayerControllerBehaviour" }, { "kind": "DirMagnitudeBehaviour" }])"));
  EXPECT_FLOAT_EQ(Weight("Attack Layer"), 1.f);
  // A negative sideways value lowers the layer as well: it is the size of the movement that
  // counts, not its direction.
  handler->horizontalValue = -0.5f;
  Run(0.15f);  // about half of the melee duration
  EXPECT_GT(Weight("Attack Layer"), 0.5f);
  EXPECT_LT(Weight("Attack Layer"), 0.75f);
  // Together with the 0.15 s above this makes 0.35 s, more than the 0.3 s of the melee blend, so
  // the weight rests exactly on its target.
  Run(0.2f);
  EXPECT_FLOAT_EQ(Weight("Attack Layer"), 0.1f);
  animator->SetBool("meleeAttack", true);  // attacking: back at once
  Run(1.f / 60);
  EXPECT_FLOAT_EQ(Weight("Attack Layer"), 1.f);

  // dirMagnitude: 1 over 0.25 s while neither aiming nor shooting; 0 at once within the
  // aim retention after a shot.
  EXPECT_GT(animator->GetFloat("dirMagnitude"), 0.99f) << "grew while running";
  // The shot has to bring the value down from nearly 1, which is why its growth is checked first.
  handler->RangedAttack();
  Run(1.f / 60);
  EXPECT_FLOAT_EQ(animator->GetFloat("dirMagnitude"), 0.f);
  // The two bounds place the end of the retention. Above 0 the growth has begun again, and below 1
  // it began less than 0.25 s ago, so the retention ended within the last quarter of a second of
  // this run.
  Run(1.1f);
  EXPECT_GT(animator->GetFloat("dirMagnitude"), 0.f);
  EXPECT_LT(animator->GetFloat("dirMagnitude"), 1.f);
  animator->SetBool("leave", true);  // leaving the state drops it
  Run(1.f / 60);
  EXPECT_FLOAT_EQ(animator->GetFloat("dirMagnitude"), 0.f);
}

TEST_F(StateBehavioursTest, MutedLayersComeBackAsTheyWereOnTheFirstEntry) {
  Model(LayerController(R"([{ "kind": "MuteLayersRetainValuesBehaviour", "layers": ["Crouch Layer", "Head Layer"] }])"));
  EXPECT_FLOAT_EQ(Weight("Crouch Layer"), 0.f);
  EXPECT_FLOAT_EQ(Weight("Head Layer"), 0.f);
  // Entered again before an exit: the weights found then (0) do not replace the first ones.
  auto* retain = animator->GetBehaviours(1, "Busy")[0];
  // Entering is called by hand, as no transition leads from Busy to itself. Were the weights
  // stored again here, the exit would restore 0 instead of 0.4 and 1.
  retain->OnStateEnter(*animator, animator->GetCurrentAnimatorStateInfo(1), 1);
  animator->SetBool("leave", true);
  Run(1.f / 60);
  EXPECT_FLOAT_EQ(Weight("Crouch Layer"), 0.4f);
  EXPECT_FLOAT_EQ(Weight("Head Layer"), 1.f);

  // Behaviours of one state run in the order of this array, so the second has the last word on the
  // Head Layer.
  Model(LayerController(R"([{ "kind": "MuteLayersBehaviour", "layersOut": ["Crouch Layer"] },
                            { "kind": "UnmuteAttackBehaviour", "layers": ["Head Layer"] }])"));
  EXPECT_FLOAT_EQ(Weight("Head Layer"), 1.f) << "muted, then raised by the later behaviour";
  // The 0.2 shows that this exit does not retain: the layer goes to 1, neither back to the 0.4 it
  // started with nor left at the value written here.
  animator->SetLayerWeight(animator->GetLayerIndex("Crouch Layer"), 0.2f);
  animator->SetBool("leave", true);
  Run(1.f / 60);
  EXPECT_FLOAT_EQ(Weight("Crouch Layer"), 1.f);
  EXPECT_FLOAT_EQ(Weight("Aim Layer"), 0.f) << "no such layer";
  EXPECT_FLOAT_EQ(Weight("Head Layer"), 0.f) << "the unmute's exit lowers it";
}

TEST_F(StateBehavioursTest, IkBehavioursMuteAndBlendTheIkMastersWeights) {
  // The first behaviour acts on the IK weights, the second blends the weapon IK weight and two
  // layers. "legs" false exempts the feet, and "autoUpdate" repeats the muting on each update
  // instead of only on entry.
  Model(LayerController(R"([{ "kind": "MuteIK", "legs": false, "autoUpdate": true },
                            { "kind": "WeightTransitionBehaviour", "headValue": 0.5 }])"));
  // Entered: look-at and arms muted, the feet kept; the weapon weight starts down.
  EXPECT_EQ(ik->lookIkWeight, 0.f);
  EXPECT_EQ(ik->weightArms, 0.f);
  EXPECT_EQ(ik->weightFeet, 1.f);
  // One frame has run, so the weight has left 1 but lost less than 0.15 of the 0.8 it has to fall.
  EXPECT_LT(ik->weaponIkWeight, 1.f);
  EXPECT_GT(ik->weaponIkWeight, 0.85f);
  ik->weightArms = 0.6f;  // a write while the state plays is muted again on the next update
  Run(1.f / 60);
  EXPECT_EQ(ik->weightArms, 0.f);
  // With the frame in Model() and the one above, the blend has had 17 frames to reach its lower
  // values.
  Run(0.25f);
  EXPECT_NEAR(ik->weaponIkWeight, 0.2f, 1e-5f);
  EXPECT_NEAR(Weight("Attack Layer"), 0.55f, 1e-5f);
  EXPECT_NEAR(Weight("Head Layer"), 0.5f, 1e-5f);

  // Left: the weights are given back, the blend goes back up over its time.
  animator->SetBool("leave", true);
  Run(1.f / 60);
  // The arms return to 1, the weight from before the entry, not to the 0.6 written while the state
  // played.
  EXPECT_EQ(ik->lookIkWeight, 1.f);
  EXPECT_EQ(ik->weightArms, 1.f);
  EXPECT_GT(ik->weaponIkWeight, 0.2f);
  EXPECT_LT(ik->weaponIkWeight, 0.35f);
  Run(0.25f);
  EXPECT_NEAR(ik->weaponIkWeight, 1.f, 1e-5f);
  EXPECT_NEAR(Weight("Attack Layer"), 1.f, 1e-5f);
  EXPECT_NEAR(Weight("Head Layer"), 1.f, 1e-5f);
}

TEST_F(StateBehavioursTest, TheRandomActionFiresOncePerVisitWithinItsRange) {
  for (int visit = 0; visit < 3; ++visit) {
    // A new model for each visit, so each one draws its own moment.
    Model(LayerController(R"([{ "kind": "MetaAnimRandomAction" }])"));
    int fired = 0;
    float at = 0;
    // 2400 frames are 40 s, well past the latest moment allowed, so a second firing in the same
    // visit would be counted too.
    for (int frame = 1; frame <= 60 * 40; ++frame) {
      Run(1.f / 60);
      if (animator->GetBool("action")) {
        ++fired;
        at = float(frame) / 60;
        // No transition of this controller uses the trigger, so it would stay set and be counted
        // again on each later frame.
        animator->ResetTrigger("action");
      }
    }
    EXPECT_EQ(fired, 1);
    EXPECT_GE(at, 10.f);
    // The extra 0.1 s leaves room for the rounding to whole frames.
    EXPECT_LE(at, 25.1f);
  }
}

TEST_F(StateBehavioursTest, AShockedHorrorsAttackIsCutOff) {
  Model(Shipped("horror"), AnimationHandler::Characters::Horror);
  Run(2.1f);
  animator->SetTrigger("meleeAttack");
  Run(0.5f);
  ASSERT_EQ(animator->GetCurrentAnimatorStateInfo(0).name, "CheckKill");
  EXPECT_FLOAT_EQ(Weight("Stun Layer"), 0.f);
  animator->SetBool("shock", true);
  animator->SetTrigger("meleeAttack");  // a new attack while the check runs
  // Only the animator is stepped, without an engine frame, so the parameters can be read between
  // two updates. In the first step the state's behaviour reacts to the shock; in the second the
  // transition uses up endStartAttack and leads to Miss.
  animator->Advance(1.f / 60);
  EXPECT_FLOAT_EQ(Weight("Stun Layer"), 1.f);
  EXPECT_FALSE(animator->GetBool("kill"));
  EXPECT_TRUE(animator->GetBool("endStartAttack"));
  animator->Advance(1.f / 60);
  EXPECT_EQ(animator->GetCurrentAnimatorStateInfo(0).name, "Miss");
}

TEST_F(StateBehavioursTest, KidStatesSetTheHandlersFlags) {
  Model(Shipped("kid"));
  int cleared = 0;
  // Counts the calls from here on, the rest of the spawn included, so the single call expected
  // below has to come from the jump.
  CharacterAnimationHooks::Current().clearLocalJump = [&] { ++cleared; };
  EXPECT_TRUE(handler->isSpawning);
  Run(1.3f);
  EXPECT_FALSE(handler->isSpawning);

  // The bat hangs under a hand of its own, because the jump hides the weapon's parent and that is
  // the object checked.
  GameObject* hand = GameObject::Create("Hand", &weapons->transform());
  weapons->meleeWeapon = GameObject::Create("Bat", &hand->transform());
  handler->weaponManager = weapons;
  // Any value but 0 would do: it makes the reset at the end of the jump visible.
  handler->currentJumpDif = 0.6f;
  handler->Jump();
  Run(1.f / 60);
  EXPECT_TRUE(handler->isJumping());
  EXPECT_FALSE(hand->activeInHierarchy()) << "weapons hidden during the jump";
  Run(1.f);
  EXPECT_FALSE(handler->isJumping());
  EXPECT_EQ(handler->currentJumpDif, 0.f);
  EXPECT_EQ(animator->transform().localPosition(), Vector3{});
  EXPECT_EQ(cleared, 1);

  animator->SetFloat("attackModeF", 1);
  animator->SetTrigger("distanceAttack");
  Run(1.f / 60);
  // The test sets only the trigger; the bool is raised and later dropped while the shot plays.
  EXPECT_TRUE(animator->GetBool("isShooting"));
  Run(0.4f);
  EXPECT_FALSE(animator->GetBool("isShooting"));

  handler->Dead();
  Run(1.f / 60);
  EXPECT_TRUE(handler->isDead);
}

}  // namespace
}  // namespace ht
