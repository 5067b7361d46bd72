// A solo match of the game's content with bots, played by scripted input inside the client
// stand-in: the runner hosts the character views as the client does.
#include <gtest/gtest.h>

#include <cmath>

#include <map>
#include <set>

#include "client/online/simulation_events.h"
#include "client/view/characters/projectile_fake.h"
#include "client/view/characters/skin_manager.h"
#include "client/view/characters/tests/content_match.h"
#include "client/view/characters/tests/scripted_match.h"
#include "simulation/game/hollowtide_game.h"
#include "simulation/model/commands.h"
#include "simulation/model/events.h"
#include "simulation/model/input.h"
#include "simulation/model/json/game_content.h"
#include "simulation/model/runtime_player.h"
#include "simulation/model/singletons.h"

namespace ht::test {
namespace {

class CharacterViewMatchTest : public ScriptedMatchTest {
 protected:
  CharacterViewMatchTest() {
    match.Use(runner, 11, true);
    local = CharacterViewSignals::OnLocalPlayerInstantiated.Add([this](PlayerView* v) { locals.push_back(v->Entity()); });
    other = CharacterViewSignals::OnOtherPlayerInstantiated.Add([this](PlayerView* v) { others.push_back(v->Entity()); });
  }
  ~CharacterViewMatchTest() override {
    CharacterViewSignals::OnLocalPlayerInstantiated.Remove(local);
    CharacterViewSignals::OnOtherPlayerInstantiated.Remove(other);
    SimulationEvents::UnsubscribeListener(this);
  }

  EntityRef LocalCharacter(const ht::Frame& f) const {
    for (EntityRef e : f.Filter<CharacterFields>())
      if (f.Get<CharacterFields>(e)->Player == PlayerRef{1}) return e;
    return {};
  }

  // The scripted pilot: walks in a slow circle, looking around; asks for its character
  // once the simulation made it, as the client does.
  void Steer(int frame) {
    Input record;
    record.SetDirection({FP::FromRatio(frame % 120 < 60 ? 1 : -1, 2), FP::FromRatio(1, 2)});
    record.SetFullRotation({FP::FromInt((frame * 3) % 360), FP::FromInt(frame % 40 - 20)});
    WireInput wire;
    wire.AngleX = record.AngleX;
    wire.AngleY = record.AngleY;
    wire.EncodedDirection = record.EncodedDirection;
    const auto bytes = EncodeWireInput(wire);
    PlayerTickInput& in = runner.Input();
    in.inputSize = uint8_t(bytes.size());
    std::copy(bytes.begin(), bytes.end(), in.input.begin());
    const EntityRef mine = runner.VerifiedFrame() != nullptr ? LocalCharacter(*runner.VerifiedFrame()) : EntityRef{};
    if (!initSent && mine.IsValid()) {
      InitGameCommand init;
      init.character = mine;
      runner.SendCommand(CommandSetup::Factory().Encode(init));
      initSent = true;
    }
  }

