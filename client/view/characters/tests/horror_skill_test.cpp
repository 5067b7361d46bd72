// The horrors' ability view on scripted matches: the wave's global shader values over
// time, the see-through toggle by who is watched, the ice effect at the horror, the power
// sound and the analytics reports; and the ice block's fade-in.
#include <gtest/gtest.h>

#include <cmath>

#include "client/foundation/events_manager.h"
#include "client/online/headless_match.h"
#include "client/view/characters/horror_skill.h"
#include "client/view/characters/ice_block_appear.h"
#include "client/view/characters/tests/scripted_match.h"
#include "platform/engine/particle_system.h"
#include "platform/engine/shader.h"
#include "simulation/model/abilities.h"
#include "simulation/model/events.h"

namespace ht::test {
namespace {

using Frame_ = ht::Frame;

// Plays short scripted matches and checks what the horror's ability view does with their events.
// Tests queue events and component changes at given ticks, call StartWithCharacters, set who is
// watched and then run to the ticks of interest. Results are read from global shader values, the
// recorded see-through toggles, sounds and analytics. The toggle event and the analytics store
// outlive a single test, so the fixture cleans up both. The last test covers the ice block's fade
// on a plain engine without a match.
class HorrorSkillTest : public ScriptedMatchTest {
 protected:
  HorrorSkillTest() {
    HeadlessMatchAnalytics::Instance().Clear();
    // The hook reads the member when it is called, so a test can set local after the match has
    // started.
    MatchViewHooks::Current().localCharacter = [this] { return local; };
    EventsManager::OnToggleSeeThrough.Subscribe({this, 1, [this](bool on) { toggles.push_back(on); }});
    // Both characters appear at tick 2, so horror and kid are unset until the match has run past
    // it. Scripted steps that use them need a later tick.
    At(2, [this](Frame_& f) {
      horror = MakeCharacter(f, 2);
      f.Get<CharacterFields>(horror)->isBoss = true;
      kid = MakeCharacter(f, 1, 2, 7);
    });
    skill = AddHorrorSkill();
    // The view is switched off while its duration and curve are replaced, because the curve's end
    // is read on enabling. Setting them on a live view would leave the old radius in the shader.
    skill->SetEnabled(false);
    skill->VQwaveDuration = 2;
    // The curve runs over the wave's fraction, not over seconds: one second into a two-second wave
    // is 0.5, which gives a radius of 15.
    skill->VQwaveCurve = AnimationCurve::Linear(0, 0, 1, 30);
    skill->SetEnabled(true);
  }
  ~HorrorSkillTest() override {
    // Owner and number must be the same pair as in the constructor; the empty callback is only a
    // filler. A subscription left behind would write into the destroyed toggles list.
    EventsManager::OnToggleSeeThrough.Unsubscribe({this, 1, [](bool) {}});
    HeadlessMatchAnalytics::Instance().Clear();
  }
  void StartWithCharacters() {
    Start();
    RunTo(3);
    // Toggles and sounds caused by starting up are dropped here, so the tests' exact lists hold
    // only what follows tick 3.
    toggles.clear();
    engine->recorder().Clear();
  }
  GameObject* Root(EntityRef e) { return runner.views.ViewOf(e)->gameObject(); }
  void Ability(int32_t tick, bool active, int32_t index) {
    // The lambda reads horror when the tick runs. Copying it at the time of scheduling would
    // capture an entity that does not exist yet.
    At(tick, [this, active, index](Frame_& f) { f.Events().Raise<EventActiveAbility>(horror, active, index); });
  }
  // The horror's search ability with that much active time left, from `tick` on.
  void SearchTimeLeft(int32_t tick, int seconds) {
    At(tick, [this, seconds](Frame_& f) {
      // A second call for the same horror changes the running search instead of adding another.
      // With 3 at tick 5 and 0 at tick 20, the component is added once and then set to no time
      // left.
      if (auto* running = f.Get<AbilityLookingForSacrifices>(horror)) {
        running->parameters.Param3 = FP(seconds);
        return;
      }
      AbilityLookingForSacrifices search;
      search.parameters.Param3 = FP(seconds);
      f.Add(horror, search);
    });
  }

