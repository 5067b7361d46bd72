// MatchPilot: the autoplay's match player. It plays to win as a person holding the phone
// would, only by reading the match screen and touching it:
//   - it reads the HUD (which context buttons show and their icons, the loot list, the
//     weapon cells' icons and counts, the help button, the compass, the tracker marks,
//     the costume count) and the drawn world's labels (characters with "kid", "horror",
//     "out"; "chest", "weapon", "heal", "ammo", "costume piece", "PORTAL (open)"), only
//     what lies inside the picture;
//   - it touches: a thumb on the movement stick (pushed ahead), a finger dragging the
//     camera pad to turn, a third finger tapping buttons, loot rows and weapon cells, and
//     dragging a cell onto the drop area.
// What it does, first things first: helps a dying teammate (holds HELP); opens doors
// and leaves a closet through the action button (never hides on purpose); loots through
// the loot button and the loot list; keeps a loaded ranged weapon selected and drops an
// empty one on the drop area; turns toward the nearest character it sees and shoots (or
// strikes when close); walks to the portal once it is open (the compass or the picture
// shows it), else toward loot it sees, else along the maze with a hand on the left wall.
// Its touches follow from the frames since the controls appeared and what the screen
// showed, so the same match gets the same touches. Counters of what it did are kept for
// the run's summary.
#pragma once

#include <cstdint>
#include <map>
#include <string>

namespace ht {

struct Rect;
struct Vector2;

class MatchPilot {
 public:
  // One frame of play; does nothing while the controls are hidden.
  void Frame();
  void Reset();
  // What the pilot did through the screen: "use", "loot", "lootRow", "drop", "select",
  // "shoot", "melee", "help" taps and drags.
  const std::map<std::string, int>& Done() const { return done; }

 private:
  void Tap(const std::string& control, int holdFrames = 4);
  void TapAt(Vector2 point, int holdFrames = 4);
  void DragTo(Vector2 from, Vector2 to);
  bool Busy() const { return heldFinger >= 0 || dragging; }
  void StepFinger();
  void Steer(bool hasGoal, double goalYaw);

  int64_t frame = 0;
  bool thumbDown = false;
  int32_t heldFinger = -1;
  int64_t liftAt = 0;
  float heldX = 0, heldY = 0;
  bool dragging = false;
  float dragFromX = 0, dragFromY = 0, dragToX = 0, dragToY = 0;
  int dragStep = 0;
  double padX = 0, padY = 0;
  bool padDown = false;
  double targetYaw = 0;
  int stuckTurns = 0;
  bool probing = false;
  int64_t settledAt = 0;
  int walkedSeconds = 0;
  float lastSeenX = 0, lastSeenZ = 0;
  int64_t detourUntil = 0;  // following the wall instead of heading for the goal
  int64_t nextTapAt = 0;
  int64_t helpingUntil = 0;
  std::map<std::string, int> done;
};

}  // namespace ht
