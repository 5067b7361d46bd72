// A solo match of the game's content against bots, played only by touching the match's
// on-screen controls (a thumb on the stick, a finger dragging the camera pad, taps on the
// buttons), from the fly-over to the local character's end: the touches are recorded and
// played again in a fresh client, which must end on the same tick and checksum; and
// played once more with the follow camera's wall search switched off, which must too,
// since the camera reads the verified frame without writing it.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <vector>

#include "client/foundation/app_phase.h"
#include "client/foundation/update_manager.h"
#include "client/online/game_director.h"
#include "client/online/headless_match.h"
#include "client/online/simulation_runner.h"
#include "client/view/characters/character_templates.h"
#include "client/view/characters/match_director_link.h"
#include "client/view/characters/tests/content_match.h"
#include "client/view/world/camera_follow.h"
#include "client/view/world/match_controls.h"
#include "client/view/world/match_world_view.h"
#include "platform/engine/clock.h"
#include "platform/engine/engine.h"
#include "platform/engine/event_system.h"
#include "platform/engine/game_object.h"
#include "platform/engine/log.h"
#include "platform/engine/rect_transform.h"
#include "platform/engine/transform.h"
#include "simulation/game/component_registration.h"

namespace ht::test {
namespace {

struct TouchEvent {
  int64_t frame;
  int32_t finger;
  enum Kind { Down, Move, Up } kind;
  Vector2 at;
};

struct MatchEnd {
  int32_t tick = 0;
  uint64_t checksum = 0;
  bool ended = false;
};

class RunnerDriver : public Component {
 public:
  SimulationRunner* runner = nullptr;
  void Update() override {
    if (runner != nullptr) runner->Update(Time::DeltaTime());
  }
};

// One client: a fresh engine with the match, its director and its world layer.
class TouchClient {
 public:
  explicit TouchClient(const std::string& name) {
    EngineLog::SetEcho(false);
    dir = std::filesystem::temp_directory_path() / (name + "-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    EngineSettings settings;
    settings.userDataDir = dir;
    settings.deviceClock = std::make_shared<ManualDeviceClock>();
    engine = std::make_unique<Engine>(std::move(settings));
    LoadCharacterPacks(std::filesystem::path(HT_SOURCE_DIR) / "data", engine->resources());
    RegisterCharacterTemplates(engine->resources());
    AddCharacterViews(runner.views);
    RegisterGameComponents();
    HeadlessMatchWorld::Instance().Clear();
    HeadlessMatchScreens::Instance().Clear();
    AppPhaseSource::read = [] { return AppPhase::Game; };
    match.Use(runner, 7, false);
    LinkMatchDirector();
    GameObject* app = GameObject::Create("App");
    app->AddComponent<UpdateManager>();
    app->AddComponent<RunnerDriver>()->runner = &runner;
    director = GameObject::Create("LevelMap")->AddComponent<GameDirector>();
    director->runner = &runner;
    world = AddMatchWorld(GameObject::Create("MatchWorld"));
    EXPECT_TRUE(runner.Start(SimStartDescription{}, "Game", nullptr)) << runner.Error();
  }
  ~TouchClient() {
    runner.Shutdown();
    engine.reset();
    AppPhaseSource::read = nullptr;
    std::filesystem::remove_all(dir);
  }

  // The on-screen place of a control, or false while it is hidden.
  bool Place(const std::string& control, Rect& r) const {
    GameObject* o = world->controls->Find(control);
    if (o == nullptr || !o->activeInHierarchy()) return false;
    r = o->GetComponent<RectTransform>()->ScreenRect();
    return true;
  }
  void Apply(const TouchEvent& e) {
    EventSystem& events = EventSystem::Current();
    if (e.kind == TouchEvent::Down) events.TouchDown(e.finger, e.at);
    if (e.kind == TouchEvent::Move) events.TouchMove(e.finger, e.at);
    if (e.kind == TouchEvent::Up) events.TouchUp(e.finger, e.at);
  }
  bool LocalMatchOver() const { return !HeadlessMatchScreens::Instance().gameOvers.empty(); }
  MatchEnd End() const {
    const ht::Frame* f = runner.VerifiedFrame();
    return {f->Number(), f->Checksum(), LocalMatchOver()};
  }

  std::filesystem::path dir;
  std::unique_ptr<Engine> engine;
  SimulationRunner runner;
  ContentMatch match;
  GameDirector* director = nullptr;
  MatchWorldView* world = nullptr;
};

constexpr int64_t kFrameLimit = 60 * 60 * 8;  // eight minutes of match at most

// Plays like a person: holds the stick forward, turns the camera on the pad when the
// view stops moving and every few seconds, and taps melee, a weapon slot and aim.
std::vector<TouchEvent> PlayByTouch(TouchClient& c, MatchEnd& end, int& pulledIn) {
  std::vector<TouchEvent> touches;
  auto touch = [&](int64_t frame, int32_t finger, TouchEvent::Kind kind, Vector2 at) {
    const TouchEvent e{frame, finger, kind, at};
    touches.push_back(e);
    c.Apply(e);
  };
  int64_t shown = -1;  // frames since the controls appeared
  bool padDown = false;
  float padX = 0, padY = 0, lastX = 0, lastZ = 0;
  int dragLeft = 0;
  for (int64_t frame = 0; frame < kFrameLimit && !c.LocalMatchOver(); ++frame) {
    Rect stick, pad, melee, slot, aim;
    if (c.Place("Stick", stick) && c.Place("CameraPad", pad) && c.Place("ButtonMelee", melee) &&
        c.Place("ButtonSlot1", slot) && c.Place("ButtonAim", aim)) {
      const int64_t s = ++shown;
      const Vector2 centre{stick.x + stick.width / 2, stick.y + stick.height / 2};
      if (s == 0) touch(frame, 1, TouchEvent::Down, centre);
      const float sway = float(s % 240) / 240.0f - 0.5f;
      touch(frame, 1, TouchEvent::Move, {centre.x + sway * stick.width * 0.4f, centre.y + stick.height * 0.45f});
      const Vector3 seen = CameraFollow::instance->transform().position();
      if (s % 60 == 0) {
        const float dx = seen.x - lastX, dz = seen.z - lastZ;
        if (!padDown && (dx * dx + dz * dz < 0.25f || s % 300 == 0)) dragLeft = 40;
        lastX = seen.x;
        lastZ = seen.z;
      }
      if (dragLeft > 0 && !padDown) {
        padX = pad.x + pad.width * 0.5f;
        padY = pad.y + pad.height * 0.7f;
        touch(frame, 2, TouchEvent::Down, {padX, padY});
        padDown = true;
      } else if (dragLeft > 0) {
        --dragLeft;
        padX += (s / 300) % 2 == 0 ? 8.0f : -8.0f;
        touch(frame, 2, TouchEvent::Move, {padX, padY});
      } else if (padDown) {
        touch(frame, 2, TouchEvent::Up, {padX, padY});
        padDown = false;
      }
      auto centreOf = [](const Rect& r) { return Vector2{r.x + r.width / 2, r.y + r.height / 2}; };
      switch (s % 420) {
        case 30: touch(frame, 3, TouchEvent::Down, centreOf(slot)); break;
        case 33: touch(frame, 3, TouchEvent::Up, centreOf(slot)); break;
        case 90: touch(frame, 3, TouchEvent::Down, centreOf(melee)); break;
        case 110: touch(frame, 3, TouchEvent::Up, centreOf(melee)); break;
        case 200: touch(frame, 3, TouchEvent::Down, centreOf(aim)); break;
        case 201: touch(frame, 3, TouchEvent::Up, centreOf(aim)); break;  // shorter than a tick apart
        case 330: touch(frame, 3, TouchEvent::Down, centreOf(aim)); break;
        case 336: touch(frame, 3, TouchEvent::Up, centreOf(aim)); break;
        default: break;
      }
    }
    c.engine->RunFrame(1.0 / 60.0);
    if (CameraFollow::instance != nullptr && CameraFollow::instance->pulledIn) ++pulledIn;
  }
  end = c.End();
  return touches;
}

MatchEnd Replay(TouchClient& c, const std::vector<TouchEvent>& touches, int64_t frames) {
  size_t next = 0;
  for (int64_t frame = 0; frame < frames; ++frame) {
    while (next < touches.size() && touches[next].frame == frame) c.Apply(touches[next++]);
    c.engine->RunFrame(1.0 / 60.0);
  }
  return c.End();
}

TEST(TouchMatch, AMatchPlayedOnlyThroughTouchesEndsOnTheSameChecksumWhenTheTouchesAreReplayed) {
  MatchEnd played, replayed, noCameraSearch;
  std::vector<TouchEvent> touches;
  int64_t frames = 0;
  int pulledIn = 0;
  {
    TouchClient c("ht-touch-play");
    touches = PlayByTouch(c, played, pulledIn);
    frames = touches.empty() ? 0 : touches.back().frame + 1;
    // The frames it ran: the last touch's or the end's, whichever came later.
    frames = std::max<int64_t>(frames, Time::FrameCount());
    EXPECT_GT(c.runner.InputPolls(), 1000) << "the simulation asked the input source every tick";
  }
  ASSERT_TRUE(played.ended) << "the local match ended within the frame limit";
  ASSERT_GT(touches.size(), 1000u);
  EXPECT_GT(pulledIn, 0) << "the camera met walls, so its queries ran";
  {
    TouchClient c("ht-touch-replay");
    replayed = Replay(c, touches, frames);
  }
  EXPECT_EQ(replayed.tick, played.tick);
  EXPECT_EQ(replayed.checksum, played.checksum);
  EXPECT_TRUE(replayed.ended);
  {
    TouchClient c("ht-touch-nocamera");
    c.world->follow->searchEnabled = false;
    noCameraSearch = Replay(c, touches, frames);
  }
  EXPECT_EQ(noCameraSearch.tick, played.tick);
  EXPECT_EQ(noCameraSearch.checksum, played.checksum) << "the camera's queries changed the match";
}

}  // namespace
}  // namespace ht::test
