// Moments a match seldom brings, set up in the first public match of a whole client and
// read back from its HUD: a key in the local player's hands (the key icon), the portal's
// beacon up while the local player stands more than 50 units away (the HUD's compass
// marker), and the portal's last ten seconds (the countdown). Each moment is made by
// steering the match's state at a tick boundary, as the tutorial's director does; what
// follows is the match's own rules and the client's own drawing. With
// HT_MOMENT_SCREENS=DIR the client saves its PNGs there, four a second of match.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "apps/hollowtide/tests/client_fixture.h"
#include "client/online/game_director.h"
#include "client/online/network_director.h"
#include "client/online/simulation_runner.h"
#include "client/view/world/hud_controller.h"
#include "client/view/world/match_notifications.h"
#include "client/view/world/tracker.h"
#include "platform/engine/game_object.h"
#include "platform/engine/ui_graphics.h"
#include "platform/engine/rect_transform.h"
#include "platform/simengine/engine_components.h"
#include "platform/simengine/frame.h"
#include "simulation/model/commands.h"
#include "simulation/model/interactables.h"
#include "simulation/model/loot_zone_spawn.h"
#include "simulation/model/singletons.h"

namespace ht::test {
namespace {

Vector3 ToVector(const FPVector3& v) { return {float(v.X.raw) / 65536.f, float(v.Y.raw) / 65536.f, float(v.Z.raw) / 65536.f}; }

class MatchMomentsTest : public ClientTest {
 protected:
  MatchMomentsTest() { NetworkDirector::drawSeed = 20261229; }
  ~MatchMomentsTest() override { NetworkDirector::drawSeed = 0; }

  static const Frame& Verified() { return *SimulationRunner::running->VerifiedFrame(); }
  EntityRef Local() const {
    const GameDirector& d = *GameDirector::instance;
    return d.EntityOf(d.localPlayerView);
  }
  bool Steer(Session::Steering edit) { return SimulationRunner::running->Steer("a moment of the match", std::move(edit)); }
  // Puts the local character at `at` (a place the map's spawns vouch for).
  bool MoveLocalTo(const FPVector3& at) {
    const EntityRef local = Local();
    return Steer([local, at](Frame& f) {
      if (Transform3D* t = f.Get<Transform3D>(local)) t->position = at;
    });
  }
  void RunFrames(int frames) {
    RunUntil([] { return false; }, frames);
  }
};

TEST_F(MatchMomentsTest, TheHudShowsAKeyInHandTheCompassMarkerFarFromTheBeaconAndTheLastTenSeconds) {
  StartBackend();
  ClientOptions o;
  o.autoplay = true;
  if (const char* keep = std::getenv("HT_MOMENT_SCREENS")) {
    o.screens = keep;
    o.matchShotsPerSecond = 4;
  }
  Launch(o);
  ASSERT_TRUE(RunUntil(LocalPlayerInPublicPlay, 200000)) << "last screen: " << app->CurrentScreen();
  UIManager& hud = *UIManager::instance;
  const EntityRef local = Local();

  // A key: the local player stands on the map's key and uses it, as a button's command
  // would; the key rules hand it over and the HUD shows the icon.
  EntityRef key;
  for (EntityRef e : Verified().Filter<InteractableKey>()) key = e;
  ASSERT_TRUE(key.IsValid()) << "the map keeps one key of each colour";
  ASSERT_TRUE(MoveLocalTo(Verified().Get<Transform3D>(key)->position));
  RunFrames(10);
  EXPECT_FALSE(hud.keyIcon->activeSelf());
  InteractCommand take;
  take.Interactable = key;
  SimulationRunner::running->SendCommand(CommandSetup::Factory().Encode(take));
  ASSERT_TRUE(RunUntil([&] { return Verified().Has<KeyPorter>(local); }, 240)) << "the key was not taken";
  RunFrames(60);  // the icon's pop-in
  EXPECT_TRUE(hud.keyIcon->activeSelf());

  // The beacon: the portal is announced now; the compass comes on with its beam. Near the
  // portal the marker stays hidden; more than 50 units away it shows, turned toward it.
  ASSERT_TRUE(Steer([](Frame& f) {
    if (SingletonPortal* p = f.GetSingleton<SingletonPortal>()) {
      p->currentTimerToInit = FP(0);
      p->currentTimerToNotification = FP::FromRaw(1);
    }
  }));
  PortalCompass& compass = *hud.portalCompass;
  ASSERT_TRUE(RunUntil([&] { return compass.isEnabled; }, 60 * 10)) << "the beacon never rose";
  const SingletonPortal& portal = *Verified().GetSingleton<SingletonPortal>();
  const FPVector3 portalAt = Verified().Get<Transform3D>(portal.portal)->position;
  FPVector3 farthest = portalAt;
  for (EntityRef e : Verified().Filter<SpawnComponent>()) {
    const FPVector3 at = Verified().Get<Transform3D>(e)->position;
    if (Vector3::Distance(ToVector(at), ToVector(portalAt)) > Vector3::Distance(ToVector(farthest), ToVector(portalAt))) farthest = at;
  }
  ASSERT_GT(Vector3::Distance(ToVector(farthest), ToVector(portalAt)), 52.0f) << "no spawn of this map lies far from the portal";
  const Vector3 nearPortal = ToVector(portalAt) + Vector3{3, 0, 0};
  ASSERT_TRUE(MoveLocalTo({FP::FromRaw(int64_t(nearPortal.x * 65536)), portalAt.Y, portalAt.Z}));
  RunFrames(45);
  EXPECT_EQ(compass.group->alpha, 0.0f) << "near the portal the marker is hidden";
  ASSERT_TRUE(MoveLocalTo(farthest));
  RunFrames(40);
  EXPECT_EQ(compass.group->alpha, 1.0f) << "far from the portal the marker shows";
  const Vector3 me = ToVector(Verified().Get<Transform3D>(local)->position);
  const Vector3 toPortal = ToVector(portalAt) - me;
  const Vector2 marker = compass.marker->anchoredPosition;
  // On the ring, on the portal's side (x east, y north on the screen's compass).
  EXPECT_NEAR(std::hypot(marker.x, marker.y), compass.radius, 1.0f);
  EXPECT_GT(marker.x * toPortal.x + marker.y * toPortal.z, 0.0f);

  // The last ten seconds: the portal opens and the world ends in 11.5 s; the countdown
  // counts them down from 10. The local player waits far from the portal.
  ASSERT_TRUE(Steer([](Frame& f) {
    if (SingletonPortal* p = f.GetSingleton<SingletonPortal>()) p->currentTimerToAppear = FP::FromRaw(1);
  }));
  ASSERT_TRUE(RunUntil([] { return bool(Verified().GetSingleton<SingletonPortal>()->portalActive); }, 60));
  ASSERT_TRUE(Steer([](Frame& f) {
    if (SingletonPortal* p = f.GetSingleton<SingletonPortal>()) p->currentTimerToEnd = FP::FromRatio(23, 2);
  }));
  ASSERT_TRUE(MoveLocalTo(farthest));
  RunFrames(15);
  PanelNotifications& notices = *PanelNotifications::instance;
  EXPECT_EQ(notices.CountdownText(), "") << "11 s left: not yet";
  ASSERT_TRUE(RunUntil([&] { return notices.CountdownText() == "10"; }, 120));
  ASSERT_TRUE(RunUntil([&] { return notices.CountdownText() == "5"; }, 60 * 6));
}

}  // namespace
}  // namespace ht::test