  HorrorSkill* skill = nullptr;
  EntityRef horror, kid, local;
  std::vector<bool> toggles;
};

TEST_F(HorrorSkillTest, WatchingAKidTheWaveIsDrawnFromWhereTheHorrorStoodWithoutSeeThrough) {
  Ability(10, true, 0);
  Ability(300, false, 0);
  StartWithCharacters();
  watched = kid;
  EXPECT_FALSE(Shader::IsKeywordEnabled("_VESPERINE"));
  EXPECT_FLOAT_EQ(Shader::GetGlobalFloat("_WaveRadius"), 30);  // the curve's end, read when enabled
  // The horror is moved away from its starting place before the ability, so the recorded centre
  // can only be the position it had when the wave began.
  Root(horror)->transform().SetPosition({4, 0, -3});
  RunTo(9);
  // Below zero means not seen yet; each is set once, on the first frame where the keyword is found
  // on or off.
  double startedAt = -1, endedAt = -1;
  // The ability comes at tick 10 and the wave lasts 2 seconds, so 4 seconds of game time cover all
  // of it and still end before tick 300.
  while (Time::GameTime() < 4) {
    engine->RunFrame(1.0 / 60.0);
    const bool on = Shader::IsKeywordEnabled("_VESPERINE");
    if (on && startedAt < 0) {
      startedAt = Time::GameTime();
      EXPECT_TRUE(ApproxEqual(Shader::GetGlobalVector("_HorrorPos"), {4, 0, -3}));
      Root(horror)->transform().SetPosition({9, 0, 9});  // it moves on; the centre stays
    }
    if (startedAt >= 0 && endedAt < 0) {
      if (!on) {
        endedAt = Time::GameTime();
        continue;
      }
      // Linear over 2 s to 30: 15 m a second, the frame's write at most a frame behind.
      const double t = Time::GameTime() - startedAt;
      // The allowance is one and a half frames of growth, 15 * 1.5 / 60 = 0.375, so a second into
      // the wave the radius must lie between 14.625 and 15.375.
      EXPECT_NEAR(Shader::GetGlobalFloat("_WaveRadius"), 15 * t, 15 * 1.5 / 60) << t;
      EXPECT_TRUE(ApproxEqual(Shader::GetGlobalVector("_HorrorPos"), {4, 0, -3}));
    }
  }
  EXPECT_NEAR(endedAt - startedAt, 2, 1.5 / 60);
  EXPECT_EQ(Sounds(), std::vector<std::string>{"Character:Horror_Power1000"});
  EXPECT_TRUE(toggles.empty());  // the kid's watcher sees no walls through
  EXPECT_EQ(HeadlessMatchAnalytics::Instance().Names(), std::vector<std::string>{"game_horror_skill"});
  EXPECT_EQ(HeadlessMatchAnalytics::Instance().events[0].parameters.at("character"), HeadlessMatchAnalytics::Name(horror));
  // The end of the ability turns see-through off whoever is watched, while its start turned
  // nothing on for the kid's watcher.
  RunTo(300);
  EXPECT_EQ(toggles, std::vector<bool>{false});
}

TEST_F(HorrorSkillTest, TheWatchedHorrorsAbilityTurnsSeeThroughOnUntilItEnds) {
  Ability(10, true, 0);
  Ability(20, false, 0);
  // With false the event means the horror turns back, which casts a second off even though
  // see-through is already off.
  At(30, [this](Frame_& f) { f.Events().Raise<EventCharacterTurnIntoBoss>(horror, false, 0, 0); });
  StartWithCharacters();
  watched = horror;
  RunTo(10);
  EXPECT_EQ(toggles, std::vector<bool>{true});
  RunTo(20);
  EXPECT_EQ(toggles, (std::vector<bool>{true, false}));
  RunTo(30);
  EXPECT_EQ(toggles, (std::vector<bool>{true, false, false}));  // turning back also clears it
}

// No ability event is raised here, so the toggles come only from the view change and the search
// component's remaining time.
TEST_F(HorrorSkillTest, SwitchingTheViewFollowsTheHorrorsRunningSearch) {
  SearchTimeLeft(5, 3);
  SearchTimeLeft(20, 0);
  StartWithCharacters();
  RunTo(6);
  EventsManager::CastChangePlayerView(ViewOf(horror));  // its search is running
  EventsManager::CastChangePlayerView(ViewOf(kid));
  EXPECT_EQ(toggles, (std::vector<bool>{true, false}));
  RunTo(20);
  // With no time left the view casts neither on nor off, so the list keeps its two entries.
  EventsManager::CastChangePlayerView(ViewOf(horror));  // over: left as it was
  EXPECT_EQ(toggles, (std::vector<bool>{true, false}));
  phase = AppPhase::Menu;  // outside a match the view changes nothing
  EventsManager::CastChangePlayerView(ViewOf(kid));
  EXPECT_EQ(toggles, (std::vector<bool>{true, false}));
}

TEST_F(HorrorSkillTest, TheIceSkillMovesTheOneEffectToTheHorrorEachTime) {
  Ability(10, true, 1);
  Ability(20, false, 1);
  Ability(30, true, 1);
  // An unknown index must leave the effect where it is and play no sound, which is why the sound
  // list below has two entries and not three.
  Ability(40, true, 7);  // no such ability
  StartWithCharacters();
  ParticleSystem* ice = skill->tavrinSkillVFX;
  Transform& h = Root(horror)->transform();
  h.SetPosition({1, 0, 2});
  // A quarter turn about y takes the forward axis (0, 0, 1) to (1, 0, 0), the direction checked
  // below.
  h.SetRotation(Quaternion::Euler(0, 90, 0));
  RunTo(10);
  EXPECT_TRUE(ice->isPlaying());
  EXPECT_TRUE(ApproxEqual(ice->transform().position(), {1, 0, 2}));
  EXPECT_TRUE(ApproxEqual(ice->transform().rotation() * Vector3{0, 0, 1}, {1, 0, 0}));
  // Moving the horror between uses shows that the effect is placed once per use and does not
  // follow it.
  h.SetPosition({-5, 1, 0});
  h.SetRotation(Quaternion::Identity());
  RunTo(20);
  EXPECT_TRUE(ApproxEqual(ice->transform().position(), {1, 0, 2}));  // an ending use moves nothing
  // Runs over both tick 30, which moves the effect, and tick 40, which must not disturb it.
  RunTo(40);
  EXPECT_TRUE(ApproxEqual(ice->transform().position(), {-5, 1, 0}));
  EXPECT_TRUE(ApproxEqual(ice->transform().rotation() * Vector3{0, 0, 1}, {0, 0, 1}));
  EXPECT_EQ(Sounds(), (std::vector<std::string>{"Character:Horror_Power1000", "Character:Horror_Power1000"}));
  EXPECT_EQ(GameObject::FindObjectsOfType<HorrorSkill>().size(), 1u);
  EXPECT_FALSE(Shader::IsKeywordEnabled("_VESPERINE"));
  EXPECT_TRUE(toggles.empty());
}

TEST_F(HorrorSkillTest, TransformationsAreReportedWhileTheLocalCharacterIsWatched) {
  At(10, [this](Frame_& f) { f.Events().Raise<EventCharacterTurnIntoBoss>(horror, true, 0, 0); });  // another player
  At(20, [this](Frame_& f) { f.Events().Raise<EventCharacterTurnIntoBoss>(kid, true, 0, 0); });
  StartWithCharacters();
  local = kid;
  watched = kid;
  RunTo(10);
  // The report depends on the watched character being the local one, not on who transforms: the
  // horror's change at tick 10 counts, while the local kid's own at tick 20 does not.
  watched = horror;  // spectating someone else: nothing is reported
  RunTo(20);
  const auto& events = HeadlessMatchAnalytics::Instance().events;
  // Asserted rather than expected, because the next line reads the first event and would go out of
  // bounds on an empty list.
  ASSERT_EQ(HeadlessMatchAnalytics::Instance().Names(), std::vector<std::string>{"game_transformation"});
  EXPECT_EQ(events[0].parameters.at("character"), HeadlessMatchAnalytics::Name(horror));
}

TEST_F(HorrorSkillTest, OverlappingWavesEndWithTheFirstAndDisablingEndsTheWaveAndSeeThrough) {
  Ability(10, true, 0);
  // The ticks are 60 a second, so this wave would run until about 3 seconds after the first began.
  // The first one's end still switches the keyword off at about 2.
  Ability(70, true, 0);  // a second wave a second later
  Ability(300, true, 0);
  StartWithCharacters();
  RunTo(10);
  const double first = Time::GameTime();
  while (Shader::IsKeywordEnabled("_VESPERINE") && Time::GameTime() < 10) engine->RunFrame(1.0 / 60.0);
  EXPECT_NEAR(Time::GameTime() - first, 2, 2.5 / 60);
  RunTo(310);
  // At tick 310 the third wave is only ten ticks old, so the keyword must be on for the disabling
  // below to prove anything.
  ASSERT_TRUE(Shader::IsKeywordEnabled("_VESPERINE"));
  skill->SetEnabled(false);  // mid-wave
  EXPECT_FALSE(Shader::IsKeywordEnabled("_VESPERINE"));
  // The horror is not watched here, so no start cast true; the single false comes from disabling
  // the view.
  EXPECT_EQ(toggles, std::vector<bool>{false});
  // Two seconds of frames outlast the rest of the wave, so a leftover step that switched the
  // keyword back on would show.
  for (int i = 0; i < 120; ++i) engine->RunFrame(1.0 / 60.0);
  EXPECT_FALSE(Shader::IsKeywordEnabled("_VESPERINE"));
}

TEST_F(HorrorSkillTest, ANewViewTakesOverSoAbilitiesShowOnce) {
  Ability(10, true, 1);
  StartWithCharacters();
  // Adding a second view makes it the shared instance and disables the first. If both stayed
  // enabled, the ability would play its sound twice.
  HorrorSkill* second = AddHorrorSkill();
  RunTo(10);
  EXPECT_EQ(HorrorSkill::instance, second);
  EXPECT_FALSE(skill->enabled());
  EXPECT_EQ(Sounds(), std::vector<std::string>{"Character:Horror_Power1000"});
  EXPECT_TRUE(second->tavrinSkillVFX->isPlaying());
  EXPECT_FALSE(skill->tavrinSkillVFX->isPlaying());
}

// ---- the ice block ------------------------------------------------------------------------

class IceBlockAppearTest : public EngineTest {};

TEST_F(IceBlockAppearTest, AtSixtyFramesASecondTheAlphaRisesInAboutSixtyStepsToJustBelowOne) {
  Material ice("ice");
  GameObject* block = GameObject::Create("IceBlock");
  // The block is inactive while the component is set up, so the fade starts on activation, when
  // the material and colour are already in place.
  block->SetActive(false);
  auto* appear = block->AddComponent<IceBlockAppear>();
  appear->mat = &ice;
  appear->col = {0.4f, 0.8f, 1, 1};
  block->SetActive(true);
  // The alpha of 1 in col is ignored at the start; only its red, green and blue are used as given.
  EXPECT_EQ(ice.GetColor("_MainCol"), (Color{0.4f, 0.8f, 1, 0}));  // the first step is transparent
  std::vector<float> alphas{ice.GetColor("_MainCol")->a};
  for (int i = 0; i < 120; ++i) {
    engine->RunFrame(1.0 / 60.0);
    const float a = ice.GetColor("_MainCol")->a;
    // Only changed values are kept, so the list's length counts the steps and the frames after the
    // fade add nothing.
    if (a != alphas.back()) alphas.push_back(a);
  }
  // Sixty values starting at 0 and a sixtieth apart would end at 59 / 60, about 0.983, which lies
  // inside the window checked below.
  EXPECT_NEAR(double(alphas.size()), 60, 1);
  for (size_t i = 1; i < alphas.size(); ++i) EXPECT_GT(alphas[i], alphas[i - 1]);
  EXPECT_LT(alphas.back(), 1.0f);
  EXPECT_GT(alphas.back(), 0.97f);
  const Color end = *ice.GetColor("_MainCol");
  // Alpha is replaced by 1 on both sides, so this compares only the other three channels, which
  // the fade must leave alone.
  EXPECT_EQ((Color{end.r, end.g, end.b, 1}), (Color{0.4f, 0.8f, 1, 1}));
}

}  // namespace
}  // namespace ht::test
