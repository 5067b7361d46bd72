// TutorialPilot: the autoplay's player of the scripted tutorial, a new player who does
// what the lesson on screen says. It reads only what the screen shows: the lesson's info
// panel (which of the twenty is up), the pointing hand, the pointer arrows over the
// controls, the guide line and its floating target arrow, the footprints, and the match
// picture (the house's walls, the characters, chests, pick-ups, the wardrobe and the
// portal where they are drawn); it acts only by touch: a thumb on the movement stick, a
// finger dragging the camera pad, taps and holds on the buttons the arrows point at.
//
// To walk somewhere it does what a person does with the picture of the house: it finds
// a way between the walls it sees (cells of a metre whose straight crossing at knee
// height meets no wall, gate, prop or furniture; doors open as one comes) and steers the
// stick along it, the stick's up being the view's forward. A lesson it cannot get
// through within a while is skipped with the SKIP button, as a stuck player would.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "platform/engine/math.h"
#include "platform/simengine/entity.h"

namespace ht {

class Frame;
class TutorialGameDirector;
class PanelTutorialGame;

class TutorialPilot {
 public:
  // One frame of play; nothing while the tutorial's controls are not on screen.
  void Frame();
  // Every finger off the screen.
  void Reset();
  // What it did: lessons seen, taps, whether it skipped (and on which lesson).
  nlohmann::json Summary() const;
  bool Skipped() const { return skippedAt >= 0; }

 private:
  struct Goal {
    bool set = false;
    Vector3 at;
    EntityRef entity;  // the thing walked to, when it is one
    float near = 0.6f;  // close enough
  };
  void Lesson(const ht::Frame& f, const TutorialGameDirector& d, const PanelTutorialGame& overlay, int32_t lesson);
  Goal GoalOf(const ht::Frame& f, const TutorialGameDirector& d, int32_t lesson) const;
  void WalkTo(const ht::Frame& f, const Goal& goal);
  void StopWalking();
  void DragCamera(float pixels);
  // Turns the view toward a point by dragging the camera pad; true once it looks there.
  bool FaceTo(Vector3 from, Vector3 to);
  void Tap(const std::string& control, int32_t holdFrames = 4);
  void Hold(const std::string& control, bool down);
  bool Route(const ht::Frame& f, Vector3 from, Vector3 to);
  bool Open(const ht::Frame& f, int32_t ax, int32_t az, int32_t bx, int32_t bz, bool crouched) const;
  // Whether the next crossings of the way go under a low ceiling.
  bool CrouchAhead(const ht::Frame& f) const;

  int64_t frame = 0;
  int32_t lastLesson = -2, lastPhase = -2;
  int64_t phaseSince = 0;
  int64_t skippedAt = -1;
  std::string skippedLesson;
  // Fingers: the thumb on the stick, one on the camera pad, one tapping, one holding.
  bool thumbDown = false, padDown = false;
  Vector2 padAt;
  float padLeft = 0;
  std::string tapping, holding;
  int64_t tapUntil = 0, nextTapAt = 0;
  Vector2 tapAt, holdAt;
  // The way: cells (x, z) from the character to the goal, and when it was found.
  std::vector<std::pair<int32_t, int32_t>> way;
  size_t wayNext = 0;
  Vector3 wayGoal;
  int64_t wayFoundAt = -1000;
  Vector3 lastAt;
  int64_t stillSince = 0;
  std::vector<int32_t> lessonsSeen;
  // Things stood at that stayed (a weapon of a kind held already), left for the next.
  std::vector<EntityRef> passedOver;
  EntityRef standingAt;
  int64_t standingSince = 0;
  int32_t taps = 0;
};

}  // namespace ht