  ContentMatch match;
  ListenerId local = 0, other = 0;
  std::vector<EntityRef> locals, others;
  bool initSent = false;
};

TEST_F(CharacterViewMatchTest, EveryCharacterHasItsViewTheLocalOneIsFlaggedAndItsPivotFollowsThePrediction) {
  ASSERT_TRUE(match.prepared.Ok()) << match.prepared.error;
  watched = EntityRef{};
  MatchViewHooks::Current().watchedCharacter = [this] { return watched; };
  // Every shot of the match, and the bullets alive right after it.
  int shots = 0, bulletsMade = 0;
  std::set<int64_t> seenBullets;
  struct Flight {
    Ref<GameObject> bullet;
    int madeAt;
    float lifetime;  // at most
    float trail;     // at least
  };
  std::vector<Flight> flying;
  SimulationEvents::Subscribe<EventShotProjectile>(this, [&](const EventShotProjectile& e) {
    if (e.idWeapon >= 0 && e.idWeapon < 6) ++shots;
  });
  Start();
  std::set<EntityRef> everViewed;
  int started = 0;
  for (int frame = 0; frame < 1800; ++frame) {  // 30 s of match
    Steer(frame);
    const int shotsBefore = shots;
    engine->RunFrame(1.0 / 60.0);
    // Bullets made in this frame are the ones not seen before: an older one
    // may end in the same frame, so the number alive would not tell.
    for (ProjectileFake* bullet : GameObject::FindObjectsOfType<ProjectileFake>())
      if (seenBullets.insert(bullet->InstanceId()).second && shots > shotsBefore) {
        ++bulletsMade;
        // Its longest life: the whole range in flight, then the trail's fade.
        const Vector3 v = bullet->direction;
        const float speed = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
        flying.push_back({bullet->gameObject(), frame, (speed > 0 ? bullet->distance / speed : 0) + bullet->trailTime,
                          bullet->trailTime});
      }
    // Each bullet ends once its trail faded, at the latest after flying its whole range,
    // and never before its trail's fade.
    for (const Flight& f : flying) {
      const double age = (frame - f.madeAt) / 60.0;
      if (age > f.lifetime + 0.05) ASSERT_EQ(f.bullet, nullptr) << "frame " << frame;
      if (age < f.trail - 0.05) ASSERT_NE(f.bullet, nullptr) << "frame " << frame;
    }
    const ht::Frame& verified = *runner.VerifiedFrame();
    const ht::Frame& predicted = *runner.PredictedFrame();
    if (!watched.IsValid()) watched = LocalCharacter(verified);

    // One view per character entity, and none for anything else.
    std::set<EntityRef> characters;
    for (EntityRef e : verified.Filter<CharacterFields>()) characters.insert(e);
    for (EntityRef e : predicted.Filter<CharacterFields>()) characters.insert(e);
    std::set<EntityRef> viewed;
    for (EntityView* v : runner.views.Views()) viewed.insert(v->Entity());
    ASSERT_EQ(viewed, characters) << "frame " << frame;
    everViewed.insert(viewed.begin(), viewed.end());

    // The local character's camera pivot sits where the predicted frame puts it.
    const EntityRef mine = LocalCharacter(predicted);
    if (mine.IsValid()) {
      const CharacterFields* c = predicted.Get<CharacterFields>(mine);
      const Transform* pivot = ViewOf(mine)->CameraDirection;
      ASSERT_TRUE(ApproxEqual(pivot->localPosition(),
                              {float(c->aimUIPosition.X.raw) / 65536, float(c->aimUIPosition.Y.raw) / 65536, 0}))
          << "frame " << frame;
      const Quaternion expected = Quaternion::Euler(-float(c->fullRotation.Y.raw) / 65536, 0, 0);
      ASSERT_NEAR(pivot->localRotation().x, expected.x, 1e-5f);
    }
    if (const auto* gc = verified.GetSingleton<SingletonGameController>(); gc != nullptr && gc->started) ++started;
  }
  ASSERT_GT(started, 0) << "the match never started";
  ASSERT_GE(everViewed.size(), 2u);

  // The local character was announced once and flagged; the bots as others.
  const EntityRef mine = LocalCharacter(*runner.VerifiedFrame());
  ASSERT_EQ(locals, std::vector<EntityRef>{mine});
  EXPECT_FALSE(others.empty());
  for (EntityRef e : others) EXPECT_NE(e, mine);
  // Each announcement built its character's model from the frame's skins.
  for (EntityView* v : runner.views.Views()) {
    PlayerView* view = v->gameObject()->GetComponent<PlayerView>();
    EXPECT_TRUE(view->isCharacterInstantiate);
    EXPECT_TRUE(view->skinManager->inited);
  }
  // Sounds in order: the local announcement posts its spawn zone's entry, then its melee
  // sound; every announcement posts one melee sound.
  const std::vector<std::string> sounds = Sounds();
  int enters = 0, melee = 0;
  for (size_t i = 0; i < sounds.size(); ++i) {
    if (sounds[i].starts_with("Character:Character_Enter_")) {
      ++enters;
      ASSERT_LT(i + 1, sounds.size());
      EXPECT_EQ(sounds[i + 1], "Character:Weapon_Melee");
    }
    if (sounds[i] == "Character:Weapon_Melee") ++melee;
  }
  // The entry sound names the spawn point's ambience zone; this content's spawn points
  // have none, and then there is no entry sound.
  const ht::Frame& last = *runner.VerifiedFrame();
  const bool zoned = last.Has<EnviromentZone>(last.Get<CharacterFields>(mine)->spawnPoint);
  EXPECT_EQ(enters, zoned ? 1 : 0) << testing::PrintToString(sounds);
  EXPECT_GE(melee, int(locals.size() + others.size()));
  EXPECT_GT(shots, 0);  // armed bots shoot within the half minute
  EXPECT_EQ(bulletsMade, shots);

  runner.Shutdown();
  EXPECT_EQ(runner.views.ViewCount(), 0);
}

}  // namespace
}  // namespace ht::test
